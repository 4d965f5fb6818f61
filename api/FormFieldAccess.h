// What the form-field methods of the public class share: the kid-index
// encoding, the guard that keeps exceptions inside the class, and the
// selected page kept across a method that moves through the pages.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "api/VelmoPDFImpl.h"

namespace velmo {

// A kid index names widget KidNumber (1..255) of field ParentIndex
// (1..65535): every bit of the base is set, the field in bits 8..23, the kid
// in bits 0..7.
inline bool IsKidIndex(int32_t Index) {
    return (uint32_t(Index) & uint32_t(TVelmoPDFImpl::KidIndexBase)) ==
           uint32_t(TVelmoPDFImpl::KidIndexBase);
}
inline int32_t KidParentIndex(int32_t Index) { return int32_t((uint32_t(Index) >> 8) & 0xFFFF); }
inline int32_t KidNumber(int32_t Index) { return int32_t(uint32_t(Index) & 0xFF); }
// The kid index of kid KidNumber of field ParentIndex; 0 when the pair
// cannot be written as one (a field beyond 65535 or a kid beyond 255).
inline int32_t MakeKidIndex(int64_t ParentIndex, int64_t KidNum) {
    if (ParentIndex < 1 || ParentIndex > 0xFFFF || KidNum < 1 || KidNum > 0xFF) return 0;
    return int32_t(TVelmoPDFImpl::KidIndexBase + ParentIndex * 256 + KidNum);
}

// The pages (1-based, in order) whose /Annots lists any of Refs. The pages
// are read, not selected: the selected page stays as it is.
std::vector<int32_t> PagesListing(TPDFPageTree* Tree, const std::vector<const TPDFIndRef*>& Refs);
// Takes every entry naming one of Refs out of the /Annots of every page.
void ReleaseFromPages(TPDFPageTree* Tree, const std::vector<const TPDFIndRef*>& Refs);

// Body's result. What it raises goes on to the public class's boundary,
// where the method gives Neutral, its failure value in
// tools/api-fallbacks.txt, with the code of the failure.
template <class TResult, class TBody>
TResult Guarded(TResult /*Neutral*/, TBody&& Body) {
    return std::forward<TBody>(Body)();
}

// Selects the page that was selected when it was made again when it goes,
// on every way out.
class TSelectedPageKeeper {
public:
    explicit TSelectedPageKeeper(TVelmoPDFImpl& Lib);
    ~TSelectedPageKeeper();
    TSelectedPageKeeper(const TSelectedPageKeeper&) = delete;
    TSelectedPageKeeper& operator=(const TSelectedPageKeeper&) = delete;

private:
    TVelmoPDFImpl& FLib;
    TPDFDocument* FDoc;
    int32_t FPage;
    double FTextSize;
};

}  // namespace velmo
