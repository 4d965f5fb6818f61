// One field of an interactive form. The object keeps no copy of the field's
// data: it wraps the field dictionary in the document's object store and
// reads and writes every property there, caching only the bounds, the
// partial name, the page number and the field type. Keys marked inherited
// are looked up in the field's own dictionary and then up its /Parent chain.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/TextStrings.h"
#include "document/FormBase.h"

namespace velmo {

class TPDFForm;
class TPDFPainter;
class TPDFStream;

// Deepest field tree that is loaded, and longest /Parent chain followed for
// inherited keys: deeper levels are left out.
inline constexpr int32_t kMaxFieldDepth = 100;

// Both references name the same object and generation.
inline bool SameObjectRef(const TPDFIndRef* A, const TPDFIndRef* B) {
    return A && B && A->ObjNum == B->ObjNum && A->GenNum == B->GenNum;
}

// A text string of a field (name, value, option): UTF-16 with its mark,
// UTF-8 with its mark, else PDFDocEncoding.
inline std::u16string FieldTextString(const TPDFString* S) {
    return PDFTextStringToWideString(S->AsString());
}

class TPDFField : public TPDFFieldBase {
public:
    TPDFField() = default;

    TPDFFindObjectEvent OnFindObject;
    // Line width used while appearances are drawn.
    double LW = 0;

    // Binds the object to the field dictionary SourceRef names; nil or a
    // reference to anything else leaves it unbound.
    void Load(TPDFIndRef* SourceRef);
    bool MergedAnnot() const { return FMergedAnnot; }
    TPDFStructure* Structure() const { return FStructure; }

    // ---- Type and flags ----
    TPDFFieldType GetFieldType() override;
    int32_t GetFlags() override;
    void SetFlags(int32_t Value) override;
    bool GetFieldFlags(int32_t Bit) override;
    bool GetReadOnly() override { return InheritedBit(1); }
    bool GetRequired() override { return InheritedBit(2); }
    bool GetNoExport() override { return InheritedBit(3); }
    void SetReadOnly(bool Value) override { SetOwnBit(1, Value); }
    void SetRequired(bool Value) override { SetOwnBit(2, Value); }
    void SetNoExport(bool Value) override { SetOwnBit(3, Value); }
    bool GetComb() override { return InheritedBit(25); }
    void SetComb(bool Value) override;
    void SetTextFlags(bool MultiLine, bool Password, bool FileSelect, bool DoNotSpellCheck,
                      bool DoNotScroll, bool Comb) override;
    // True when Bit (1-based) means something for a field of this type and
    // is set in the inherited /Ff.
    bool FlagIsSet(int32_t Bit);

    int32_t GetAnnotFlags() override;
    void SetAnnotFlags(int32_t Value) override;
    bool GetVisible() override;
    bool GetPrintable() override;
    void SetVisible(bool Value) override { SetViewFlags(Value, GetPrintable()); }
    void SetPrintable(bool Value) override { SetViewFlags(GetVisible(), Value); }

    int32_t GetAlignment() override;
    void SetAlignment(int32_t Value) override;

    // ---- Page ----
    int32_t GetPage() override;
    void SetPage(int32_t PageNum) override { FPage = PageNum; }
    TPDFIndRef* GetPageRef() override;
    void SetPageRef(int32_t PageNumber, TPDFIndRef* Ref) override;

    // ---- Names ----
    std::u16string GetTitle() override;
    void SetTitle(std::u16string_view NewTitle) override;
    std::u16string GetDescription() override;
    void SetDescription(std::u16string_view Value) override;
    // The form names a field it makes.
    void SetChildTitle(std::u16string_view Value) { FTitle = Value; }

    // ---- Values (FieldValues.cpp) ----
    std::u16string GetValue() override;
    void SetValue(std::u16string_view Value) override;
    std::u16string GetDefaultValue() override;
    void SetDefaultValue(std::u16string_view Value) override;
    int32_t GetMaxLen() override;
    void SetMaxLen(int32_t Value) override;
    // Key is "RV" or "DS".
    std::u16string GetRichTextValue(std::u16string_view Key) override;
    int32_t SetRichTextValue(std::u16string_view Key, std::u16string_view NewValue) override;

