// Every TrueType program (a font descriptor's /FontFile2) and OpenType
// program (a /FontFile3 of subtype OpenType) of every corpus PDF made into
// a font of a fresh document from a stream. Where FreeType opens the program
// and reads the Unicode subtable the font is built from, each character of
// that subtable is written as the two bytes of its glyph index, and the
// font's width of it and its descendant's /W entry for that glyph are the
// glyph's advance in thousandths of an em.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "fonts/Font.h"
#include "fonts/TrueTypeParser.h"
#include "platform/files/Stream.h"
#include "tests/fonts/CmapSubtables.h"
#include "tests/fonts/CorpusFontFiles.h"
#include "tests/fonts/FreeTypeHandles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using namespace velmo::test;

// Characters checked per font: all of the subtable's up to this many, else
// this many spread evenly over it, so that the fonts of whole scripts keep
// the run within its time.
constexpr size_t kMaxCharsPerFont = 4096;

// Faults described per font; the rest are counted.
constexpr int kFaultsShown = 4;

struct TStreamFontCounts {
    // By kind: 0 TrueType (FontFile2), 1 OpenType (FontFile3).
    int Programs[2] = {0, 0};  // streams found
    int Checked[2] = {0, 0};   // fonts compared with FreeType
    long Chars = 0;            // characters compared
    int Capped = 0;            // fonts with more characters than are compared
};

// The subtables a font made from a stream maps characters through, in the
// order it looks for them.
constexpr std::pair<uint32_t, uint32_t> kUnicodeSubtables[] = {{0, 3}, {3, 1}, {3, 10}};

// The format of the last subtable of these IDs the cmap header lists (the
// one the parser keeps), -1 when it lists none or it lies outside the table.
int32_t ListedFormat(const TPDFTrueTypeParser& P, uint32_t Platform, uint32_t Encoding) {
    const std::string_view T = CmapBytes(P);
    int32_t Format = -1;
    const uint32_t Count = CmapU16(T, 2);
    for (uint32_t K = 0; K < Count && 4 + 8 * size_t(K) + 8 <= T.size(); ++K) {
        if (CmapU16(T, 4 + 8 * K) != Platform || CmapU16(T, 6 + 8 * K) != Encoding) continue;
        const size_t At = size_t(CmapU16(T, 8 + 8 * K)) << 16 | CmapU16(T, 10 + 8 * K);
        Format = At + 2 <= T.size() ? int32_t(CmapU16(T, At)) : -1;
    }
    return Format;
}

// The descendant CIDFont dictionary of a composite font.
TPDFDictionary* DescendantOf(TPDFFont& F) {
    for (TPDFObject* Top :
         {static_cast<TPDFObject*>(F.FIndRef), static_cast<TPDFObject*>(F.FFontDict)}) {
        auto* D = ObjAs<TPDFDictionary>(Follow(Top));
        if (!D) continue;
        if (auto* A = ObjAs<TPDFArray>(Follow(D->FindValueByKeyName("DescendantFonts", false))))
            if (A->Count() > 0)
                if (auto* Desc = ObjAs<TPDFDictionary>(Follow(A->GetItem(0)))) return Desc;
        if (NameValue(D, "Type") == "Font" && NameValue(D, "Subtype").rfind("CIDFontType", 0) == 0)
            return D;
    }
    return nullptr;
}

// The widths a /W array gives the CIDs 0 … FFFF, -1 where it gives none.
std::vector<int32_t> WidthsOfW(TPDFDictionary* Desc) {
    std::vector<int32_t> W(0x10000, -1);
    auto* A = Desc ? ObjAs<TPDFArray>(Follow(Desc->FindValueByKeyName("W", false))) : nullptr;
    if (!A) return W;
    auto Num = [&](int32_t I) -> TPDFNumeric* { return ObjAs<TPDFNumeric>(Follow(A->GetItem(I))); };
    for (int32_t I = 0; I + 1 < A->Count();) {
        TPDFNumeric* First = Num(I);
        if (!First) break;
        const int64_t C = First->AsInteger();
        if (auto* List = ObjAs<TPDFArray>(Follow(A->GetItem(I + 1)))) {
            for (int32_t K = 0; K < List->Count(); ++K)
                if (auto* V = ObjAs<TPDFNumeric>(Follow(List->GetItem(K)));
                    V && C + K >= 0 && C + K <= 0xFFFF)
                    W[size_t(C + K)] = V->AsInteger();
            I += 2;
        } else if (I + 2 < A->Count() && Num(I + 1) && Num(I + 2)) {
            const int64_t Last = std::min<int64_t>(Num(I + 1)->AsInteger(), 0xFFFF);
            for (int64_t K = std::max<int64_t>(C, 0); K <= Last; ++K)
                W[size_t(K)] = Num(I + 2)->AsInteger();
            I += 3;
        } else {
            break;
        }
    }
    return W;
}

