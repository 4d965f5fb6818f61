#include "document/NameTrees.h"

#include <algorithm>
#include <cstring>

#include "document/Document.h"
#include "document/LinkWalk.h"

namespace velmo {

namespace {

TPDFObject* FollowedValue(TPDFDictionary* D, std::string_view Key) {
    return D->FindValueByKeyName(Key, true);
}

// Byte order of unsigned bytes, a prefix first.
int CompareKeyBytes(std::string_view A, std::string_view B) {
    const size_t N = std::min(A.size(), B.size());
    if (N != 0) {
        int C = std::memcmp(A.data(), B.data(), N);
        if (C != 0) return C;
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

bool LimitsCover(TPDFDictionary* Kid, std::string_view Key) {
    TPDFObject* L = FollowedValue(Kid, "Limits");
    if (L == nullptr || L->SpyType != TPDFArray::Tag) return false;
    auto* A = static_cast<TPDFArray*>(L);
    if (A->Count() != 2) return false;
    TPDFObject* Lo = A->GetItem(0);
    TPDFObject* Hi = A->GetItem(1);
    if (Lo == nullptr || Hi == nullptr || Lo->SpyType != TPDFString::Tag ||
        Hi->SpyType != TPDFString::Tag)
        return false;
    return CompareKeyBytes(static_cast<TPDFString*>(Lo)->AsString(), Key) <= 0 &&
           CompareKeyBytes(Key, static_cast<TPDFString*>(Hi)->AsString()) <= 0;
}

}  // namespace

TPDFObject* FindNameTreeValue(TPDFDictionary* Node, std::string_view Key) {
    TPDFLinkWalk Walk;
    Walk.Enter(Node);
    for (int32_t Depth = 0; Node != nullptr && Depth <= Walk.MaxDepth(); ++Depth) {
        const bool HasKids = Node->FindIndexByKeyName("Kids") >= 0;
        const bool HasNames = Node->FindIndexByKeyName("Names") >= 0;
        if (HasKids == HasNames) return nullptr;
        if (HasNames) {
            TPDFObject* N = FollowedValue(Node, "Names");
            if (N == nullptr || N->SpyType != TPDFArray::Tag) return nullptr;
            auto* A = static_cast<TPDFArray*>(N);
            TPDFObject* Result = nullptr;
            for (int32_t i = 0; i + 1 < A->Count(); i += 2) {
                TPDFObject* K = A->GetItem(i);
                if (K != nullptr && K->SpyType == TPDFString::Tag &&
                    static_cast<TPDFString*>(K)->AsString() == Key)
                    Result = A->GetItem(i + 1);
            }
            return Result;
        }
        TPDFObject* K = FollowedValue(Node, "Kids");
        if (K == nullptr || K->SpyType != TPDFArray::Tag) return nullptr;
        auto* Kids = static_cast<TPDFArray*>(K);
        TPDFDictionary* Chosen = nullptr;
        for (int32_t i = 0; i < Kids->Count() && Chosen == nullptr; ++i) {
            TPDFObject* E = Kids->GetItem(i);
            if (E == nullptr || E->SpyType != TPDFIndRef::Tag) continue;
            TPDFDictionary* D = TPDFLinkWalk::Resolve(E);
            if (D != nullptr && LimitsCover(D, Key)) {
                // A kid met before on this path is a loop: nothing is found.
                Chosen = Walk.Enter(E);
                if (Chosen == nullptr) return nullptr;
            }
        }
        Node = Chosen;
    }
    return nullptr;
}

TPDFDictionary* TPDFDocument::GetNamesSubtree(std::string_view Key) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return nullptr;
    TPDFDictionary* Names = TPDFLinkWalk::Resolve(Root->FindValueByKeyName("Names", true));
    if (Names == nullptr) return nullptr;
    return TPDFLinkWalk::Resolve(Names->FindValueByKeyName(Key, true));
}

}  // namespace velmo