    // ---- Options and states (FieldValues.cpp) ----
    // Sub names: the appearance states of a button ("Off" first) or the
    // export texts of a choice field's options; display names: the option
    // texts shown. Both UTF-8, 0-based.
    int32_t SubCount() override;
    std::string GetSubName(int32_t SubIndex) override;
    std::string GetDisplayName(int32_t SubIndex) override;
    // The kid whose appearance has the state SubIndex; -1 for the field's
    // own states and Off, 0 outside the list.
    int32_t GetSubKidIndex(int32_t SubIndex);
    int32_t SetSubName(int32_t SubIndex, std::u16string_view Value,
                       std::u16string_view DisplayValue) override;
    int32_t DeleteSubName(std::u16string_view Name) override;
    int32_t AddOpt(std::u16string_view StrValue) override;
    int32_t AddChoiceOpt(std::u16string_view StrValue, std::u16string_view DisplayValue) override;

    // ---- Text style: /DA (FieldStyle.cpp) ----
    // The font resource name of /DA mapped to the /BaseFont of the form's
    // font of that name; empty without one.
    std::string GetFontName() override;
    double GetFontSize() override;
    void SetFontSize(double Size) override;
    void SetFontIndex(int32_t FontIndex) override;
    // 0 … 13; any other number means Helvetica ("Helv").
    void SetStandardFont(int32_t StandardFontID) override;
    void SetDingbatsFont() override;
    double GetFontColor(int32_t Component) override;
    std::string GetFontColorSpace() override;
    void SetFontColor(double Red, double Green, double Blue) override;
    void SetFontColorCMYK(double C, double M, double Y, double K) override;
    void SetFontColorSeparation(std::string_view CSName, double Tint) override;

    // ---- Widget properties: /MK, /BS, /H, /OC, /AP (FieldStyle.cpp) ----
    void SetBackgroundColor(double Red, double Green, double Blue) override;
    void SetBackgroundColorCMYK(double C, double M, double Y, double K) override;
    void SetBackgroundColorGray(double Gray) override;
    void SetBackgroundColorSeparation(std::string_view CSName, double Tint) override;
    void RemoveBackgroundColor() override;
    double GetBackgroundColor(int32_t Component) override;
    int32_t GetBackgroundColorType() override;
    void SetBorderColor(double Red, double Green, double Blue) override;
    void SetBorderColorCMYK(double C, double M, double Y, double K) override;
    void SetBorderColorGray(double Gray) override;
    void SetBorderColorSeparation(std::string_view CSName, double Tint) override;
    void RemoveBorderColor() override;
    double GetBorderColor(int32_t Component) override;
    int32_t GetBorderColorType() override;
    void SetBorderStyle(double Width, std::string_view Style, double DashOn,
                        double DashOff) override;
    std::string GetBorderStyle() override;
    double GetBorderProperty(TPDFBorderProperty BP) override;
    void SetCaption(std::u16string_view NewCaption) override;
    std::u16string GetCaption() override;
    std::u16string GetCaptionEx(int32_t StringType) override;
    void SetIcon(std::string_view Key, TPDFIndRef* Ref) override;
    void SetIconStyle(int32_t Placement, std::string_view Scale, std::string_view ScaleType,
                      double HShift, double VShift) override;
    void SetHighlightMode(std::string_view Mode) override;
    void SetRotation(int32_t Angle) override;
    int32_t GetRotation() override;
    void SetOptional(TPDFIndRef* OCGRef) override;
    void SetAppearance(TPDFIndRef* AppRef) override;
    void RemoveAppearanceStream() override;

    // ---- Actions (FieldStyle.cpp) ----
    void AddJavaScriptAction(std::string_view ActionType, std::u16string_view JavaScript,
                             bool AsString, bool Compress) override;
    std::u16string GetJavaScriptAction(std::string_view ActionType) override;
    void AddWebLinkAction(std::string_view ActionType, std::string_view Link) override;
    std::string GetWebLinkAction(std::string_view ActionType) override;
    void AddSubmitAction(std::string_view ActionType, std::string_view Link,
                         int32_t Flags) override;
    std::u16string GetSubmitActionString(std::u16string_view ActionType) override;
    void AddResetAction(std::string_view ActionType) override;
    TPDFDictionary* GetAction(std::string_view TriggerEvent) override;

