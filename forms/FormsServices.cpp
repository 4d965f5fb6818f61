// Installs what this library offers the layers below it. The library
// interface calls it when its first object is made; programs and tests that
// use these layers without that class call it themselves.
#include "forms/FormsServices.h"

#include <mutex>
#include <string>
#include <string_view>

#include "forms/Stamps.h"
#include "forms/TextFunnel.h"
#include "render/Renderer.h"

namespace velmo {

namespace {

std::string StampPicture(std::string_view Name) { return GetStampAppearanceContent(Name); }

void InstallAll() {
    // Text extraction collects into the funnel of this library.
    InstallTextFunnel();
    // Stamps: the renderer draws the picture for a stamp without an
    // appearance.
    StampPictureSource() = StampPicture;
}

}  // namespace

void InstallFormsServices() {
    static std::once_flag Once;
    std::call_once(Once, InstallAll);
}

}  // namespace velmo
