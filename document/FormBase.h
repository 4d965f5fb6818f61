// The interactive form of a document as the document and its font and page
// operations see it. The forms library derives the real form from this base
// and installs its factory here; the base itself binds to the form
// dictionary and does the dictionary work every form shares, so a document
// without the forms library still finds, creates and extends its form.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Objects.h"

namespace velmo {

class TPDFFontBase;
class TPDFFormBase;

// A standard font (0 … 13) made for the form: the reference of its font
// dictionary.
using TPDFStandardFontEvent = std::function<TPDFIndRef*(int32_t StandardFontID)>;

// The kinds of form field; ftParent is a field that only groups others.
enum class TPDFFieldType : uint8_t {
    ftUnknown,
    ftText,
    ftPushButton,
    ftCheckbox,
    ftRadioButton,
    ftChoice,
    ftSignature,
    ftParent
};
// The mark of a check box or radio button, by its caption character.
enum class TPDFFormFieldCheckStyle : uint8_t {
    csCross,
    csCheck,
    csCircle,
    csXPCheck,
    csXPRadio,
    csDiamond,
    csSquare,
    csStar,
    csNone
};
// Where the mark sits across the width of its box.
enum class TPDFFormFieldCheckPosition : uint8_t { cpLeft, cpCenter, cpRight };
// What GetBorderProperty reads of a field's border.
enum class TPDFBorderProperty : uint8_t { bpWidth, bpDashOn, bpDashOff };

// One field of an interactive form as the document and the library interface
// see it. The forms library derives the real field from it; this base holds
// the references a field wraps and answers every operation with nothing (no
// value, no kids, setters that write nothing). Indexes are 0-based unless
// said otherwise.
class TPDFFieldBase : public TObject {
public:
    TPDFFieldBase() = default;
    ~TPDFFieldBase() override = default;
    TPDFFieldBase(const TPDFFieldBase&) = delete;
    TPDFFieldBase& operator=(const TPDFFieldBase&) = delete;

    // The field dictionary and its reference, and the widget annotation (the
    // field dictionary itself when the two are merged); nil before a load.
    TPDFDictionary* SourceDict() const { return FSourceDict; }
    TPDFIndRef* FieldRef() const { return FFieldRef; }
    TPDFDictionary* AnnotDict() const { return FAnnotDict; }
    TPDFIndRef* AnnotRef() const { return FAnnotRef; }
    // Bounds in points from /Rect as loaded or last set.
    double Left() const { return FLeft; }
    double Top() const { return FTop; }
    double Width() const { return FWidth; }
    double Height() const { return FHeight; }
    // The field's own name (/T) as loaded or last set.
    const std::u16string& ChildTitle() const { return FTitle; }
    // A temporary child made by MakeTempChild: its maker frees it.
    bool TempField() const { return FTemp; }
    void SetTempField(bool Value) { FTemp = Value; }

    TPDFFormBase* Form = nullptr;     // the owning form
    TPDFFieldBase* Parent = nullptr;  // nil for a top-level field
    bool HasKids = false;

    // ---- Actions ----
    // ActionType "U" is the field's own activation action (/A), anything
    // else a trigger under /AA.
    virtual void AddJavaScriptAction(std::string_view ActionType, std::u16string_view JavaScript,
                                     bool AsString, bool Compress) {}
    virtual std::u16string GetJavaScriptAction(std::string_view ActionType) { return {}; }
    virtual void AddWebLinkAction(std::string_view ActionType, std::string_view Link) {}
    virtual std::string GetWebLinkAction(std::string_view ActionType) { return {}; }
    // Flags -1 writes no /Flags.
    virtual void AddSubmitAction(std::string_view ActionType, std::string_view Link,
                                 int32_t Flags) {}
    virtual std::u16string GetSubmitActionString(std::u16string_view ActionType) { return {}; }
    virtual void AddResetAction(std::string_view ActionType) {}
    virtual TPDFDictionary* GetAction(std::string_view TriggerEvent) { return nullptr; }
    // A widget kid with the on state StrValue and Off; the new kid's number.
    virtual int32_t AddRadioButtonChild(std::u16string_view StrValue) { return 0; }

