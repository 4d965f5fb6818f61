#include "platform/fonts/FontPackage.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/HarfBuzzSubsetLibrary.h"
#include "platform/fonts/SfntData.h"

namespace velmo::platform {

namespace {

void Put16(std::string& S, uint32_t V) {
    S += char(uint8_t(V >> 8));
    S += char(uint8_t(V));
}

// The table Tag of the sfnt font in Font; empty when absent or out of bounds.
std::string_view FindTable(std::string_view Font, const char (&Tag)[5]) {
    return sfnt::FaceTable(Font, 0, Tag);
}

// One cmap subtable, looked up by code. Every read is bounded by the
// subtable as far as the cmap table holds it; a damaged subtable answers 0.
class TCmapSubtable {
public:
    explicit TCmapSubtable(std::string_view Data) : FData(Data) {}

    uint32_t Glyph(uint32_t Code) const {
        if (FData.size() < 4) return 0;
        switch (sfnt::U16(FData, 0)) {
            case 0:
                return Code < 256 && 6 + Code < FData.size() ? uint8_t(FData[6 + Code]) : 0;
            case 4:
                return Format4(Code);
            case 6:
                return Format6(Code);
            case 12:
                return Format12(Code);
            default:
                return 0;
        }
    }

private:
    uint32_t Format4(uint32_t Code) const {
        if (FData.size() < 14 || Code > 0xFFFF) return 0;
        const size_t Segs = sfnt::U16(FData, 6) / 2;
        const size_t Ends = 14, Starts = Ends + 2 * Segs + 2, Deltas = Starts + 2 * Segs,
                     Ranges = Deltas + 2 * Segs;
        if (Segs == 0 || Ranges + 2 * Segs > FData.size()) return 0;
        // The first segment whose end is at or above the code.
        size_t Lo = 0, Hi = Segs;
        while (Lo < Hi) {
            const size_t Mid = (Lo + Hi) / 2;
            if (sfnt::U16(FData, Ends + 2 * Mid) < Code)
                Lo = Mid + 1;
            else
                Hi = Mid;
        }
        if (Lo == Segs) return 0;
        const uint16_t Start = sfnt::U16(FData, Starts + 2 * Lo);
        if (Code < Start) return 0;
        const uint16_t Delta = sfnt::U16(FData, Deltas + 2 * Lo);
        const uint16_t Range = sfnt::U16(FData, Ranges + 2 * Lo);
        if (Range == 0) return uint16_t(Code + Delta);
        const size_t At = Ranges + 2 * Lo + Range + 2 * size_t(Code - Start);
        if (At + 2 > FData.size()) return 0;
        const uint16_t G = sfnt::U16(FData, At);
        return G == 0 ? 0 : uint16_t(G + Delta);
    }

    uint32_t Format6(uint32_t Code) const {
        if (FData.size() < 10) return 0;
        const uint32_t First = sfnt::U16(FData, 6), Count = sfnt::U16(FData, 8);
        if (Code < First || Code - First >= Count) return 0;
        const size_t At = 10 + 2 * size_t(Code - First);
        return At + 2 <= FData.size() ? sfnt::U16(FData, At) : 0;
    }

    uint32_t Format12(uint32_t Code) const {
        if (FData.size() < 16) return 0;
        const uint64_t Groups = std::min<uint64_t>(sfnt::U32(FData, 12), (FData.size() - 16) / 12);
        size_t Lo = 0, Hi = size_t(Groups);
        while (Lo < Hi) {
            const size_t Mid = (Lo + Hi) / 2;
            const size_t At = 16 + 12 * Mid;
            const uint32_t Start = sfnt::U32(FData, At), End = sfnt::U32(FData, At + 4);
            if (Code < Start)
                Hi = Mid;
            else if (Code > End)
                Lo = Mid + 1;
            else
                return sfnt::U32(FData, At + 8) + (Code - Start);
        }
        return 0;
    }

