// One way to follow the links between dictionaries of a file (tree /Kids,
// outline First/Next/Parent, action /Next, ...) that always ends: each
// dictionary is entered at most once per walk, nesting is bounded, and no
// walk recurses on the C++ stack. Damaged files link items back to earlier
// ones or into their own subtrees; a walk then simply stops at the repeat.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Objects.h"

namespace velmo {

class TPDFLinkWalk {
public:
    // Deeper nesting than this is not followed (chains along one key are
    // not nesting: a sibling list of any length is walked whole).
    static constexpr int32_t kDefaultMaxDepth = 256;

    explicit TPDFLinkWalk(int32_t MaxDepth = kDefaultMaxDepth) : FMaxDepth(MaxDepth) {}

    int32_t MaxDepth() const { return FMaxDepth; }

    // The dictionary Obj is or refers to (one reference followed), now
    // marked as visited; nil when Obj is nil, names no dictionary, or that
    // dictionary was visited before in this walk. Dictionaries reached
    // through a reference are known by object number as well as by address.
    TPDFDictionary* Enter(TPDFObject* Obj) {
        TPDFDictionary* D = Resolve(Obj);
        if (D == nullptr) return nullptr;
        if (Obj->SpyType == TPDFIndRef::Tag) {
            int32_t Num = static_cast<TPDFIndRef*>(Obj)->ObjNum;
            if (!FNumbers.insert(Num).second) return nullptr;
        }
        if (!FAddresses.insert(D).second) return nullptr;
        return D;
    }
    // True when Obj names a dictionary this walk entered already.
    bool WasVisited(TPDFObject* Obj) const {
        if (Obj == nullptr) return false;
        if (Obj->SpyType == TPDFIndRef::Tag &&
            FNumbers.count(static_cast<TPDFIndRef*>(Obj)->ObjNum) != 0)
            return true;
        TPDFDictionary* D = Resolve(Obj);
        return D != nullptr && FAddresses.count(D) != 0;
    }
    // Forgets every visit, so the walk can start again.
    void Clear() {
        FNumbers.clear();
        FAddresses.clear();
    }

    // Start, then the dictionary under Key in it, and so on, each once;
    // Visit(D) returns False to stop. Returns the number visited.
    template <class VisitFn>
    int64_t Chain(TPDFObject* Start, std::string_view Key, VisitFn&& Visit) {
        int64_t N = 0;
        for (TPDFDictionary* D = Enter(Start); D != nullptr;
             D = Enter(D->FindValueByKeyName(Key, false))) {
            ++N;
            if (!Visit(D)) break;
        }
        return N;
    }

    // Pre-order over a tree whose children are a list linked from the
    // parent's FirstKey along each child's NextKey (outlines: "First",
    // "Next"). Root itself is visited at depth 0, its children at 1.
    // Visit(D, Depth) returns False to stop the whole walk.
    template <class VisitFn>
    void LinkedPreOrder(TPDFObject* Root, std::string_view FirstKey, std::string_view NextKey,
                        VisitFn&& Visit) {
        TPDFDictionary* R = Enter(Root);
        if (R == nullptr || !Visit(R, 0)) return;
        struct Level {
            TPDFObject* Next;
            int32_t Depth;
        };
        std::vector<Level> Stack;
        if (FMaxDepth > 0) Stack.push_back({R->FindValueByKeyName(FirstKey, false), 1});
        while (!Stack.empty()) {
            Level& Top = Stack.back();
            TPDFDictionary* D = Enter(Top.Next);
            if (D == nullptr) {
                Stack.pop_back();
                continue;
            }
            Top.Next = D->FindValueByKeyName(NextKey, false);
            int32_t Depth = Top.Depth;
            if (!Visit(D, Depth)) return;
            if (Depth < FMaxDepth)
                Stack.push_back({D->FindValueByKeyName(FirstKey, false), Depth + 1});
        }
    }

    // Pre-order over a tree whose children sit in an array under KidsKey
    // (name trees, number trees, page trees). Root is visited at depth 0.
    // Visit(D, Depth) returns False to stop the whole walk.
    template <class VisitFn>
    void KidsPreOrder(TPDFObject* Root, std::string_view KidsKey, VisitFn&& Visit) {
        TPDFDictionary* R = Enter(Root);
        if (R == nullptr || !Visit(R, 0)) return;
        struct Level {
            TPDFArray* Kids;
            int32_t Index;
            int32_t Depth;
        };
        std::vector<Level> Stack;
        auto PushKids = [&](TPDFDictionary* D, int32_t Depth) {
            if (Depth > FMaxDepth) return;
            TPDFObject* K = D->FindValueByKeyName(KidsKey, true);
            if (K != nullptr && K->SpyType == TPDFArray::Tag)
                Stack.push_back({static_cast<TPDFArray*>(K), 0, Depth});
        };
        PushKids(R, 1);
        while (!Stack.empty()) {
            Level& Top = Stack.back();
            if (Top.Index >= Top.Kids->Count()) {
                Stack.pop_back();
                continue;
            }
            TPDFObject* Kid = Top.Kids->GetItem(Top.Index++);
            int32_t Depth = Top.Depth;
            TPDFDictionary* D = Enter(Kid);
            if (D == nullptr) continue;
            if (!Visit(D, Depth)) return;
            PushKids(D, Depth + 1);
        }
    }

    // The dictionary Obj is or refers to, one reference followed; nil when
    // none. Visits are not recorded.
    static TPDFDictionary* Resolve(TPDFObject* Obj) {
        if (Obj != nullptr && Obj->SpyType == TPDFIndRef::Tag) Obj = static_cast<TPDFIndRef*>(Obj)->Obj();
        if (Obj == nullptr || Obj->SpyType != TPDFDictionary::Tag) return nullptr;
        return static_cast<TPDFDictionary*>(Obj);
    }

private:
    int32_t FMaxDepth;
    std::unordered_set<int32_t> FNumbers;
    std::unordered_set<const TPDFDictionary*> FAddresses;
};

}  // namespace velmo