    // ---- Annotation flags (/F) ----
    virtual int32_t GetAnnotFlags() { return 0; }
    virtual void SetAnnotFlags(int32_t Value) {}
    virtual bool GetVisible() { return true; }
    virtual bool GetPrintable() { return false; }
    virtual void SetVisible(bool Value) {}
    virtual void SetPrintable(bool Value) {}

    // ---- Type and field flags (/Ff) ----
    virtual TPDFFieldType GetFieldType() { return TPDFFieldType::ftUnknown; }
    virtual int32_t GetFlags() { return 0; }
    virtual void SetFlags(int32_t Value) {}
    virtual bool GetReadOnly() { return false; }
    virtual bool GetRequired() { return false; }
    virtual bool GetNoExport() { return false; }
    virtual void SetReadOnly(bool Value) {}
    virtual void SetRequired(bool Value) {}
    virtual void SetNoExport(bool Value) {}
    // Bit (1-based) of the field's own /Ff.
    virtual bool GetFieldFlags(int32_t Bit) { return false; }
    virtual void SetTextFlags(bool MultiLine, bool Password, bool FileSelect, bool DoNotSpellCheck,
                              bool DoNotScroll, bool Comb) {}
    virtual bool GetComb() { return false; }
    virtual void SetComb(bool Value) {}

    // ---- Text style (/DA) ----
    virtual std::string GetFontName() { return {}; }
    virtual double GetFontSize() { return 0; }
    // FontIndex is 1-based into the form's /DR /Font.
    virtual void SetFontIndex(int32_t FontIndex) {}
    virtual void SetFontSize(double Size) {}
    virtual void SetStandardFont(int32_t StandardFontID) {}
    virtual double GetFontColor(int32_t Component) { return 0; }
    virtual void SetFontColor(double Red, double Green, double Blue) {}
    virtual void SetFontColorCMYK(double C, double M, double Y, double K) {}
    virtual void SetFontColorSeparation(std::string_view CSName, double Tint) {}
    // "DeviceRGB", "DeviceCMYK", "DeviceGray" or "Separation: /<name>" by the
    // colour operator of /DA; empty when it has none.
    virtual std::string GetFontColorSpace() { return {}; }
    // /DA becomes the Dingbats font at automatic size in black.
    virtual void SetDingbatsFont() {}
    virtual int32_t GetMaxLen() { return 0; }
    virtual void SetMaxLen(int32_t Value) {}
    virtual int32_t GetAlignment() { return 0; }
    virtual void SetAlignment(int32_t Value) {}

    // ---- Page ----
    // 1-based; -1 when unknown.
    virtual int32_t GetPage() { return -1; }
    virtual void SetPage(int32_t PageNum) {}
    virtual TPDFIndRef* GetPageRef() { return nullptr; }
    virtual void SetPageRef(int32_t PageNumber, TPDFIndRef* Ref) {}

    // ---- Names and values ----
    // The full name: the parent's full name, ".", then the field's own name.
    virtual std::u16string GetTitle() { return {}; }
    virtual void SetTitle(std::u16string_view NewTitle) {}
    virtual std::u16string GetValue() { return {}; }
    virtual void SetValue(std::u16string_view Value) {}
    virtual std::u16string GetDefaultValue() { return {}; }
    virtual void SetDefaultValue(std::u16string_view Value) {}
    virtual std::u16string GetDescription() { return {}; }
    virtual void SetDescription(std::u16string_view Value) {}
    virtual std::u16string GetRichTextValue(std::u16string_view Key) { return {}; }
    virtual int32_t SetRichTextValue(std::u16string_view Key, std::u16string_view NewValue) {
        return 0;
    }

    // ---- Field tree ----
    virtual int32_t KidCount() { return 0; }
    // A field object for /Kids entry KidIndex (1-based), owned by the caller;
    // nil when there is none.
    virtual std::unique_ptr<TPDFFieldBase> MakeTempChild(int32_t KidIndex) { return nullptr; }
    bool HasParent() const { return Parent != nullptr; }
    virtual void DeleteFromParent() {}
    virtual void AddChild(TPDFFieldBase* ChildField) {}