    // ---- Bounds ----
    void SetBounds(double ALeft, double ATop, double AWidth, double AHeight) override;

    // ---- Field tree ----
    int32_t KidCount() override;
    std::unique_ptr<TPDFFieldBase> MakeTempChild(int32_t KidIndex) override;
    void AddChild(TPDFFieldBase* ChildField) override;
    // Removes KidRef from /Kids; a field left without kids leaves its own
    // parent in turn.
    void DeleteKid(TPDFIndRef* KidRef);
    void DeleteFromParent() override;
    // Drops /Parent from the field's own dictionary.
    bool DeleteParentKey();

    // ---- Appearance streams (FieldAppearance.cpp) ----
    // Rebuilds the normal appearance from the value, /DA, /MK, /BS, /Q and
    // the flags; a button with appearance states gets its states redrawn.
    // An existing stream is always rebuilt, whatever OnlyIfNecessary says.
    void UpdateAppearanceStream(bool OnlyIfNecessary) override;
    // The reference under /AP /N of a text, push-button, choice or signature
    // field (the first three rebuilt first when Update); nil otherwise.
    TPDFIndRef* GetNormalAPDictRef(bool Update) override;

    // ---- Check boxes and radio buttons (CheckAppearance.cpp) ----
    // Makes sure /AP /N holds an on state and Off as streams and draws both
    // in Style; /MK /CA gets the style's caption character.
    void SetCheckStyle(TPDFFormFieldCheckStyle Style, TPDFFormFieldCheckPosition Position) override;
    // The style by /MK /CA, of the first kid when the field has none.
    TPDFFormFieldCheckStyle GetCheckStyle() override;
    // A new widget kid with the states StrValue and Off; the number of kids
    // afterwards (0 when /Kids cannot be made an array).
    int32_t AddRadioButtonChild(std::u16string_view StrValue) override;
    // The stream of the state /AS names, after the states are redrawn; nil
    // for other kinds of field or when there is none.
    TPDFIndRef* GetSelectedAPDictRef() override;

    // ---- Signature fields (SignatureField.cpp) ----
    // The signature dictionary under the own /V; a placeholder with fixed
    // width /Contents and /ByteRange is made when there is none (nil for a
    // field that is not bound to a form).
    TPDFDictionary* GetSigValue();
    // SigKey of the signature dictionary := a literal string; "ExtraCert"
    // turns a single /Cert string into an array of it and SigValue.
    void SetSigKeyValue(std::string_view SigKey, std::string_view SigValue);
    // The widget's normal appearance becomes ImageRef scaled to the box.
    void SetSignatureImage(TPDFIndRef* ImageRef, int32_t Options) override;

    // The value of Key in the field's own dictionary, else in the nearest
    // dictionary up the /Parent chain that has it (references followed);
    // nil when none has it. Every dictionary of the chain is read once.
    TPDFObject* GetInheritableValue(std::string_view Key);
    // The object Ref names, through OnFindObject when it is assigned.
    TPDFObject* FindObject(TPDFIndRef* Ref) const;

protected:
    // After a change of value or look: asks for appearances when the form
    // says nothing about them, and rebuilds this field's appearance at once
    // when the form says a viewer will not.
    void AppearanceChanged();

