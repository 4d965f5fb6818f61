// Document, page and package scripts and page labels through the public
// class: trigger names and styles are checked here, the storage of scripts
// follows the selected document's JavaScript mode.
#include <span>
#include <string>
#include <string_view>

#include "api/VelmoPDFImpl.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

constexpr std::u16string_view PageTriggers[] = {u"O", u"C"};
constexpr std::u16string_view DocTriggers[] = {u"WC", u"WS", u"DS", u"WP", u"DP"};

// The trigger as a key when it is one of Allowed, exactly; empty otherwise.
std::string Trigger(const std::u16string& ActionType, std::span<const std::u16string_view> Allowed) {
    for (std::u16string_view A : Allowed)
        if (ActionType == A) return std::string(A.begin(), A.end());
    return {};
}

}  // namespace

int32_t TVelmoPDFImpl::SetJavaScriptMode(int32_t JSMode) {
    FSelDoc->FJavaScriptMode =
        JSMode == 1 ? smStream : (JSMode == 2 ? smCompressedStream : smString);
    return 1;
}

int32_t TVelmoPDFImpl::PageJavaScriptAction(const std::u16string& ActionType,
                                        const std::u16string& JavaScript) {
    const std::string Key = Trigger(ActionType, PageTriggers);
    if (Key.empty()) return 0;
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->PageActionJavaScript(Key, JavaScript, FSelDoc->FJavaScriptMode == smString,
                                   FSelDoc->FJavaScriptMode == smCompressedStream);
    return 1;
}

std::u16string TVelmoPDFImpl::GetPageJavaScript(const std::u16string& ActionType) {
    const std::string Key = Trigger(ActionType, PageTriggers);
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Key.empty() || !Tree ? std::u16string() : Tree->GetPageJavaScript(Key);
}

int32_t TVelmoPDFImpl::DocJavaScriptAction(const std::u16string& ActionType,
                                       const std::u16string& JavaScript) {
    const std::string Key = Trigger(ActionType, DocTriggers);
    if (Key.empty()) return 0;
    return FSelDoc->DocJavaScriptAction(Key, JavaScript) ? 1 : 0;
}

std::u16string TVelmoPDFImpl::GetDocJavaScript(const std::u16string& ActionType) {
    const std::string Key = Trigger(ActionType, DocTriggers);
    return Key.empty() ? std::u16string() : FSelDoc->GetDocJavaScript(Key);
}

int32_t TVelmoPDFImpl::AddGlobalJavaScript(const std::u16string& PackageName,
                                       const std::u16string& JavaScript) {
    if (PackageName.empty()) return 0;
    FSelDoc->AddGlobalJavaScript(PackageName, JavaScript);
    return 1;
}

std::u16string TVelmoPDFImpl::GetGlobalJavaScript(const std::u16string& PackageName) {
    return FSelDoc->GetGlobalJavaScript(PackageName);
}

int32_t TVelmoPDFImpl::RemoveGlobalJavaScript(const std::u16string& PackageName) {
    if (PackageName.empty()) return 0;
    return FSelDoc->RemoveGlobalJavaScript(PackageName) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GlobalJavaScriptCount() { return FSelDoc->GlobalJavaScriptCount(); }

std::u16string TVelmoPDFImpl::GlobalJavaScriptPackageName(int32_t Index) {
    return FSelDoc->GlobalJavaScriptPackageName(Index);
}

int32_t TVelmoPDFImpl::SetOpenActionJavaScript(const std::u16string& JavaScript) {
    return FSelDoc->SetOpenActionJavaScript(JavaScript) ? 1 : 0;
}

std::u16string TVelmoPDFImpl::GetOpenActionJavaScript() { return FSelDoc->GetOpenActionJavaScript(); }

// ---------------------------------------------------------------------------
// Page labels

int32_t TVelmoPDFImpl::AddPageLabels(int32_t Start, int32_t Style, int32_t Offset,
                                 const std::u16string& Prefix) {
    static constexpr const char* Styles[] = {"", "D", "R", "r", "A", "a"};
    if (Style < 0 || Style > 5) return 0;
    FSelDoc->AddPageLabelEntry(Start, Styles[Style], Offset, Prefix);
    return 1;
}

std::u16string TVelmoPDFImpl::GetPageLabel(int32_t Page) { return FSelDoc->GetPageLabel(Page); }

int32_t TVelmoPDFImpl::ClearPageLabels() {
    FSelDoc->ClearPageLabels();
    return 1;
}

}  // namespace velmo