    // ---- Colours, border and widget properties (/MK, /BS) ----
    virtual void SetBackgroundColor(double Red, double Green, double Blue) {}
    virtual void SetBackgroundColorCMYK(double C, double M, double Y, double K) {}
    virtual void SetBackgroundColorGray(double Gray) {}
    virtual void SetBackgroundColorSeparation(std::string_view CSName, double Tint) {}
    virtual void RemoveBackgroundColor() {}
    virtual double GetBackgroundColor(int32_t Component) { return 0; }
    virtual int32_t GetBackgroundColorType() { return 0; }
    virtual void SetBorderColor(double Red, double Green, double Blue) {}
    virtual void SetBorderColorCMYK(double C, double M, double Y, double K) {}
    virtual void SetBorderColorGray(double Gray) {}
    virtual void SetBorderColorSeparation(std::string_view CSName, double Tint) {}
    virtual void RemoveBorderColor() {}
    virtual double GetBorderColor(int32_t Component) { return 0; }
    virtual int32_t GetBorderColorType() { return 0; }
    virtual void SetBorderStyle(double Width, std::string_view Style, double DashOn,
                                double DashOff) {}
    virtual std::string GetBorderStyle() { return {}; }
    virtual double GetBorderProperty(TPDFBorderProperty BP) { return 0; }
    // /Rect [Left, Top - Height, Left + Width, Top], in points.
    virtual void SetBounds(double ALeft, double ATop, double AWidth, double AHeight) {}
    virtual void SetCaption(std::u16string_view NewCaption) {}
    virtual std::u16string GetCaption() { return {}; }
    // StringType 1 /CA, 2 /RC, 3 /AC of /MK.
    virtual std::u16string GetCaptionEx(int32_t StringType) { return {}; }
    virtual void SetIcon(std::string_view Key, TPDFIndRef* Ref) {}
    virtual void SetIconStyle(int32_t Placement, std::string_view Scale, std::string_view ScaleType,
                              double HShift, double VShift) {}
    virtual void SetHighlightMode(std::string_view Mode) {}
    virtual void SetRotation(int32_t Angle) {}
    virtual int32_t GetRotation() { return 0; }
    virtual void SetOptional(TPDFIndRef* OCGRef) {}
    virtual void SetCheckStyle(TPDFFormFieldCheckStyle Style, TPDFFormFieldCheckPosition Position) {
    }
    virtual TPDFFormFieldCheckStyle GetCheckStyle() { return TPDFFormFieldCheckStyle::csNone; }
    virtual void SetSignatureImage(TPDFIndRef* ImageRef, int32_t Options) {}

    // ---- Options and states ----
    virtual int32_t SubCount() { return 0; }
    virtual std::string GetSubName(int32_t SubIndex) { return {}; }
    virtual std::string GetDisplayName(int32_t SubIndex) { return {}; }
    virtual int32_t SetSubName(int32_t SubIndex, std::u16string_view Value,
                               std::u16string_view DisplayValue) {
        return 0;
    }
    virtual int32_t DeleteSubName(std::u16string_view Name) { return 0; }
    virtual int32_t AddOpt(std::u16string_view StrValue) { return 0; }
    virtual int32_t AddChoiceOpt(std::u16string_view StrValue, std::u16string_view DisplayValue) {
        return 0;
    }

