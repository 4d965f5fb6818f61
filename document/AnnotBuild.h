// Steps every annotation builder of the page tree shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Objects.h"
#include "core/Structure.h"

namespace velmo {

class TPDFPageTree;

// The array new annotations go into: the page's /Annots (through a
// reference) when it is an array; otherwise a new direct array replaces the
// entry and the page's annotation list is bound to it. Nil when annotations
// cannot be made (no selected page, no way to register objects).
TPDFArray* AnnotsArrayOf(TPDFPageTree& Tree);

// Registers Obj as a new indirect object and gives a new reference to it.
TPDFIndRef* RegisterAnnotObj(TPDFStructure& S, TPDFObject* Obj);

// Registers the annotation and appends a reference to it to Annots; the
// reference appended is returned.
TPDFIndRef* AppendAnnot(TPDFStructure& S, TPDFArray* Annots, TPDFDictionary* Annot);

// << /N Ref >>.
TPDFDictionary* NormalAppearance(TPDFStructure& S, TPDFIndRef* Ref);

// Reads Source from its position to its end.
std::string ReadToEnd(TStream& Source);

}  // namespace velmo
