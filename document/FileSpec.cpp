#include "document/FileSpec.h"

#include "core/Structure.h"
#include "core/TextStrings.h"

namespace velmo {

TVPLFileSpec::TVPLFileSpec(TPDFObject* Source) {
    if (ObjAs<TPDFDictionary>(Source) != nullptr || ObjAs<TPDFString>(Source) != nullptr)
        FSource = Source;
}

std::string TVPLFileSpec::GetFileSystem() const {
    auto* D = ObjAs<TPDFDictionary>(FSource);
    if (D == nullptr) return {};
    auto* N = ObjAs<TPDFName>(D->FindValueByKeyName("FS", true));
    return N ? N->Name() : std::string();
}

void TVPLFileSpec::SetFileSystem(std::string_view NewFileSystem) {
    auto* D = ObjAs<TPDFDictionary>(FSource);
    if (D == nullptr) return;
    if (auto* N = ObjAs<TPDFName>(D->FindValueByKeyName("FS", true))) {
        N->SetTo(NewFileSystem);
        D->SetChanged(true);
    } else if (D->Owner() != nullptr) {
        D->Add("FS", D->Owner()->NewName(NewFileSystem));
    }
}

std::u16string TVPLFileSpec::GetURL() const {
    if (auto* S = ObjAs<TPDFString>(FSource)) return S->AsTextString();
    auto* D = ObjAs<TPDFDictionary>(FSource);
    if (D == nullptr) return {};
    auto* F = ObjAs<TPDFString>(D->FindValueByKeyName("F", true));
    return F ? F->AsTextString() : std::u16string();
}

void TVPLFileSpec::SetURL(std::u16string_view NewURL) {
    const std::string Bytes = WideStringToPDFDocEncoding(NewURL);
    if (auto* S = ObjAs<TPDFString>(FSource)) {
        S->SetTo(Bytes);
        return;
    }
    auto* D = ObjAs<TPDFDictionary>(FSource);
    if (D == nullptr) return;
    if (GetFileSystem() != "URL") SetFileSystem("URL");
    D->DeleteEntryByKeyName("UF");
    if (auto* F = ObjAs<TPDFString>(D->FindValueByKeyName("F", true))) {
        F->SetTo(Bytes);
        D->SetChanged(true);
    } else if (D->Owner() != nullptr) {
        D->Add("F", D->Owner()->NewString(Bytes, smLiteral));
    }
}

}  // namespace velmo