    // ---- Appearance streams ----
    virtual void UpdateAppearanceStream(bool OnlyIfNecessary) {}
    // /AP := AppRef, replacing the field's appearance dictionary.
    virtual void SetAppearance(TPDFIndRef* AppRef) {}
    virtual void RemoveAppearanceStream() {}
    virtual TPDFIndRef* GetNormalAPDictRef(bool Update) { return nullptr; }
    virtual TPDFIndRef* GetSelectedAPDictRef() { return nullptr; }

protected:
    TPDFDictionary* FSourceDict = nullptr;
    TPDFIndRef* FFieldRef = nullptr;
    TPDFDictionary* FAnnotDict = nullptr;
    TPDFIndRef* FAnnotRef = nullptr;
    double FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    std::u16string FTitle;
    bool FTemp = false;
};

class TPDFFormBase : public TObject {
public:
    TPDFFormBase() = default;
    ~TPDFFormBase() override = default;
    TPDFFormBase(const TPDFFormBase&) = delete;
    TPDFFormBase& operator=(const TPDFFormBase&) = delete;

    // Set by the document: new indirect objects are registered through
    // OnNewIndObj, standard fonts asked for through OnStandardFont.
    TNewIndObjEvent OnNewIndObj;
    TPDFStandardFontEvent OnStandardFont;
    // Resolves references when assigned (before Load); else they resolve
    // through the structure.
    TPDFFindObjectEvent OnFindObject;

    // Binds the form to its dictionary (nil: to none) and takes /Fields,
    // /CO and /DR (references followed), adding an empty array, array and
    // dictionary where an entry is missing or null.
    virtual void Load(TPDFDictionary* AFormDict);

    // The form dictionary's /Fields, /CO and /DR as loaded; after Load each
    // is nil only when its entry holds an object of another kind.
    TPDFArray* FieldsArray() const { return FFields; }
    TPDFArray* COArray() const { return FCO; }
    TPDFDictionary* DRDict() const { return FDR; }
    TPDFDictionary* FormDict() const { return FFormDict; }

    // The object Ref names, through OnFindObject when it is assigned.
    TPDFObject* FindObject(TPDFIndRef* Ref) const;
    // Makes Obj an indirect object of the document through the structure's
    // event; a new reference to it, nil when there is no event.
    TPDFIndRef* NewIndObj(TPDFObject* Obj);

    // ---- Fields (the real form keeps the list; this base has none) ----
    virtual int32_t GetCount() { return 0; }
    virtual TPDFFieldBase* GetField(int32_t Index) { return nullptr; }
    // The first field of the list whose dictionary is Ref (same object and
    // generation numbers), and its index; nil and -1 when none.
    virtual TPDFFieldBase* FindFormField(TPDFIndRef* Ref) { return nullptr; }
    virtual int32_t GetFormFieldIndex(TPDFIndRef* Ref) { return -1; }
    virtual std::u16string GetFormFieldByTitle(std::u16string_view Title) { return {}; }
    virtual bool SetFormFieldByTitle(std::u16string_view Title, std::u16string_view NewValue) {
        return false;
    }
    // Turns the empty dictionary IndRef into a field of that type.
    virtual TPDFFieldBase* NewField(std::u16string_view Title, TPDFFieldType FieldType,
                                    TPDFIndRef* IndRef) {
        return nullptr;
    }
    virtual bool AttachField(TPDFIndRef* FieldRef) { return false; }
    // Takes the field out of its parent, the list, /Fields and /CO and
    // empties its dictionary; the field object goes to the caller.
    virtual std::unique_ptr<TPDFFieldBase> DeleteField(int32_t FieldIndex) { return nullptr; }
    // Takes the field's reference out of /Fields and /CO only.
    virtual void DetachField(int32_t FieldIndex) {}
    // Keeps a temporary field object (a kid made by MakeTempChild) that
    // another field now names as its parent, until the form is destroyed.
    void KeepField(std::unique_ptr<TPDFFieldBase> Field) {
        if (Field) FKeptFields.push_back(std::move(Field));
    }
    // The kept fields whose parent is F (about to be freed) forget it.
    void ForgetParent(const TPDFFieldBase* F) {
        for (const auto& K : FKeptFields)
            if (K->Parent == F) K->Parent = nullptr;
    }

