// font_resource: the input is cut at lines "%%" into a font dictionary, a
// descendant font, a font descriptor and the data of a ToUnicode stream
// (objects 1 to 4, found by their numbers); the font is read from object 1
// and from object 2, then every query and setter runs on fixed texts.
#include <string>
#include <string_view>
#include <vector>

#include "core/Structure.h"
#include "fonts/Font.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

std::vector<std::string_view> Parts(std::string_view Data) {
    std::vector<std::string_view> P;
    while (P.size() < 3) {
        const size_t At = Data.find("\n%%\n");
        if (At == std::string_view::npos) break;
        P.push_back(Data.substr(0, At));
        Data.remove_prefix(At + 4);
    }
    P.push_back(Data);
    P.resize(4);
    return P;
}

void Exercise(TPDFFont& F) {
    const std::u16string Texts[] = {u"Hello \u20AC\u00DF\u00A0\u4E2D", u"", u"\uFFFF\u0000A"};
    for (const std::u16string& T : Texts) {
        (void)F.GetCharacterCodes(T);
        (void)F.FixWideText(T);
        (void)F.GetSubsetString(T);
        for (char16_t C : T) (void)F.CharacterExists(C);
    }
    (void)F.FixText(std::string("\x00\x41\xFF\xFE ab", 7));
    (void)F.FixText(std::string("\xFF\xFE\x41\x00\x42", 5));
    for (int32_t G : {-1, 0, 5, 65535}) (void)F.GetGIDToCID(G);
    for (int32_t C : {-1, 0, 32, 65, 160, 255, 256, 0x4E2D, 65535, 65536, INT32_MAX, INT32_MIN})
        (void)F.CharWidth(C);
    for (char16_t A : {u'A', u'\u0141'}) (void)F.GetKernAmount(A, u'V');
    F.SetKernAmount(u'A', u'V', -80);
    F.SetKernAmount(u'\u0141', u'\u0100', 30);
    (void)F.HasKernData();
    for (int32_t I = 0; I <= 9; ++I) (void)F.GetFlags(I);
    F.SetFlags(true, false, true, false, true, false, true, false);
    (void)F.GetEncoding();
    (void)F.FontSize();
    (void)F.GetFontIsSubsetted();
    (void)F.GetFontIsEmbedded();
    for (int32_t C : {F.FirstChar, F.LastChar, 65, -5, INT32_MAX}) F.SetCharWidth(C, 500);
    F.SetName("Fz");
    F.SetEncoding("MacRomanEncoding");
    F.SetEncoding("");
    (void)F.CharWidth(65);
}

void FontResource(std::string_view Data) {
    const std::vector<std::string_view> P = Parts(Data);
    TPDFStructure S;
    TPDFObject* Objects[5] = {};
    for (int I = 0; I < 3; ++I) Objects[I + 1] = S.Decode(P[size_t(I)]);
    TPDFStream* ToUnicode = S.NewStream(std::string(P[3]), false);
    Objects[4] = ToUnicode;
    for (int32_t Num : {1, 2}) {
        TPDFFont F(&S, "F");
        F.OnFindObject = [&Objects](TPDFIndRef* Ref) -> TPDFObject* {
            return Ref->ObjNum >= 1 && Ref->ObjNum <= 4 && Ref->GenNum == 0 ? Objects[Ref->ObjNum]
                                                                            : nullptr;
        };
        F.PopulateFromIndRef(S.NewIndirectRef(Num, 0));
        Exercise(F);
    }
}

}  // namespace

VPL_FUZZ_TARGET(font_resource, FontResource);

}  // namespace velmo::fuzz
