// Embedded TrueType fonts from font-pack files, which carry the font file
// with the metrics and widths a simple WinAnsi font needs.
#include "fonts/FontPacks.h"

#include <algorithm>
#include <span>

#include "core/FileHelpers.h"
#include "core/Structure.h"
#include "fonts/Font.h"

namespace velmo {

namespace {

// Reads a font pack front to back; past the end every read gives zeros.
class TFontPackReader {
public:
    explicit TFontPackReader(std::string_view Bytes) : FBytes(Bytes) {}

    int32_t Int() {
        if (FBytes.size() - FPos < 4) {
            FPos = FBytes.size();
            return 0;
        }
        const auto* P = reinterpret_cast<const uint8_t*>(FBytes.data() + FPos);
        FPos += 4;
        return int32_t(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 |
                       uint32_t(P[3]) << 24);
    }
    // Up to Length bytes, as many as remain.
    std::string Bytes(int32_t Length) {
        const size_t N = Length > 0 ? std::min(size_t(Length), Remaining()) : 0;
        std::string S(FBytes.substr(FPos, N));
        FPos += N;
        return S;
    }
    size_t Remaining() const { return FBytes.size() - FPos; }

private:
    std::string_view FBytes;
    size_t FPos = 0;
};

// The whole file; false when it cannot be opened or read.
bool ReadFontPackFile(const std::u16string& FileName, std::string& Data) {
    try {
        TVelmoPDFWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
        char Buf[65536];
        for (;;) {
            const int64_t N = File.Read(Buf, sizeof Buf);
            if (N <= 0) break;
            Data.append(Buf, size_t(N));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

TFontPack ReadFontPack(std::string_view Bytes) {
    TFontPackReader R(Bytes);
    TFontPack P;
    P.FontName = R.Bytes(R.Int());
    P.FontData = R.Bytes(R.Int());
    P.Llx = R.Int();
    P.Lly = R.Int();
    P.Urx = R.Int();
    P.Ury = R.Int();
    P.ItalicAngle = R.Int();
    P.CapHeight = R.Int();
    P.Ascent = R.Int();
    P.Descent = R.Int();
    P.MaxWidth = R.Int();
    P.AvgWidth = R.Int();
    P.FirstChar = R.Int();
    P.LastChar = R.Int();
    const int32_t Count = R.Int();
    // Only widths the bytes hold are read.
    const size_t N = Count > 0 ? std::min(size_t(Count), R.Remaining() / 4) : 0;
    P.Widths.reserve(N);
    for (size_t I = 0; I < N; ++I) P.Widths.push_back(R.Int());
    return P;
}

bool TPDFFont::NewPackagedFont(std::u16string_view FontPack) {
    const std::u16string FileName(FontPack);
    std::string Bytes;
    if (!FileExistsWide(FileName) || !ReadFontPackFile(FileName, Bytes)) return false;
    TFontPack P = ReadFontPack(Bytes);
    Bytes.clear();
    Bytes.shrink_to_fit();

    FFontName = P.FontName;
    const int32_t Length1 = int32_t(P.FontData.size());
    TPDFStream* Program = FStructure->NewStream(std::move(P.FontData), FCompress);
    Program->FDictionary->Add("Length1", FStructure->NewNumeric(Length1));
    TPDFIndRef* ProgramRef = Register(Program);

    auto* Desc = FStructure->NewDictionary();
    Desc->Add("Type", FStructure->NewCommonName("FontDescriptor"));
    Desc->Add("FontName", FStructure->NewName(P.FontName));
    Desc->Add("FontBBox", FStructure->NewIntArray({P.Llx, P.Lly, P.Urx, P.Ury}));
    Desc->Add("Flags", FStructure->NewNumeric(34));
    Desc->Add("MissingWidth", FStructure->NewNumeric(750));
    Desc->Add("StemV", FStructure->NewNumeric(0));
    Desc->Add("ItalicAngle", FStructure->NewNumeric(P.ItalicAngle));
    Desc->Add("CapHeight", FStructure->NewNumeric(P.CapHeight));
    Desc->Add("Ascent", FStructure->NewNumeric(P.Ascent));
    Desc->Add("Descent", FStructure->NewNumeric(P.Descent));
    Desc->Add("MaxWidth", FStructure->NewNumeric(P.MaxWidth));
    Desc->Add("AvgWidth", FStructure->NewNumeric(P.AvgWidth));
    Desc->Add("FontFile2", ProgramRef);
    TPDFIndRef* DescRef = Register(Desc);
    FBound = {P.Llx, P.Ury, P.Urx, P.Lly};
    FAscent = P.Ascent;
    FDescent = P.Descent;

    FirstChar = P.FirstChar;
    LastChar = P.LastChar;
    Widths = std::move(P.Widths);
    FFontDict = FStructure->NewDictionary();
    FFontDict->Add("Type", FStructure->NewCommonName("Font"));
    FFontDict->Add("Subtype", FStructure->NewCommonName("TrueType"));
    FFontDict->Add("BaseFont", FStructure->NewName(P.FontName));
    FFontDict->Add("Encoding", FStructure->NewCommonName("WinAnsiEncoding"));
    FFontDict->Add("FirstChar", FStructure->NewNumeric(FirstChar));
    FFontDict->Add("LastChar", FStructure->NewNumeric(LastChar));
    FFontDict->Add("Widths", FStructure->NewIntArray(std::span<const int32_t>(Widths)));
    FFontDict->Add("FontDescriptor", DescRef);
    FFontType = ftPackaged;
    FIsEmbedded = true;
    FIndRef = Register(FFontDict);
    BuildSimpleEncoding("WinAnsiEncoding", nullptr);
    return true;
}

}  // namespace velmo
