// XFA form data: the input is field names, one a line, then a NUL byte, then
// an XDP text (without a NUL the whole input is the XDP text and the names
// are those the data lists). The text becomes the form's single /XFA
// stream, or (odd length) both its "template" and "datasets" packets with
// the XDP's opening and closing tags as packets of their own. Through the
// public class every name is read, set, given borders, colours, presence
// and access; the packets are read and replaced; the document is saved and
// loaded again. The XFA object of the form is driven directly as well, with
// the names as child paths.
//
// A field set through the class reads the same after the save as before
// it, and every saved text loads.
#include "forms/XFA.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "forms/Form.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// More names show nothing the first ones do not.
constexpr size_t kMaxNames = 24;

// A one-page document whose form holds the XFA.
std::string Document(const std::string& XDP, bool Packets) {
    std::vector<std::string> Objects = {
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>\nendobj\n",
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n"};
    if (Packets) {
        Objects.push_back(
            "4 0 obj\n<< /Fields [] /XFA [(xdp:xdp) 5 0 R (template) 6 0 R "
            "(datasets) 7 0 R (</xdp:xdp>) 8 0 R] >>\nendobj\n");
        Objects.push_back(FixtureStream(5, "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">"));
        Objects.push_back(FixtureStream(6, XDP));
        Objects.push_back(FixtureStream(7, XDP));
        Objects.push_back(FixtureStream(8, "</xdp:xdp>"));
    } else {
        Objects.push_back("4 0 obj\n<< /Fields [] /XFA 5 0 R >>\nendobj\n");
        Objects.push_back(FixtureStream(5, XDP));
    }
    return FixtureFile(Objects);
}

std::vector<std::string> Lines(std::string_view S, std::string_view Sep) {
    std::vector<std::string> Out;
    size_t At = 0;
    while (At < S.size() && Out.size() < kMaxNames) {
        size_t End = S.find(Sep, At);
        if (End == std::string_view::npos) End = S.size();
        Out.emplace_back(S.substr(At, End - At));
        At = End + Sep.size();
    }
    return Out;
}

void XFAOperations(std::string_view Data) {
    const size_t Nul = Data.find('\0');
    const std::string XDP(Nul == std::string_view::npos ? Data : Data.substr(Nul + 1));
    const bool Packets = XDP.size() % 2 == 1;

    TVelmoPDFImpl Lib;
    if (Lib.LoadFromString(Document(XDP, Packets), u"") != 1) return;

    std::vector<std::string> Names;
    if (Nul != std::string_view::npos) Names = Lines(Data.substr(0, Nul), "\n");
    for (const std::string& Listed : Lines(WideToUTF8(Lib.GetXFAFormFieldNames(u";")), ";"))
        if (Names.size() < 2 * kMaxNames) Names.push_back(Listed);
    const int32_t Count = Lib.GetXFAFormFieldCount();
    for (int32_t I = 0; I <= Count + 1 && I < int32_t(kMaxNames); ++I) Lib.GetXFAFormFieldName(I);

    std::u16string LastName;
    int32_t Step = 0;
    for (const std::string& Name : Names) {
        const std::u16string W = UTF8ToWide(Name);
        Lib.GetXFAFormFieldValue(W);
        const std::u16string Value = u"v\u00E9" + std::u16string(Step % 3 ? u"|x" : u"") +
                                     std::u16string(1, char16_t(u'0' + Step % 10));
        if (Lib.SetXFAFormFieldValue(W, Value) == 1 && Lib.GetXFAFormFieldValue(W) == Value)
            LastName = W;
        Lib.SetXFAFormFieldBorderWidth(W, Step % 2 ? 1.5 : 0);
        Lib.SetXFAFormFieldBorderColor(W, 1, 0.5, 0);
        Lib.SetXFAFormFieldBorderPresence(W, 1 + Step % 4);
        Lib.SetXFAFormFieldAccess(W, Step % 6);
        ++Step;
    }

    // The form's XFA object, with the names also as child paths.
    if (auto* Form = dynamic_cast<TPDFForm*>(Lib.FSelDoc->AcroForm())) {
        Form->CreateXFA();
        if (TPDFXFA* X = Form->XFA()) {
            for (size_t I = 0; I < Names.size(); ++I) {
                const std::string& Name = Names[I];
                const std::string& Child = Names[(I + 1) % Names.size()];
                X->FieldHasChild(Name, Child);
                X->GetFieldChildAttribute(Name, Child, Name);
                X->GetFieldAttribute(Name, Child);
                X->SetFieldChildAttribute(Name, Child, "presence", Name);
                X->SetFieldAttribute(Name, Child, Name);
                if (I % 2) {
                    X->CreateFieldChild(Name, Child);
                    X->DeleteFieldChild(Name, Child);
                } else {
                    X->CreateFieldChild(Name, "ui/textEdit/border/edge");
                }
            }
        }
    }

    // What the last field set reads now (a later name may have reached the
    // same element) must read the same after the save.
    const std::u16string Before = LastName.empty() ? u"" : Lib.GetXFAFormFieldValue(LastName);
    const std::string Saved = Lib.SaveToString();
    if (Saved.empty()) return;
    TVelmoPDFImpl Again;
    if (Again.LoadFromString(Saved, u"") != 1) std::abort();
    if (!LastName.empty() && Again.GetXFAFormFieldValue(LastName) != Before) std::abort();

    // Packets read, replaced and the whole XFA replaced.
    const std::u16string Template = Again.GetXFAFormFieldValue(u"getxfa:template");
    Again.SetXFAFormFieldValue(u"setxfa:datasets", Template);
    Again.GetXFAFormFieldValue(u"getxfa:datasets");
    for (const std::string& Name : Names) Again.GetXFAFormFieldValue(UTF8ToWide(Name));
    const std::string All = Again.GetXFAToString(0);
    Again.SetXFAFromString(All, 0);
    Again.GetXFAFormFieldNames(u"\r\n");
    if (Again.SaveToString().empty()) std::abort();
    Again.RemoveXFAEntries(0);
    Again.SaveToString();
}

}  // namespace

VPL_FUZZ_TARGET(xfa, XFAOperations);

}  // namespace velmo::fuzz
