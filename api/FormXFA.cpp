// The XFA data of the selected document's form: packets, field values and
// field properties, through the form the document owns. Names, delimiters
// and packet texts cross as UTF-8, so that fields named in any script are
// found and packets keep every character.
#include <exception>
#include <string>
#include <string_view>

#include "api/VelmoPDFImpl.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "document/FormBase.h"

namespace velmo {

namespace {

constexpr std::u16string_view kGetPacket = u"getxfa:";
constexpr std::u16string_view kSetPacket = u"setxfa:";

// The selected document's form; nil when it has none.
TPDFFormBase* FormOf(TPDFDocument* Doc) {
    if (!Doc || !Doc->HasFormData()) return nullptr;
    return Doc->AcroForm();
}

// Runs Call on the form; Empty without a form or when the call fails.
template <typename TResult, typename TCall>
TResult WithForm(TPDFDocument* Doc, TResult Empty, TCall&& Call) {
    try {
        if (TPDFFormBase* Form = FormOf(Doc)) return Call(*Form);
    } catch (const std::exception&) {
    }
    return Empty;
}

// The document's XFA field names, listed once.
const std::vector<std::string>& FieldNames(TPDFDocument* Doc) {
    std::vector<std::string>& Names = Doc->XFAFormFields;
    if (!Names.empty()) return Names;
    if (TPDFFormBase* Form = FormOf(Doc)) {
        const std::string All = Form->GetXFAFormFieldNames("\r\n");
        size_t At = 0;
        while (At < All.size()) {
            size_t End = All.find("\r\n", At);
            if (End == std::string::npos) End = All.size();
            Names.push_back(All.substr(At, End - At));
            At = End + 2;
        }
    }
    return Names;
}

}  // namespace

std::u16string TVelmoPDFImpl::GetXFAFormFieldValue(const std::u16string& XFAFieldName) {
    return WithForm(FSelDoc, std::u16string(), [&](TPDFFormBase& Form) {
        if (XFAFieldName.starts_with(kGetPacket))
            return UTF8ToWide(Form.GetXFA(WideToUTF8(XFAFieldName.substr(kGetPacket.size()))));
        return Form.GetXFAFormFieldValue(WideToUTF8(XFAFieldName));
    });
}

int32_t TVelmoPDFImpl::SetXFAFormFieldValue(const std::u16string& XFAFieldName,
                                        const std::u16string& NewValue) {
    return WithForm(FSelDoc, 0, [&](TPDFFormBase& Form) {
        if (XFAFieldName.starts_with(kSetPacket)) {
            Form.SetXFA(WideToUTF8(XFAFieldName.substr(kSetPacket.size())), WideToUTF8(NewValue));
            return 1;
        }
        return Form.SetXFAFormFieldValue(WideToUTF8(XFAFieldName), NewValue) ? 1 : 0;
    });
}

int32_t TVelmoPDFImpl::SetXFAFormFieldBorderWidth(const std::u16string& XFAFieldName,
                                              double BorderWidth) {
    return WithForm(FSelDoc, 0, [&](TPDFFormBase& Form) {
        return Form.SetXFAFormFieldBorderWidth(WideToUTF8(XFAFieldName), UnitsToPoints(BorderWidth))
                   ? 1
                   : 0;
    });
}

int32_t TVelmoPDFImpl::SetXFAFormFieldAccess(const std::u16string& XFAFieldName, int32_t NewAccess) {
    static constexpr const char* kAccess[] = {"nonInteractive", "open", "protected", "readOnly"};
    if (NewAccess < 1 || NewAccess > 4) return 0;
    return WithForm(FSelDoc, 0, [&](TPDFFormBase& Form) {
        return Form.SetXFAFormFieldAttribute(WideToUTF8(XFAFieldName), "access",
                                             kAccess[NewAccess - 1])
                   ? 1
                   : 0;
    });
}

int32_t TVelmoPDFImpl::SetXFAFormFieldBorderColor(const std::u16string& XFAFieldName, double Red,
                                              double Green, double Blue) {
    return WithForm(FSelDoc, 0, [&](TPDFFormBase& Form) {
        return Form.SetXFAFormFieldBorderColor(WideToUTF8(XFAFieldName), Red, Green, Blue) ? 1 : 0;
    });
}

int32_t TVelmoPDFImpl::SetXFAFormFieldBorderPresence(const std::u16string& XFAFieldName,
                                                 int32_t NewPresence) {
    static constexpr const char* kPresence[] = {"visible", "invisible", "hidden"};
    if (NewPresence < 1 || NewPresence > 3) return 0;
    return WithForm(FSelDoc, 0, [&](TPDFFormBase& Form) {
        return Form.SetXFAFormFieldBorderPresence(WideToUTF8(XFAFieldName),
                                                  kPresence[NewPresence - 1])
                   ? 1
                   : 0;
    });
}

std::u16string TVelmoPDFImpl::GetXFAFormFieldNames(const std::u16string& Delimiter) {
    return WithForm(FSelDoc, std::u16string(), [&](TPDFFormBase& Form) {
        return UTF8ToWide(Form.GetXFAFormFieldNames(WideToUTF8(Delimiter)));
    });
}

int32_t TVelmoPDFImpl::GetXFAFormFieldCount() {
    try {
        return FSelDoc ? static_cast<int32_t>(FieldNames(FSelDoc).size()) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::u16string TVelmoPDFImpl::GetXFAFormFieldName(int32_t Index) {
    try {
        if (!FSelDoc) return {};
        const std::vector<std::string>& Names = FieldNames(FSelDoc);
        if (Index < 1 || static_cast<size_t>(Index) > Names.size()) return {};
        return UTF8ToWide(Names[static_cast<size_t>(Index) - 1]);
    } catch (const std::exception&) {
        return {};
    }
}

std::string TVelmoPDFImpl::GetXFAToString(int32_t) {
    return WithForm(FSelDoc, std::string(),
                    [](TPDFFormBase& Form) { return Form.GetCompleteXFA(); });
}

int32_t TVelmoPDFImpl::SetXFAFromString(const std::string& Source, int32_t) {
    return WithForm(FSelDoc, 0, [&](TPDFFormBase& Form) {
        TPDFStructure* S = FSelDoc->Structure();
        TPDFIndRef* Ref = S ? Form.NewIndObj(S->NewStream(Source, true)) : nullptr;
        if (!Ref) return 0;
        Form.SetCompleteXFA(Ref);
        return 1;
    });
}

int32_t TVelmoPDFImpl::RemoveXFAEntries(int32_t Options) {
    return WithForm(FSelDoc, 0, [&](TPDFFormBase& Form) {
        if (TPDFDictionary* Root = FSelDoc->GetRootDict())
            for (std::string_view Key : {"NeedsRendering", "StructTreeRoot", "Extensions"})
                Root->DeleteEntryByKeyName(Key);
        return Form.RemoveXFAEntries(Options);
    });
}

}  // namespace velmo