std::string HexBytes(std::string_view Bytes) {
    std::string Out;
    char B[4];
    for (unsigned char C : Bytes) {
        std::snprintf(B, sizeof B, "%02X", C);
        Out += B;
    }
    return Out.empty() ? "none" : Out;
}

// Makes the font and compares it with FreeType. Skipped programs add a line
// "skip <reason>: <where>", faults a line "FAULT <where>: ...".
void CheckStreamFont(FT_Library Lib, bool OpenType, const std::string& Data,
                     const std::string& Where, TStreamFontCounts& N, std::string& Notes) {
    // The constructor sees every program, whatever FreeType makes of it: a
    // crash or hang on any of them fails the test.
    TPDFDocument Doc{*vpltest::EngineServices()};
    TStringStream In(Data);
    TPDFFontBase* Made = nullptr;
    std::string Raised;
    try {
        Made = OpenType ? Doc.NewOpenTypeFont(In) : Doc.NewTrueTypeFontFromStream(In);
    } catch (const std::exception& E) {
        Raised = E.what();
    }
    // Whatever the bytes, the constructor answers with a font or none.
    if (!Raised.empty()) {
        Notes += "FAULT " + Where + ": the constructor raises " + vpltest::OneLine(Raised) + "\n";
        return;
    }
    auto Skip = [&](const std::string& Reason) { Notes += "skip " + Reason + ": " + Where + "\n"; };
    TFace Face(Lib, Data);
    if (!Face.Face) return Skip("FreeType cannot open the program");
    if (!FT_IS_SFNT(Face.Face)) return Skip("FreeType reads no sfnt tables");
    TPDFTrueTypeParser P;
    P.LoadFromBuffer(std::make_shared<const std::string>(Data));
    std::pair<uint32_t, uint32_t> Ids{0, 0};
    int32_t Format = -1;
    for (const auto& S : kUnicodeSubtables)
        if (ListsSubtable(P, S.first, S.second)) {
            Ids = S;
            Format = ListedFormat(P, S.first, S.second);
            break;
        }
    if (Format < 0)
        return Skip(P.FindTable("cmap") < 0 ? "no cmap table"
                                            : "a cmap without a Unicode subtable");
    const std::string Which =
        "(" + std::to_string(Ids.first) + "," + std::to_string(Ids.second) + ")";
    // FreeType drops a subtable it finds broken and may make a Unicode map
    // of its own from glyph names; only a map of the listed subtable's IDs
    // and format is the one the font is built from.
    FT_CharMap Map = nullptr;
    for (int K = 0; K < Face.Face->num_charmaps; ++K) {
        FT_CharMap M = Face.Face->charmaps[K];
        if (uint32_t(M->platform_id) == Ids.first && uint32_t(M->encoding_id) == Ids.second &&
            FT_Get_CMap_Format(M) == Format)
            Map = M;
    }
    if (!Map) {
        const int32_t Sub = P.Findcmap(uint16_t(Ids.first), uint16_t(Ids.second));
        const std::string Why = Sub >= 0 ? MalformedReason(P, P.Getcmap(Sub)) : std::string();
        return Skip("FreeType drops the Unicode subtable" + (Why.empty() ? "" : " (" + Why + ")"));
    }
    if (OpenType && !Made) {
        FT_ULong Length = 0;
        if (FT_Load_Sfnt_Table(Face.Face, TTAG_CFF, 0, nullptr, &Length) != 0)
            return Skip("OpenType program without CFF outlines");
    }
    auto* Head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(Face.Face, FT_SFNT_HEAD));
    const uint32_t Upem = Head ? Head->Units_Per_EM : Face.Face->units_per_EM;
    if (Upem == 0) return Skip("unitsPerEm 0");
    auto* F = dynamic_cast<TPDFFont*>(Made);
    if (!F) {
        Notes += "FAULT " + Where + ": no font made of a program FreeType opens with a " + Which +
                 " subtable\n";
        return;
    }
    ++N.Checked[OpenType];
    // The characters FreeType maps, lone surrogates aside: text never holds
    // one on its own.
    std::vector<std::pair<char16_t, uint32_t>> Chars;
    if (FT_Set_Charmap(Face.Face, Map) == 0) {
        FT_UInt Glyph = 0;
        for (FT_ULong C = FT_Get_First_Char(Face.Face, &Glyph); Glyph != 0 && C <= 0xFFFF;
             C = FT_Get_Next_Char(Face.Face, C, &Glyph))
            if (C < 0xD800 || C > 0xDFFF) Chars.emplace_back(char16_t(C), Glyph);
    }
    if (Chars.size() > kMaxCharsPerFont) {
        ++N.Capped;
        std::vector<std::pair<char16_t, uint32_t>> Spread;
        for (size_t K = 0; K < kMaxCharsPerFont; ++K)
            Spread.push_back(Chars[K * Chars.size() / kMaxCharsPerFont]);
        Chars = std::move(Spread);
    }
    TPDFDictionary* Desc = DescendantOf(*F);
    const std::vector<int32_t> W = WidthsOfW(Desc);
    int32_t DW = 1000;
    if (Desc)
        if (auto* V = ObjAs<TPDFNumeric>(Follow(Desc->FindValueByKeyName("DW", false))))
            DW = V->AsInteger();
    // The parser keeps hmtx advances as thousandths of an em cut toward
    // zero: advance × 1000 / unitsPerEm in integer division. A width
    // rounded from the same value is within 1 of it.
    auto Thousandths = [&](FT_UInt G, FT_Fixed& Advance) {
        return FT_Get_Advance(Face.Face, G, FT_LOAD_NO_SCALE, &Advance) == 0
                   ? int64_t(Advance) * 1000 / int64_t(Upem)
                   : int64_t(-1);
    };
    const FT_UInt SpaceGlyph = FT_Get_Char_Index(Face.Face, 0x20);
    int CodeFaults = 0, WidthFaults = 0, WFaults = 0;
    std::string Detail;
    auto Note = [&](int& Count, const std::string& Text) {
        if (CodeFaults + WidthFaults + WFaults < kFaultsShown) Detail += "  " + Text + "\n";
        ++Count;
    };
    for (const auto& [C, Glyph] : Chars) {
        ++N.Chars;
        char U[16];
        std::snprintf(U, sizeof U, "U+%04X", unsigned(C));
        const std::string Codes{char(Glyph >> 8), char(Glyph & 0xFF)};
        const std::string Got = F->GetCharacterCodes(std::u16string(1, C));
        if (Got != Codes)
            Note(CodeFaults, std::string(U) + " codes " + HexBytes(Got) + ", expected " +
                                 HexBytes(Codes) + " (glyph " + std::to_string(Glyph) + ")");
        FT_Fixed Advance = 0;
        const int64_t Width = Thousandths(Glyph, Advance);
        if (Width < 0) continue;
        // CharWidth measures a no-break space as a space, whatever glyph the
        // font gives it.
        const FT_UInt Measured = C == 0xA0 ? SpaceGlyph : Glyph;
        FT_Fixed MeasuredAdvance = 0;
        const int64_t Expected = Measured ? Thousandths(Measured, MeasuredAdvance) : -1;
        const int32_t Ours = F->CharWidth(int32_t(C));
        if (Expected >= 0 && std::abs(Ours - Expected) > 1)
            Note(WidthFaults, std::string(U) + " CharWidth " + std::to_string(Ours) +
                                  ", expected " + std::to_string(Expected) + " (glyph " +
                                  std::to_string(Measured) + ", advance " +
                                  std::to_string(MeasuredAdvance) + "/" + std::to_string(Upem) +
                                  ")");
        const int32_t InW = W[Glyph & 0xFFFF] >= 0 ? W[Glyph & 0xFFFF] : DW;
        if (std::abs(InW - Width) > 1)
            Note(WFaults, std::string(U) + " /W of glyph " + std::to_string(Glyph) + " " +
                              (W[Glyph & 0xFFFF] >= 0 ? std::to_string(InW)
                                                      : "absent (DW " + std::to_string(DW) + ")") +
                              ", expected " + std::to_string(Width));
    }
    if (CodeFaults + WidthFaults + WFaults > 0)
        Notes += "FAULT " + Where + " " + Which + " format " + std::to_string(Format) + ", " +
                 std::to_string(Chars.size()) + " characters: " + std::to_string(CodeFaults) +
                 " codes, " + std::to_string(WidthFaults) + " CharWidth, " +
                 std::to_string(WFaults) + " /W differ\n" + Detail;
}