    std::string_view FData;
};

// The subtable (Platform, Encoding) of a cmap table, or with TTFCFP_DONT_CARE
// the first subtable of Platform in a format the look-up reads.
bool FindSubtable(std::string_view Cmap, uint16_t Platform, uint16_t Encoding,
                  std::string_view& Out) {
    if (Cmap.size() < 4) return false;
    const uint32_t Count = sfnt::U16(Cmap, 2);
    for (uint32_t I = 0; I < Count; ++I) {
        const size_t Entry = 4 + size_t(I) * 8;
        if (Entry + 8 > Cmap.size()) return false;
        if (sfnt::U16(Cmap, Entry) != Platform) continue;
        if (Encoding != TTFCFP_DONT_CARE && sfnt::U16(Cmap, Entry + 2) != Encoding) continue;
        const uint32_t Offset = sfnt::U32(Cmap, Entry + 4);
        if (uint64_t(Offset) + 4 > Cmap.size()) continue;
        const uint16_t Format = sfnt::U16(Cmap, Offset);
        if (Format != 0 && Format != 4 && Format != 6 && Format != 12) continue;
        Out = Cmap.substr(Offset);
        return true;
    }
    return false;
}

// A format 4 subtable mapping each code to its glyph: a segment per run of
// consecutive codes, by delta when the glyphs run along with the codes,
// else through the glyph array. False when it does not fit the subtable's
// 16-bit length.
bool Format4Subtable(const std::map<uint16_t, uint16_t>& Map, std::string& Out) {
    struct TSegment {
        uint16_t Start, End;
        bool ByDelta;
    };
    std::vector<TSegment> Segs;
    for (auto It = Map.begin(); It != Map.end();) {
        const uint16_t Start = It->first;
        const uint16_t Delta = uint16_t(It->second - It->first);
        bool ByDelta = true;
        uint16_t End = Start;
        for (auto Next = std::next(It); Next != Map.end() && Next->first == End + 1; ++Next) {
            End = Next->first;
            if (uint16_t(Next->second - Next->first) != Delta) ByDelta = false;
        }
        // The closing segment must stay apart.
        if (End == 0xFFFF) return false;
        Segs.push_back({Start, End, ByDelta});
        It = Map.find(End);
        ++It;
    }
    Segs.push_back({0xFFFF, 0xFFFF, true});
    size_t ArrayEntries = 0;
    for (const TSegment& S : Segs)
        if (!S.ByDelta) ArrayEntries += size_t(S.End - S.Start) + 1;
    const size_t N = Segs.size();
    const size_t Length = 16 + 8 * N + 2 * ArrayEntries;
    if (Length > 0xFFFF) return false;
    unsigned Power = 1, Log = 0;
    while (Power * 2 <= N) {
        Power *= 2;
        ++Log;
    }
    Out.clear();
    Put16(Out, 4);
    Put16(Out, uint32_t(Length));
    Put16(Out, 0);
    Put16(Out, uint32_t(2 * N));
    Put16(Out, 2 * Power);
    Put16(Out, Log);
    Put16(Out, uint32_t(2 * N - 2 * Power));
    for (const TSegment& S : Segs) Put16(Out, S.End);
    Put16(Out, 0);
    for (const TSegment& S : Segs) Put16(Out, S.Start);
    for (const TSegment& S : Segs)
        Put16(Out, S.ByDelta && S.Start != 0xFFFF ? uint16_t(Map.at(S.Start) - S.Start)
                                                  : (S.ByDelta ? 1 : 0));
    // Offsets from each range-offset word to the segment's first array entry.
    size_t Array = 0;
    for (size_t I = 0; I < N; ++I) {
        if (Segs[I].ByDelta) {
            Put16(Out, 0);
        } else {
            Put16(Out, uint32_t(2 * (N - I) + 2 * Array));
            Array += size_t(Segs[I].End - Segs[I].Start) + 1;
        }
    }
    for (const TSegment& S : Segs)
        if (!S.ByDelta)
            for (uint32_t C = S.Start; C <= S.End; ++C) Put16(Out, Map.at(uint16_t(C)));
    return true;
}

}  // namespace

// Named rather than anonymous: the package source's face member holds one,
// and a member of a class seen by other units must not have a type that
// only this unit can name.
namespace hbsubset {

// Only objects the loaded library made get here.
struct THbDeleter {
    void operator()(hb_blob_t* B) const;
    void operator()(hb_face_t* F) const;
    void operator()(hb_subset_input_t* I) const;
};
template <class T>
using THb = std::unique_ptr<T, THbDeleter>;

void THbDeleter::operator()(hb_blob_t* B) const { vhb::hb_blob_destroy(B); }
void THbDeleter::operator()(hb_face_t* F) const { vhb::hb_face_destroy(F); }
void THbDeleter::operator()(hb_subset_input_t* I) const { vhb::hb_subset_input_destroy(I); }

}  // namespace hbsubset

namespace {

using hbsubset::THb;

constexpr hb_tag_t Tag(const char (&T)[5]) { return HB_TAG(T[0], T[1], T[2], T[3]); }

// The subsetter's face of font bytes that outlive it; none without the
// subsetter.
THb<hb_face_t> MakeFace(std::string_view Font) {
    if (HarfBuzzSubsetApi() == nullptr) return nullptr;
    THb<hb_blob_t> Blob(vhb::hb_blob_create_or_fail(Font.data(), unsigned(Font.size()),
                                                    HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    if (!Blob) return nullptr;
    return THb<hb_face_t>(vhb::hb_face_create(Blob.get(), 0));
}

uint32_t MakePackage(const uint8_t* Source, uint32_t Size, hb_face_t* PreparedFace,
                     uint8_t** Package, uint32_t* PackageSize, uint32_t* BytesWritten, uint16_t Flag,
                     uint16_t SubsetFormat, uint16_t Platform, uint16_t Encoding,
                     const uint16_t* KeepList, uint16_t KeepCount, TFontPackageAlloc Alloc,
                     TFontPackageRealloc Realloc) {
    if (!Source || !Package || !PackageSize || !BytesWritten || !Alloc || !Realloc ||
        (!KeepList && KeepCount) || Flag != TTFCFP_FLAGS_SUBSET || SubsetFormat != TTFCFP_SUBSET)
        return kFontPackageBadArgument;
    const std::string_view Font(reinterpret_cast<const char*>(Source), Size);
    if (Font.size() < 12) return kFontPackageBadFont;
    // The subsetter handles TrueType outlines only: CFF-flavoured fonts
    // ("OTTO") and collections are refused.
    const uint32_t Magic = sfnt::U32(Font, 0);
    if (Magic != 0x00010000 && Magic != 0x74727565 /* true */) return kFontPackageNotTrueType;

    const std::string_view Maxp = FindTable(Font, "maxp");
    const std::string_view Cmap = FindTable(Font, "cmap");
    if (Maxp.size() < 6 || FindTable(Font, "glyf").empty() || FindTable(Font, "loca").empty() ||
        FindTable(Font, "head").size() < 54)
        return kFontPackageBadFont;
    const uint32_t NumGlyphs = sfnt::U16(Maxp, 4);
    std::string_view SubtableData;
    if (!FindSubtable(Cmap, Platform, Encoding, SubtableData)) return kFontPackageNoCmap;
    const TCmapSubtable Subtable(SubtableData);
    const bool Symbol = Platform == 3 && Encoding == 0;

    // Code → glyph of every kept code that has a glyph. FFFF is no
    // character and cannot be mapped by the format 4 subtable, whose last
    // segment it closes.
    std::map<uint16_t, uint16_t> Kept;
    for (uint32_t I = 0; I < KeepCount; ++I) {
        const uint16_t Code = KeepList[I];
        if (Code == 0xFFFF) continue;
        uint32_t G = Subtable.Glyph(Code);
        if (G == 0 && Symbol && Code <= 0xFF) G = Subtable.Glyph(0xF000u + Code);
        if (G != 0 && G < NumGlyphs) Kept[Code] = uint16_t(G);
    }
    std::string NewCmap;
    {
        std::string Format4;
        if (!Format4Subtable(Kept, Format4)) return kFontPackageCmapTooLarge;
        Put16(NewCmap, 0);
        Put16(NewCmap, 1);
        Put16(NewCmap, 3);
        Put16(NewCmap, 1);
        Put16(NewCmap, 0);
        Put16(NewCmap, 12);
        NewCmap += Format4;
    }

    // Without the subsetter no font can be subset.
    if (HarfBuzzSubsetApi() == nullptr) return kFontPackageSubsetFailed;
    THb<hb_face_t> OwnFace;
    if (!PreparedFace) OwnFace = MakeFace(Font);
    hb_face_t* Face = PreparedFace ? PreparedFace : OwnFace.get();
    THb<hb_subset_input_t> Input(vhb::hb_subset_input_create_or_fail());
    if (!Face || !Input) return kFontPackageNoMemory;
    hb_set_t* Glyphs = vhb::hb_subset_input_glyph_set(Input.get());
    vhb::hb_set_add(Glyphs, 0);
    for (const auto& [Code, G] : Kept) vhb::hb_set_add(Glyphs, G);
    // Glyph indices stay, so code-to-glyph maps made from the source still
    // hold, and .notdef keeps its outline: viewers draw it for codes without
    // a glyph. Layout tables are dropped: they would pull in further glyphs
    // (alternates, ligatures) that a page never shows through this font.
    vhb::hb_subset_input_set_flags(Input.get(),
                                   HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_set_t* Drop = vhb::hb_subset_input_set(Input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t T : {Tag("cmap"), Tag("GSUB"), Tag("GPOS"), Tag("GDEF"), Tag("morx"), Tag("mort"),
                       Tag("kerx"), Tag("JSTF"), Tag("BASE"), Tag("MATH")})
        vhb::hb_set_add(Drop, T);
    THb<hb_face_t> Subset(vhb::hb_subset_or_fail(Face, Input.get()));
    if (!Subset) return kFontPackageSubsetFailed;
    // The subset is a face under construction: the new cmap joins it before
    // it is written out.
    THb<hb_blob_t> CmapBlob(vhb::hb_blob_create_or_fail(
        NewCmap.data(), unsigned(NewCmap.size()), HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr));
    if (!CmapBlob) return kFontPackageNoMemory;
    if (!vhb::hb_face_builder_add_table(Subset.get(), Tag("cmap"), CmapBlob.get()))
        return kFontPackageSubsetFailed;
    THb<hb_blob_t> Result(vhb::hb_face_reference_blob(Subset.get()));
    unsigned Length = 0;
    const char* Bytes = Result ? vhb::hb_blob_get_data(Result.get(), &Length) : nullptr;
    if (!Bytes || Length < 12) return kFontPackageSubsetFailed;

    uint8_t* Block = nullptr;
    if (*Package && *PackageSize >= Length)
        Block = *Package;
    else if (*Package)
        Block = static_cast<uint8_t*>(Realloc(*Package, Length));
    else
        Block = static_cast<uint8_t*>(Alloc(Length));
    if (!Block) return kFontPackageNoMemory;
    std::memcpy(Block, Bytes, Length);
    if (Block != *Package) *PackageSize = Length;
    *Package = Block;
    *BytesWritten = Length;
    return kFontPackageOk;
}

}  // namespace

struct TFontPackageSource::TFace {
    THb<hb_face_t> Face;
};

TFontPackageSource::TFontPackageSource(std::shared_ptr<const std::string> Data)
    : FData(Data ? std::move(Data) : std::make_shared<const std::string>()),
      FFace(std::make_unique<TFace>()) {
    FFace->Face = MakeFace(*FData);
}

TFontPackageSource::~TFontPackageSource() = default;

uint32_t CreateFontPackage(const uint8_t* Source, uint32_t Size, uint8_t** Package,
                           uint32_t* PackageSize, uint32_t* BytesWritten, uint16_t Flag,
                           uint16_t /*TTCIndex*/, uint16_t SubsetFormat, uint16_t /*Language*/,
                           uint16_t Platform, uint16_t Encoding, const uint16_t* KeepList,
                           uint16_t KeepCount, TFontPackageAlloc Alloc, TFontPackageRealloc Realloc,
                           TFontPackageFree /*Free*/, void* /*Reserved*/) {
    return MakePackage(Source, Size, nullptr, Package, PackageSize, BytesWritten, Flag,
                       SubsetFormat, Platform, Encoding, KeepList, KeepCount, Alloc, Realloc);
}

uint32_t CreateFontPackage(const TFontPackageSource& Source, uint8_t** Package,
                           uint32_t* PackageSize, uint32_t* BytesWritten, uint16_t Flag,
                           uint16_t /*TTCIndex*/, uint16_t SubsetFormat, uint16_t /*Language*/,
                           uint16_t Platform, uint16_t Encoding, const uint16_t* KeepList,
                           uint16_t KeepCount, TFontPackageAlloc Alloc, TFontPackageRealloc Realloc,
                           TFontPackageFree /*Free*/, void* /*Reserved*/) {
    const std::string& Data = Source.Data();
    if (Data.size() >= 0xFFFFFFFFu) return kFontPackageBadFont;
    return MakePackage(reinterpret_cast<const uint8_t*>(Data.data()), uint32_t(Data.size()),
                       Source.FFace->Face.get(), Package, PackageSize, BytesWritten, Flag,
                       SubsetFormat, Platform, Encoding, KeepList, KeepCount, Alloc, Realloc);
}

}  // namespace velmo::platform
