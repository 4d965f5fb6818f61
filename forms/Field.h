// One field of an interactive form. The object keeps no copy of the field's
// data: it wraps the field dictionary in the document's object store and
// reads and writes every property there, caching only the bounds, the
// partial name, the page number and the field type. Keys marked inherited
// are looked up in the field's own dictionary and then up its /Parent chain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document/FormBase.h"

namespace velmo {

class TPDFForm;

// Deepest field tree that is loaded, and longest /Parent chain followed for
// inherited keys: deeper levels are left out.
inline constexpr int32_t kMaxFieldDepth = 100;

// Both references name the same object and generation.
inline bool SameObjectRef(const TPDFIndRef* A, const TPDFIndRef* B) {
    return A && B && A->ObjNum == B->ObjNum && A->GenNum == B->GenNum;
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
    // The form sets the partial name of a field it makes.
    void SetChildTitle(std::u16string_view Value) { FTitle = Value; }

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

private:
    TPDFObject* Own(std::string_view Key) const;
    bool InheritedBit(int32_t Bit);
    void SetOwnBit(int32_t Bit, bool Value);
    void SetFieldFlag(int32_t Bit, bool Value);
    void SetViewFlags(bool Visible, bool Printable);
    TPDFFieldType ComputeType();

    TPDFStructure* FStructure = nullptr;
    int32_t FPage = -1;
    TPDFFieldType FFieldType = TPDFFieldType::ftUnknown;
    bool FMergedAnnot = false;

    friend class TPDFForm;
    int32_t FListIndex = -1;  // position in the form's list, kept by the form
};

}  // namespace velmo