// Child side: every program of one file. The report's first line holds the
// counts.
int CheckStreamFontsFile(const std::filesystem::path& File, std::string& Report) {
    TStreamFontCounts N;
    std::string Notes;
    TPDFDocument D{*vpltest::EngineServices()};
    if (const TVPLLoadResult R = D.LoadFromFile(File.u16string(), u""); R != lrOkay) {
        Notes = std::string("skip ") +
                (R == lrWrongPassword ? "the file needs a user password"
                                      : "the document does not load") +
                ": whole file\n";
    } else {
        TFreeType FT;
        for (const char* Key : {"FontFile2", "FontFile3"}) {
            for (const auto& [I, Descriptor, S] : FontFileStreams(D, Key)) {
                const bool OpenType = Key == std::string_view("FontFile3");
                if (OpenType && NameValue(S->FDictionary, "Subtype") != "OpenType") continue;
                ++N.Programs[OpenType];
                const std::string FontName = NameValue(Descriptor, "FontName");
                const std::string Where =
                    std::string(OpenType ? "OpenType" : "TrueType") + " program " +
                    (S->FIsIndirect ? "object " + std::to_string(S->FIndObjNum) + " " : "") +
                    "of descriptor " + std::to_string(D.IndObj(I)->ObjNum()) + " " +
                    (FontName.empty() ? "(unnamed)" : FontName);
                std::string Data;
                try {
                    Data = S->GetDecodedStream();
                } catch (const std::exception& E) {
                    Notes += "skip damaged stream (" + vpltest::OneLine(E.what(), 80) +
                             "): " + Where + "\n";
                    continue;
                }
                if (Data.empty()) {
                    Notes += "skip the stream decodes to nothing: " + Where + "\n";
                    continue;
                }
                CheckStreamFont(FT.Lib, OpenType, Data, Where, N, Notes);
            }
        }
    }
    Report = std::to_string(N.Programs[0]) + " " + std::to_string(N.Programs[1]) + " " +
             std::to_string(N.Checked[0]) + " " + std::to_string(N.Checked[1]) + " " +
             std::to_string(N.Chars) + " " + std::to_string(N.Capped) + "\n" + Notes;
    return Notes.find("FAULT") == std::string::npos ? 0 : 1;
}

