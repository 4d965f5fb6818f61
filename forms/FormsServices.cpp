// Installs what this library offers the layers below it. The library
// interface calls it when its first object is made; programs and tests that
// use these layers without that class call it themselves.
#include "forms/FormsServices.h"

#include <mutex>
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

void InstallAll() {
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

}  // namespace

void InstallFormsServices() {
    static std::once_flag Once;
    std::call_once(Once, InstallAll);
}

}  // namespace velmo