    // ---- Dictionary work every form shares ----
    // Places Ref at position Order of /CO (an existing entry moves there),
    // making /CO when it is missing; a /CO of another kind is left alone.
    virtual void SetCalcOrder(TPDFIndRef* Ref, int32_t Order);
    // The form's /DR /Font dictionary (references followed); nil when it
    // has none.
    virtual TPDFDictionary* GetFormFontDict();
    // Number of entries of /DR /Font.
    virtual int32_t GetFontCount();
    // The key of the FontIndex-th (1-based) /DR /Font entry; empty outside
    // the range.
    virtual std::string GetFontKey(int32_t FontIndex);
    virtual std::string GetDefaultFontKey();
    // /BaseFont of the Index-th (1-based) /DR /Font entry.
    virtual std::string GetFormFontName(int32_t Index);
    // /BaseFont of the /DR /Font entry ResourceName.
    virtual std::string GetFontName(std::string_view ResourceName);
    // The reference of /DR /Font /ResourceName; for a missing entry named
    // like a standard font, the font OnStandardFont makes; else nil.
    virtual TPDFIndRef* GetFontRef(std::string_view ResourceName);
    // Enters the font's reference under its resource name in /DR /Font
    // (making /DR and /Font where they are missing or of another kind);
    // a form without /DA gets "/<name> 0 Tf 0 0 0 rg". Returns the number
    // of fonts in /Font afterwards (0 without a form dictionary).
    virtual int32_t AddFont(TPDFFontBase* Font);
    // /DR /ColorSpace /CSName := CS.
    virtual void UseSeparationColor(std::string_view CSName, TPDFIndRef* CS);
    // /NeedAppearances as written (a reference is not followed); empty when
    // the entry is absent.
    virtual std::string GetNeedAppearances();
    // Replaces /NeedAppearances by a Boolean AddKey at the end of the form
    // dictionary.
    virtual void NeedAppearances(bool AddKey);

    // ---- XFA data (a form without XFA support has none) ----
    virtual std::string GetXFA(std::string_view Key) { return {}; }
    virtual void SetXFA(std::string_view Key, std::string_view NewXML) {}
    virtual std::string GetCompleteXFA() { return {}; }
    virtual void SetCompleteXFA(TPDFIndRef* XFAStreamRef) {}
    virtual std::string GetXFAFormFieldNames(std::string_view Delimiter) { return {}; }
    virtual std::u16string GetXFAFormFieldValue(std::string_view XFAFieldName) { return {}; }
    virtual bool SetXFAFormFieldValue(std::string_view XFAFieldName, std::u16string_view NewValue) {
        return false;
    }
    virtual bool SetXFAFormFieldAttribute(std::string_view XFAFieldName, std::string_view Attribute,
                                          std::string_view NewValue) {
        return false;
    }
    virtual bool SetXFAFormFieldBorderWidth(std::string_view XFAFieldName, double Width) {
        return false;
    }
    virtual bool SetXFAFormFieldBorderColor(std::string_view XFAFieldName, double Red, double Green,
                                            double Blue) {
        return false;
    }
    virtual bool SetXFAFormFieldBorderPresence(std::string_view XFAFieldName,
                                               std::string_view NewValue) {
        return false;
    }
    virtual int32_t RemoveXFAEntries(int32_t Options) { return 0; }
    // Writes changed XFA data back into the form before a save.
    virtual void UpdateXFA() {}

protected:
    // The value of Key in Dict (nil allowed), one reference followed through
    // FindObject.
    TPDFObject* Entry(TPDFDictionary* Dict, std::string_view Key) const;
    // The subdictionary Key of /DR, /DR and the subdictionary made where
    // they are missing or of another kind; needs a form dictionary.
    TPDFDictionary* ResourceSubDict(std::string_view Key);

    TPDFStructure* FStructure = nullptr;
    TPDFDictionary* FFormDict = nullptr;
    TPDFArray* FFields = nullptr;
    TPDFArray* FCO = nullptr;
    TPDFDictionary* FDR = nullptr;
    std::vector<std::unique_ptr<TPDFFieldBase>> FKeptFields;
};

// The forms library's form maker, lent through the engine services; without
// it the document makes forms of the base class.
using TPDFFormFactory = std::function<std::unique_ptr<TPDFFormBase>()>;

}  // namespace velmo
