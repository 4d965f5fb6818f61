// The references an object holds, for the rewrites that follow them.
#pragma once

#include <utility>
#include <vector>

#include "core/Objects.h"

namespace velmo {

// Calls Fn with every reference object inside O (a stream's dictionary
// included), to kMaxObjectDepth levels of containers.
template <typename F>
void ForEachRef(TPDFObject* O, F&& Fn) {
    std::vector<std::pair<TPDFObject*, int>> work{{O, 0}};
    while (!work.empty()) {
        auto [o, depth] = work.back();
        work.pop_back();
        if (!o || depth > kMaxObjectDepth) continue;
        if (auto* r = ObjAs<TPDFIndRef>(o)) {
            Fn(r);
            continue;
        }
        if (auto* s = ObjAs<TPDFStream>(o)) o = s->Dictionary();
        if (auto* d = ObjAs<TPDFDictionary>(o)) {
            for (const TPDFEntry& e : d->GetEntries()) work.emplace_back(e.Value, depth + 1);
        } else if (auto* a = ObjAs<TPDFArray>(o)) {
            for (TPDFObject* item : a->LiveItems()) work.emplace_back(item, depth + 1);
        }
    }
}

}  // namespace velmo
