// The interactive form of one document: the form dictionary's field
// hierarchy loaded into one flat list of fields (each field before its
// kids), kept in step with /Fields and /CO, with new, attached, detached and
// deleted fields. The dictionary work every form shares (/DR, fonts,
// /NeedAppearances) is the base's. Field indexes are 0-based.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/FormBase.h"
#include "forms/Field.h"
#include "forms/XFA.h"

namespace velmo {

class TPDFForm : public TPDFFormBase {
public:
    TPDFForm();
    ~TPDFForm() override;

    // The dictionary work of the base, then the field list: one walk over
    // /Fields and the /Kids below, each field dictionary taken once, down
    // to kMaxFieldDepth levels. The kids of check boxes and radio buttons
    // are their widgets, not fields.
    void Load(TPDFDictionary* AFormDict) override;

    int32_t GetCount() override { return int32_t(FPDFFields.size()); }
    TPDFFieldBase* GetField(int32_t Index) override { return Field(Index); }
    TPDFField* Field(int32_t Index) const;
    TPDFFieldBase* FindFormField(TPDFIndRef* Ref) override { return FindField(Ref); }
    TPDFField* FindField(TPDFIndRef* Ref);
    int32_t GetFormFieldIndex(TPDFIndRef* Ref) override;
    // The value of the first field whose full name is Title (exactly).
    std::u16string GetFormFieldByTitle(std::u16string_view Title) override;
    // Sets the value of every field whose full name is Title.
    bool SetFormFieldByTitle(std::u16string_view Title, std::u16string_view NewValue) override;

    TPDFFieldBase* NewField(std::u16string_view Title, TPDFFieldType FieldType,
                            TPDFIndRef* IndRef) override;
    bool AttachField(TPDFIndRef* FieldRef) override;
    std::unique_ptr<TPDFFieldBase> DeleteField(int32_t FieldIndex) override;
    void DetachField(int32_t FieldIndex) override;

    // ---- Appearances several widgets name ----
    // How many widget dictionaries of the form name the object Ref names
    // (same numbers) in their appearances: as their /AP, as an /N, /R or /D
    // entry of it, or as a state under one of those. Counted over every
    // field and every check-box and radio-button widget at the first
    // question or the first deletion; a widget that takes an appearance of
    // its own leaves the count (LeaveAppearance). A deleted field stays
    // counted: flattening leaves its appearance drawn on its page, where a
    // later rebuild in place would change it.
    int32_t AppearanceUsers(const TPDFIndRef* Ref);
    void LeaveAppearance(int32_t ObjNum, int32_t GenNum);

    // ---- XFA data (XFA.cpp) ----
    // /XFA (references followed) is one stream.
    bool SingleXFAStream();
    // Empty Key: the single /XFA stream decoded; else the decoded stream of
    // the first /XFA pair named Key. Empty in every other case.
    std::string GetXFA(std::string_view Key) override;
    // Replaces a packet (empty Key: the single stream) by NewXML, and drops
    // the XFA object after writing back what was changed in it, so that the
    // next field operation reads the packets as they now are.
    void SetXFA(std::string_view Key, std::string_view NewXML) override;
    std::string GetCompleteXFA() override;
    void SetCompleteXFA(TPDFIndRef* XFAStreamRef) override;
    std::string GetXFAFormFieldNames(std::string_view Delimiter) override;
    std::u16string GetXFAFormFieldValue(std::string_view XFAFieldName) override;
    bool SetXFAFormFieldValue(std::string_view XFAFieldName, std::u16string_view NewValue) override;
    bool SetXFAFormFieldAttribute(std::string_view XFAFieldName, std::string_view Attribute,
                                  std::string_view NewValue) override;
    // Each False unless the template is valid; True (changing nothing) for a
    // field without a user-interface element.
    bool SetXFAFormFieldBorderWidth(std::string_view XFAFieldName, double Width) override;
    bool SetXFAFormFieldBorderColor(std::string_view XFAFieldName, double Red, double Green,
                                    double Blue) override;
    bool SetXFAFormFieldBorderPresence(std::string_view XFAFieldName,
                                       std::string_view NewValue) override;
    int32_t RemoveXFAEntries(int32_t Options) override;
    // Writes the XFA object's texts into /XFA; nothing without an XFA object
    // or without an /XFA entry.
    void UpdateXFA() override;
    // Makes the XFA object from /XFA when there is none.
    void CreateXFA();
    TPDFXFA* XFA() const { return FXFA.get(); }
    bool ValidDatasetsXML() const { return FValidDatasetsXML; }
    bool ValidTemplateXML() const { return FValidTemplateXML; }

private:
    // Writes the XFA object's texts into /XFA: all of them, or only those
    // changed.
    void FlushXFA(bool OnlyChanged);
    // SetXFA without dropping the XFA object.
    void WriteXFAPacket(std::string_view Key, std::string_view NewXML);
    // The user-interface child ("ui/textEdit", …) of a template field;
    // empty when it has none.
    std::string XFAFieldUI(std::string_view XFAFieldName);

    std::unique_ptr<TPDFXFA> FXFA;
    // Made in the single-stream layout.
    bool FXFASingle = false;
    bool FValidDatasetsXML = false, FValidTemplateXML = false;

    // A field made for Ref with the form's resolver, bound to this form.
    std::unique_ptr<TPDFField> MakeField(TPDFIndRef* Ref);
    TPDFField* Append(std::unique_ptr<TPDFField> Field);
    // Takes the reference out of /Fields and /CO (the first item naming the
    // same object in each).
    void Unlist(TPDFIndRef* Ref);
    void RebuildRefIndex();

    std::vector<std::unique_ptr<TPDFField>> FPDFFields;
    // The first field in list order of each field reference (object and
    // generation number).
    std::unordered_map<uint64_t, TPDFField*> FByRef;
    // Two fields of the list share a reference: removing the first must find
    // the next.
    bool FSharedRefs = false;
    // The list positions kept in the fields are right below this index.
    size_t FIndexesValidBelow = 0;

    // Adds the appearance references of a field's dictionary and, for a
    // check box or radio button, of its widget kids to the count, each
    // dictionary once.
    void CountAppearances(TPDFField* F, std::unordered_set<const TPDFDictionary*>& Seen);
    void CountWidgetAppearances(TPDFDictionary* Widget);
    // Counts every field's appearances, the first time only.
    void CountAllAppearances();
    std::unordered_map<uint64_t, int32_t> FAppearanceUsers;
    bool FAppearanceUsersCounted = false;
};

}  // namespace velmo
