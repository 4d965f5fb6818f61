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

#include "core/Objects.h"

namespace velmo {

class TPDFFontBase;

// A standard font (0 … 13) made for the form: the reference of its font
// dictionary.
using TPDFStandardFontEvent = std::function<TPDFIndRef*(int32_t StandardFontID)>;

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

    // The form's /DR /Font dictionary (references followed); nil when it
    // has none.
    virtual TPDFDictionary* GetFormFontDict();
    // Enters the font's reference under its resource name in /DR /Font
    // (making /DR and /Font where they are missing or of another kind);
    // a form without /DA gets "/<name> 0 Tf 0 0 0 rg". Returns the number
    // of fonts in /Font afterwards (0 without a form dictionary).
    virtual int32_t AddFont(TPDFFontBase* Font);
    // /NeedAppearances as written (a reference is not followed); empty when
    // the entry is absent.
    virtual std::string GetNeedAppearances();
    // Replaces /NeedAppearances by a Boolean AddKey at the end of the form
    // dictionary.
    virtual void NeedAppearances(bool AddKey);
    // Writes changed XFA data back into the form before a save; a form
    // without XFA support has nothing to write.
    virtual void UpdateXFA() {}

protected:
    TPDFDictionary* FFormDict = nullptr;
    TPDFArray* FFields = nullptr;
    TPDFArray* FCO = nullptr;
    TPDFDictionary* FDR = nullptr;
};

// Installed once by the forms library; without it the document makes forms
// of the base class.
using TPDFFormFactory = std::function<std::unique_ptr<TPDFFormBase>()>;
TPDFFormFactory& FormFactory();

}  // namespace velmo
