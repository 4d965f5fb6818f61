// A page's content turned into a form XObject of its document, to be drawn
// onto other pages.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

#include "core/Flate.h"
#include "core/Rectangle.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "document/CapturedPage.h"
#include "document/Document.h"
#include "document/PageTree.h"

namespace velmo {

const char* CaptureBoxName(int32_t Options) {
    switch (Options) {
        case 1:
            return "CropBox";
        case 2:
            return "BleedBox";
        case 3:
            return "TrimBox";
        case 4:
            return "ArtBox";
        default:
            return "MediaBox";
    }
}

namespace {

// The page's own entry (followed; Own tells that there is one), else the
// first ancestor's that names something.
TPDFObject* CaptureInherited(TPDFDictionary* Page, std::string_view Key, bool& Found) {
    Found = true;
    if (Page->FindIndexByKeyName(Key) >= 0) return Page->FindValueByKeyName(Key, true);
    std::unordered_set<const TPDFObject*> visited{Page};
    for (auto* d = ObjAs<TPDFDictionary>(Page->FindValueByKeyName("Parent", true));
         d && visited.insert(d).second;
         d = ObjAs<TPDFDictionary>(d->FindValueByKeyName("Parent", true))) {
        if (TPDFObject* v = d->FindValueByKeyName(Key, true)) return v;
    }
    Found = false;
    return nullptr;
}

// True when the box the page will have once its attributes are cloned onto
// it (a missing box takes the media box, a missing media box the letter
// size) is an array of four numbers.
bool CaptureBoxUsable(TPDFDictionary* Page, std::string_view BoxName) {
    bool found = false;
    TPDFObject* box = CaptureInherited(Page, BoxName, found);
    if (!found && BoxName != "MediaBox") box = CaptureInherited(Page, "MediaBox", found);
    if (!found) return true;
    return TPDFRectangle(ObjAs<TPDFArray>(box)).IsRectangle();
}

}  // namespace

TPDFCapturedPage* TPDFDocument::CapturePage(int32_t Options) {
    if (!FPageTree || FPageTree->Page() < 1) return nullptr;
    TPDFDictionary* page = FPageTree->ThisPage();
    if (!page) return nullptr;
    const char* boxName = CaptureBoxName(Options);
    // The box is checked before anything moves: a capture that fails leaves
    // the page as it was.
    if (!CaptureBoxUsable(page, boxName)) return nullptr;
    const std::string name = "VelmoPDFXO" + NewUniqueID();

    FPageTree->CombineLayers();
    FPageTree->CloneResources(true);
    auto* box = ObjAs<TPDFArray>(page->FindValueByKeyName(boxName, true));
    const TPDFRectangle rect(box);
    if (!rect.IsRectangle()) return nullptr;

    // The form is made before the page gives up its content.
    TPDFStream* form = FStructure->NewStream(FlateCompress(FPageTree->ExtractContent()), false);
    int32_t num = 0, gen = 0;
    NewIndObj(this, form, num, gen);
    if (num <= 0 || !form->IsIndirect()) return nullptr;
    FPageTree->SetContent(std::string());

    TPDFDictionary* d = form->Dictionary();
    d->Add("Type", FStructure->NewName("XObject"));
    d->Add("Subtype", FStructure->NewName("Form"));
    d->Add("FormType", FStructure->NewNumeric(1));
    d->Add("BBox", FStructure->Decode(box->Output()));
    // The page's own resources, the same object.
    if (TPDFObject* res = page->FindValueByKeyName("Resources", false))
        d->Add("Resources", res);
    else
        d->Add("Resources", FStructure->Decode("<< /ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ] >>"));
    d->Add("Filter", FStructure->NewArray({FStructure->NewCommonName("FlateDecode")}));
    if (TPDFObject* group = page->FindValueByKeyName("Group", false))
        d->Add("Group", FStructure->Decode(group->Output()));

    auto capture = std::make_unique<TPDFCapturedPage>();
    capture->XObject = FStructure->NewIndirectRef(num, gen);
    capture->XObjectName = name;
    capture->OriginalWidth = rect.Width();
    capture->OriginalHeight = rect.Height();
    capture->XOffset = rect.Left();
    capture->YOffset = rect.Bottom();
    TPDFCapturedPage* result = capture.get();
    CapturedPages.push_back(std::move(capture));
    return result;
}

bool TPDFDocument::HasCapturedPage(const TPDFCapturedPage* Capture) const {
    if (!Capture) return false;
    return std::any_of(CapturedPages.begin(), CapturedPages.end(),
                       [&](const std::unique_ptr<TObject>& P) { return P.get() == Capture; });
}

}  // namespace velmo
