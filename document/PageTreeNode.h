// Telling a node of a page tree from a page, one rule for every reader of
// the tree (loaded into memory, read in place, merged, linearized), so that
// a damaged tree gives the same pages whichever way it is read.
#pragma once

#include <cstdint>
#include <functional>

#include "core/Objects.h"

namespace velmo {

// What a value met in a page tree stands for: the object a reference names
// (null when it names none), any other value itself.
using TPageTreeResolve = std::function<TPDFObject*(TPDFObject*)>;

// Whether a dictionary met in a page tree is a node (else a page): one named
// /Pages is; one whose /Kids lists nothing (absent, a name, null) is not;
// otherwise one named /Page with contents is a page and one with neither
// name nor contents a node, and one with only one of the two is a node when
// its /Kids lists a dictionary other than itself (or more kids than a page's
// stray entry would: over 32). SelfNum is D's object number (0 when written
// in place): a reference to it names D itself.
bool IsPageTreeNode(TPDFDictionary* D, int32_t SelfNum, const TPageTreeResolve& Resolve);

// The same for a dictionary of a loaded document, whose references name
// their objects.
bool IsPageTreeNode(TPDFDictionary* D);

}  // namespace velmo
