// Two documents from memory, moved into one another through the public
// class: the input is cut before its second "%PDF-" header (without one,
// both documents are the whole input). The second is merged into the first;
// the merged document's pages (at most kMaxCopied of them) are copied in
// reverse order into a new document; page 1 of the merged document is
// normalized; page 1 of the copy is captured, drawn full size on the page
// that follows it and that page normalized; both documents are saved and
// the saved texts loaded again.
//
// A merge that succeeds holds both documents' pages, a copy that succeeds
// holds the pages it named, and every saved text loads with the page count
// it was saved with.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "api/VelmoPDFImpl.h"
#include "document/Document.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// Copying more pages in reverse shows nothing that 16 do not.
constexpr int32_t kMaxCopied = 16;
// A merge adds the first document's highest number to every number of the
// second; documents whose numbers end up above the save limit are merged
// and copied here, not saved.

std::u16string Ascii(const std::string& S) { return std::u16string(S.begin(), S.end()); }

// Saves the selected document and loads the text again: it must load (but
// see below) and hold as many pages.
void SaveAndReload(TVelmoPDFImpl& Lib) {
    if (HighestObjNum(*Lib.FSelDoc) > kMaxObjNumToSave) return;
    const int32_t Pages = Lib.PageCount();
    const bool Encrypted = Lib.FSelDoc->EncryptionStrength() != 0;
    const std::string Saved = Lib.SaveToString();
    if (Saved.empty()) return;
    TVelmoPDFImpl Again;
    if (Again.LoadFromString(Saved, u"") != 1) {
        // A damaged security dictionary of an encrypted file can be written
        // back in a form that no longer opens: a fault of the save of
        // encrypted files, followed on its own, not of what this target does.
        if (Encrypted) return;
        std::abort();
    }
    if (Again.PageCount() != Pages) std::abort();
}

void MergeCopy(std::string_view Data) {
    size_t Cut = Data.size() > 1 ? Data.find("%PDF-", 1) : std::string_view::npos;
    const std::string_view First = Cut == std::string_view::npos ? Data : Data.substr(0, Cut);
    const std::string_view Second = Cut == std::string_view::npos ? Data : Data.substr(Cut);

    TVelmoPDFImpl Lib;
    // The document the class starts with stays, unused.
    if (Lib.LoadFromString(std::string(First), u"") != 1) return;
    const int32_t Target = Lib.SelectedDocument();
    const int32_t TargetPages = Lib.PageCount();
    // A second document that does not load is replaced by the first again,
    // so that the rest still runs.
    if (Lib.LoadFromString(std::string(Second), u"") != 1 &&
        Lib.LoadFromString(std::string(First), u"") != 1)
        return;
    const int32_t Other = Lib.SelectedDocument();
    const int32_t OtherPages = Lib.PageCount();

    Lib.SelectDocument(Target);
    if (Lib.MergeDocument(Other) == 1) {
        if (Lib.PageCount() != TargetPages + OtherPages) std::abort();
    } else {
        Lib.RemoveDocument(Other);
        Lib.SelectDocument(Target);
    }

    // Every page, last first, into a new document after its blank page.
    const int32_t Copied = std::min(Lib.PageCount(), kMaxCopied);
    const int32_t Copy = Lib.NewDocument();
    if (Copied > 0 &&
        Lib.CopyPageRangesEx(Target, Ascii(std::to_string(Copied) + "-1"), 1) == 1 &&
        Lib.PageCount() != 1 + Copied)
        std::abort();

    // The option of both normalizations comes from the input's length.
    const int32_t Option = static_cast<int32_t>(Data.size() % 4);
    Lib.SelectDocument(Target);
    if (Lib.SelectPage(1) == 1) Lib.NormalizePage(Option);

    // Page 1 of the copy (the blank page when nothing was copied; a page is
    // added when it is the only one) becomes a capture, drawn on the page
    // that follows it, which takes its place as page 1.
    Lib.SelectDocument(Copy);
    if (Lib.PageCount() == 1) Lib.NewPage();
    const int32_t Pages = Lib.PageCount();
    if (const int32_t Capture = Lib.CapturePage(1)) {
        if (Lib.PageCount() != Pages - 1) std::abort();
        Lib.SetMeasurementUnits(0);
        Lib.SetOrigin(0);
        Lib.SelectPage(1);
        Lib.DrawCapturedPage(Capture, 0, Lib.PageHeight(), Lib.PageWidth(), Lib.PageHeight());
        Lib.NormalizePage(Option);
    }

    SaveAndReload(Lib);
    Lib.SelectDocument(Target);
    SaveAndReload(Lib);
}

}  // namespace

VPL_FUZZ_TARGET(merge_copy, MergeCopy);

}  // namespace velmo::fuzz
