// The document's output intent (the built-in sRGB profile) and the list of
// resource categories its pages use.
#include <unordered_set>

#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "resources/Resources.h"
#include <string>

namespace velmo {

void TPDFDocument::AddOutputIntent(std::string_view /*ColorSpace*/) {
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return;
    auto* Intents = ObjAs<TPDFArray>(Root->FindValueByKeyName("OutputIntents", true));
    if (Intents == nullptr) {
        Intents = FStructure->NewArray();
        Root->Add("OutputIntents", Intents);
    }
    Intents->Clear();

    const std::string_view Profile = Resources::Get(Resources::kSRGBProfile);
    TPDFStream* ProfileStream = FStructure->NewStream(std::string(Profile), false);
    ProfileStream->Dictionary()->Add("N", FStructure->NewNumeric(3));

    TPDFDictionary* Intent = FStructure->NewDictionary();
    Intent->Add("Type", FStructure->NewCommonName("OutputIntent"));
    Intent->Add("S", FStructure->NewName("GTS_PDFA1"));
    Intent->Add("OutputConditionIdentifier", FStructure->NewString("sRGB", smLiteral));
    Intent->Add("DestOutputProfile", NewObjRef(ProfileStream));
    Intents->Add(Intent);
}

std::string TPDFDocument::GetResourceList() {
    std::string List;
    if (!FPageTree) return List;
    std::unordered_set<std::string> Seen;  // keys with ASCII letters folded
    const int32_t Pages = FPageTree->PageCount();
    for (int32_t P = 1; P <= Pages; ++P) {
        try {
            TPDFDictionary* Page = FPageTree->GetPage(P);
            auto* Res =
                Page ? ObjAs<TPDFDictionary>(Page->FindValueByKeyName("Resources", true)) : nullptr;
            if (Res == nullptr) continue;
            for (const TPDFEntry& E : Res->GetEntries()) {
                if (E.Key == nullptr) continue;
                std::string Folded = E.Key->Name();
                for (char& C : Folded)
                    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
                if (!Seen.insert(std::move(Folded)).second) continue;
                List += E.Key->Name();
                List += "\r\n";
            }
        } catch (const EVelmoError& E) {
            // a page that cannot be read adds nothing more
            FDiagnostics.Add(E, "resources of page " + std::to_string(P) + " not read");
        }
    }
    return List;
}

}  // namespace velmo
