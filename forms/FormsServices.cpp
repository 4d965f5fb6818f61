// Installs what this library offers the layers below it, at start-up. The
// library interface lies below the forms library and cannot call into it; it
// links this library whole instead, so this unit is part of every program
// that uses the library interface and runs before main.
#include <string>
#include <string_view>

#include "document/StampHook.h"
#include "forms/Annots.h"
#include "forms/Form.h"
#include "forms/StackBalancer.h"
#include "forms/Stamps.h"
#include "forms/TextExtractor.h"
#include "forms/TextFunnel.h"
#include "forms/TextSplitter.h"
#include "render/Renderer.h"

namespace velmo {

namespace {

std::string StampPicture(std::string_view Name) { return GetStampAppearanceContent(Name); }

void InstallFormsServices() {
    // Text extraction collects into the funnel of this library.
    InstallTextFunnel();
    // Page text without rendering (options 0 to 2), and the split of a
    // page's text from its drawing.
    InstallTextExtractor();
    InstallTextSplitter();
    // Stamps: the document's stamp builder writes the picture as the
    // appearance; the renderer draws it for a stamp without one.
    StampAppearanceSource() = StampPicture;
    StampPictureSource() = StampPicture;
    // The page's annotation list.
    InstallAnnots();
    // Graphics-state balancing of content streams.
    InstallStackBalancer();
    // The documents' interactive forms.
    InstallForms();
}

[[maybe_unused]] const bool kFormsServicesInstalled = (InstallFormsServices(), true);

}  // namespace

}  // namespace velmo