    // ---- Style helpers shared with the appearance builders ----
    // The /DA bytes in force: the field's own or inherited /DA, else the
    // form's; empty unless that is a string.
    std::string GetDA();
    // The font resource name of the first "Tf" of /DA (without "/").
    std::string GetFontKeyFromDA();
    // The form's font of that name (a standard font made through the form
    // when /DR lacks it); nil when none.
    TPDFIndRef* GetFontRefFromDA();
    // A font size as /DA operand text, at the structure's output precision.
    std::string FormatSizeOperand(double Size) const;
    // A colour component with 3 decimals, followed by a blank.
    static std::string FormatColorOperand(double Value);
    // DA without its colour operator and operands.
    static std::string RemoveColorFromDA(std::string_view DA);
    // The last blank-separated token of S, removed from S; empty when none.
    static std::string PopLastToken(std::string& S);
    // /MK Key := Value, making /MK (an indirect dictionary) when the field
    // has none.
    void SetMKValue(std::string_view Key, TPDFObject* Value);
    // The field's own /MK, references followed; nil unless a dictionary.
    TPDFDictionary* GetMK();

private:
    TPDFObject* Own(std::string_view Key) const;
    bool InheritedBit(int32_t Bit);
    void SetOwnBit(int32_t Bit, bool Value);
    void SetFieldFlag(int32_t Bit, bool Value);
    void SetViewFlags(bool Visible, bool Printable);
    TPDFFieldType ComputeType();
    std::u16string ValueObjectToText(TPDFObject* Value);
    void SetValueByKey(std::u16string_view Value, std::string_view Key);
    void SetKidStates(const std::string& State);
    void LoadSubNames();
    void LoadDisplayNames();
    void AddAppearanceStates(TPDFDictionary* AP, int32_t KidIndex);
    int32_t FindSubName(std::string_view Name) const;
    // Style internals (FieldStyle.cpp).
    TPDFString* FindDAString();
    void SetOwnDA(const std::string& DA);
    // Replaces the font of the first "Tf" of /DA by Key, or makes /DA.
    void SetDAFontKey(const std::string& Key);
    // /DA without its colour, then Color.
    void ApplyFontColor(const std::string& Color);
    TPDFIndRef* RegisterIndObj(TPDFObject* Obj);
    TPDFIndRef* CopyRef(const TPDFIndRef* Ref);
    void SetColorArray(std::string_view Key, std::initializer_list<double> Values);
    void RemoveMKKey(std::string_view Key);
    double GetMKColor(std::string_view Key, int32_t Component);
    int32_t GetMKColorType(std::string_view Key);
    std::u16string GetMKText(std::string_view Key);
    TPDFDictionary* GetBS();
    // Where an action of ActionType goes: /A for "U", else /AA.
    void PutAction(std::string_view ActionType, TPDFDictionary* Action, bool ForceAA);
    TPDFDictionary* GetAADict(bool Make);
    TPDFDictionary* GetActionDict(std::string_view Key, bool FromA);

    // Background and border of the widget drawn into Painter (Width and
    // Height in points, Cells comb dividers); Inset gets the text inset.
    // Inset may be LW itself: the check styles draw with the frame's inset.
    void DrawFrame(TPDFPainter& Painter, double& Inset, double AWidth, double AHeight,
                   int32_t Cells, TPDFFormFieldCheckStyle Style);
    // Both state streams of a check box or radio button in Style.
    void DrawCheckAppearances(TPDFFormFieldCheckStyle Style, TPDFFormFieldCheckPosition Position,
                              TPDFStream* OnStream, TPDFStream* OffStream, double AWidth,
                              double AHeight);
    // A new empty stream made an indirect object of the document; nil (and
    // Ref nil) when the form cannot register objects.
    TPDFStream* NewRegisteredStream(TPDFIndRef*& Ref);
    // Dict's value under Key with one reference followed.
    TPDFObject* FollowedEntry(TPDFDictionary* Dict, std::string_view Key) const;
    // Entry is a reference to an appearance object that another widget of
    // the form names too (or that a flattened field left drawn on a page):
    // redrawn in place it would change what the others show.
    bool SharedAppearance(const TPDFObject* Entry);
    // Holder's dictionary under Key (one reference followed), made this
    // widget's own first when it is an object other widgets name too: the
    // entry then holds a copy. Nil when the entry is no dictionary.
    TPDFDictionary* OwnAppearanceDict(TPDFDictionary* Holder, std::string_view Key);
    // A new stream for Holder's entry Key in place of one other widgets
    // show too; nil when none can be made.
    TPDFStream* TakeOwnStream(TPDFDictionary* Holder, std::string_view Key);
    // Set while an appearance is built: the property writes the builders
    // make ask for no second build.
    bool FBuildingAppearance = false;

    struct TSubName {
        std::string Name;  // UTF-8
        int32_t Kid = -1;
    };
    std::vector<TSubName> FSubNames;
    std::vector<std::string> FDisplayNames;
    bool FGotSubNames = false;
    bool FGotDisplayNames = false;

    TPDFStructure* FStructure = nullptr;
    int32_t FPage = -1;
    TPDFFieldType FFieldType = TPDFFieldType::ftUnknown;
    bool FMergedAnnot = false;

    friend class TPDFForm;
    int32_t FListIndex = -1;  // position in the form's list, kept by the form
};

}  // namespace velmo
