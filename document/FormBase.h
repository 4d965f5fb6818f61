// What the document asks of its interactive form while it makes and replaces
// fonts. The forms library derives the real form from this base; the base
// answers as a document without a form.
#pragma once

#include "core/Objects.h"

namespace velmo {

class TPDFFontBase;

class TPDFFormBase : public TObject {
public:
    // Adds a standard font made on the form's request to its fonts.
    virtual void AddFont(TPDFFontBase* Font) {}
    // The form's font resource dictionary, nil when it has none.
    virtual TPDFDictionary* GetFormFontDict() { return nullptr; }
};

}  // namespace velmo
