// FileAttachment annotations: a page area that carries one of the
// document's embedded files, with the viewer's icon or one drawn here.
#include <array>
#include <cstdint>
#include <string>

#include "core/Flate.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

constexpr int kIconSize = 28;

// The 28 x 28 RGB pixels of the floppy-disk icon: a dark blue disk with a
// cut corner, a grey shutter with its slot and a white label with ruled
// lines, on a white ground.
std::string FloppyIconPixels() {
    std::string P(static_cast<size_t>(kIconSize * kIconSize * 3), '\xFF');
    auto Put = [&](int X, int Y, uint8_t R, uint8_t G, uint8_t B) {
        const size_t At = static_cast<size_t>((Y * kIconSize + X) * 3);
        P[At] = static_cast<char>(R);
        P[At + 1] = static_cast<char>(G);
        P[At + 2] = static_cast<char>(B);
    };
    for (int Y = 2; Y <= 25; ++Y)
        for (int X = 2; X <= 25; ++X) {
            if (X - Y > 19) continue;  // cut corner
            Put(X, Y, 0x24, 0x3C, 0x78);
        }
    for (int Y = 2; Y <= 10; ++Y)
        for (int X = 8; X <= 19; ++X) Put(X, Y, 0xB8, 0xBC, 0xC4);
    for (int Y = 3; Y <= 8; ++Y)
        for (int X = 15; X <= 17; ++X) Put(X, Y, 0x30, 0x34, 0x3C);
    for (int Y = 14; Y <= 25; ++Y)
        for (int X = 6; X <= 21; ++X)
            Put(X, Y, 0xF4, 0xF4, 0xF0);
    for (int Y : {17, 20, 23})
        for (int X = 8; X <= 19; ++X) Put(X, Y, 0x90, 0x98, 0xA8);
    return P;
}

// The icon's pixels as the zlib stream of an inline image, in upper-case
// hexadecimal; made once.
const std::string& FloppyIconHex() {
    static const std::string Hex = [] {
        static constexpr char Digits[] = "0123456789ABCDEF";
        const std::string Z = FlateCompress(FloppyIconPixels());
        std::string H;
        H.reserve(Z.size() * 2);
        for (unsigned char C : Z) {
            H += Digits[C >> 4];
            H += Digits[C & 15];
        }
        return H;
    }();
    return Hex;
}

// A zlib stream of no data: an empty appearance still decodes under its
// /Filter.
const std::string& EmptyZlib() {
    static const std::string Z("\x78\x9C\x03\x00\x00\x00\x00\x01", 8);
    return Z;
}

TPDFIndRef* RegisterAttachmentObj(TPDFStructure& S, TPDFObject* Obj) {
    int32_t N = 0, G = 0;
    S.OnNewIndObj(&S, Obj, N, G);
    return S.NewIndirectRef(N, G);
}

}  // namespace

void TPDFPageTree::AddLinkToEmbeddedFile(double X, double Y, double W, double H, TPDFIndRef* EFS,
                                         std::u16string_view Title, std::u16string_view Contents,
                                         int32_t IconType, int32_t Transparency) {
    if (!FPageDict || !FStructure || !FStructure->OnNewIndObj || EFS == nullptr) return;
    TPDFStructure& S = *FStructure;
    auto* Annots = ObjAs<TPDFArray>(FPageDict->FindValueByKeyName("Annots", true));
    if (Annots == nullptr) {
        FPageDict->PurgeKey("Annots");
        Annots = S.NewArray();
        FPageDict->Add("Annots", Annots);
        if (FAnnots) FAnnots->Attach(Annots);
    }
    const double Opacity = 1.0 - static_cast<double>(Transparency) / 100.0;
    const bool StandardIcon = IconType == 0 || (IconType >= 3 && IconType <= 5);

    TPDFDictionary* Annot = S.NewDictionary();
    Annot->Add("Type", S.NewCommonName("Annot"));
    Annot->Add("Subtype", S.NewCommonName("FileAttachment"));
    Annot->Add("Rect", S.NewDoubleArray({X, Y, X + W, Y - H}));
    Annot->Add("FS", EFS);
    Annot->Add("Contents", S.NewTextString(Contents));
    Annot->Add("T", S.NewTextString(Title));
    if (StandardIcon) {
        Annot->Add("CA", S.NewNumeric(Opacity));
        if (IconType == 3) Annot->Add("Name", S.NewCommonName("Graph"));
        if (IconType == 4) Annot->Add("Name", S.NewCommonName("Paperclip"));
        if (IconType == 5) Annot->Add("Name", S.NewCommonName("Tag"));
    } else {
        const std::string V = FormatNumber(Opacity, 3);
        TPDFIndRef* GS =
            RegisterAttachmentObj(S, S.Decode("<</Type/ExtGState/SMask/None/ca " + V + "/CA " + V + ">>"));
        const std::string GSName = "VelmoPDFGS" + NewUniqueID();
        std::string Content;
        if (IconType == 1)
            Content = "q /" + GSName + " gs 10 0 0 10 0 0 cm BI /W 28 /H 28 /CS /RGB /BPC 8 /F [ /AHx /Fl ] ID " +
                      FloppyIconHex() + "> EI Q";
        else if (IconType == 6)
            Content = "q /" + GSName + " gs 1 1 1 rg 0 0 10 10 re f Q";
        TPDFStream* Form = S.NewStream(std::string(), false);
        TPDFDictionary* D = Form->Dictionary();
        D->PurgeKey("Length");
        D->Add("Filter", S.NewCommonName("FlateDecode"));
        D->Add("Subtype", S.NewCommonName("Form"));
        TPDFDictionary* Resources = S.NewDictionary();
        D->Add("Resources", Resources);
        D->Add("BBox", S.NewIntArray({0, 0, 10, 10}));
        UseGS(GSName, GS, Resources);
        Form->SetStream(Content.empty() ? EmptyZlib() : FlateCompress(Content));
        TPDFDictionary* AP = S.NewDictionary();
        AP->Add("N", RegisterAttachmentObj(S, Form));
        Annot->Add("AP", AP);
    }
    Annots->Add(RegisterAttachmentObj(S, Annot));
}

}  // namespace velmo