TEST(corpus, fonts_from_streams) {
    VPL_REQUIRE_CORPUS();
    const auto T0 = std::chrono::steady_clock::now();
    std::vector<std::filesystem::path> Candidates;
    for (const auto& File : vpltest::CorpusPdfs())
        if (MayHoldFontFile(vpltest::ReadFile(File))) Candidates.push_back(File);
    const auto Results = vpltest::RunIsolatedBatch(
        Candidates.size(),
        [&](size_t I, std::string& Report) { return CheckStreamFontsFile(Candidates[I], Report); },
        120);
    TStreamFontCounts Total;
    int Files = 0, Faulty = 0;
    std::map<std::string, int> Skipped;  // by reason
    for (size_t I = 0; I < Candidates.size(); ++I) {
        const auto& R = Results[I];
        const std::string Name = Candidates[I].parent_path().filename().string() + "/" +
                                 Candidates[I].filename().string();
        if (ChildFailed(Name, R)) continue;
        TStreamFontCounts N;
        std::istringstream In(R.report);
        In >> N.Programs[0] >> N.Programs[1] >> N.Checked[0] >> N.Checked[1] >> N.Chars >> N.Capped;
        const std::string Notes =
            R.report.substr(std::min(R.report.size(), R.report.find('\n') + 1));
        std::istringstream Lines(Notes);
        for (std::string L; std::getline(Lines, L);) {
            if (L.rfind("skip ", 0) == 0) ++Skipped[L.substr(5, L.rfind(": ") - 5)];
            if (L.rfind("FAULT ", 0) == 0) ++Faulty;
        }
        if (R.outcome == vpltest::ChildOutcome::Failed)
            ADD_FAILURE() << Name << " disagrees with FreeType:\n" << Notes.substr(0, 3000);
        else if (!Notes.empty())
            std::cout << Name << ":\n" << Notes;
        if (N.Programs[0] + N.Programs[1] > 0) ++Files;
        for (int K : {0, 1}) {
            Total.Programs[K] += N.Programs[K];
            Total.Checked[K] += N.Checked[K];
        }
        Total.Chars += N.Chars;
        Total.Capped += N.Capped;
    }
    const double Secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    std::printf(
        "%d TrueType and %d OpenType programs in %d files (of %zu candidates); compared "
        "with FreeType %d and %d fonts, %ld characters (%d fonts capped at %zu); %d fonts with "
        "faults; %.1f s\n",
        Total.Programs[0], Total.Programs[1], Files, Candidates.size(), Total.Checked[0],
        Total.Checked[1], Total.Chars, Total.Capped, kMaxCharsPerFont, Faulty, Secs);
    for (const auto& [Reason, Count] : Skipped)
        std::printf("  skipped %d: %s\n", Count, Reason.c_str());
    vpltest::CorpusChecked(size_t(Total.Checked[0] + Total.Checked[1]));
}

}  // namespace
}  // namespace velmo
