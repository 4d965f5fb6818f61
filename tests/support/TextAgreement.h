// The one measure by which the tests judge extracted page text against the
// peers' (pdftotext -raw, mutool draw -F txt): both texts become words, and
// the share of words they have in common decides. Word order and line breaks
// do not count, so the peers' different reading orders do not either.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vpltest {

// A page's text agrees with a peer's when their agreement reaches this.
inline constexpr double kTextAgreementThreshold = 0.9;

// The words of a text: split at Unicode white space, after each ligature
// U+FB00 .. U+FB06 is written out as its letters. Malformed UTF-8 or
// UTF-16 becomes U+FFFD.
using TTextWords = std::vector<std::u32string>;
TTextWords TextWords(std::string_view Utf8);
TTextWords TextWords(std::u16string_view Utf16);

// The words the two have in common, counted with multiplicity (a word twice
// in one and three times in the other counts twice).
int64_t SharedWords(const TTextWords& A, const TTextWords& B);
// 2m / (a + b): a and b the word counts, m their shared words. 1 when both
// are empty.
double WordAgreement(const TTextWords& A, const TTextWords& B);

enum class TTextPeer {
    Pdftotext,  // pdftotext -raw -enc UTF-8
    Mutool,     // mutool draw -F txt
};
const char* TextPeerName(TTextPeer Peer);

// A peer's text of pages 1 .. LastPage of a file (UTF-8), one entry per page
// the peer wrote (fewer when the file is shorter). ok when the peer ran and
// wrote pages; error holds why not. Both peers end every page with a form
// feed; one run covers all the pages.
struct TPeerPageTexts {
    bool ok = false;
    std::vector<std::string> pages;
    std::string error;
};
// Through CachedToolRun when Cached (File must be one the build does not
// change, like a corpus file): the text is then kept by the file's content.
TPeerPageTexts PeerPageTexts(TTextPeer Peer, const std::filesystem::path& File, int LastPage,
                             double TimeoutSeconds = 60, bool Cached = true);

// Our text of a page against the peers': it agrees when it reaches the
// threshold against at least one peer that read the page (no peer: never).
// The figures are -1 for a peer without the page.
struct TTextVerdict {
    bool agrees = false;
    double vsPdftotext = -1;
    double vsMutool = -1;
};
TTextVerdict JudgeText(const TTextWords& Ours, const TTextWords* Pdftotext,
                       const TTextWords* Mutool);

}  // namespace vpltest
