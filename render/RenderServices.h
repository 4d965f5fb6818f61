// What the layers above the renderer lend it: the forms library's
// collecting text funnel and its stamp pictures. The library interface
// makes one set per public object and hands it to every renderer that
// object's documents make; a renderer hands it on to the renderers it makes
// for groups, patterns and masks. Every member may be empty.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "render/TextFunnelBase.h"

namespace velmo {

// The content text of a built-in stamp picture by name (its drawing lies
// within 120 × 33 units), for stamp annotations without an appearance.
using TStampPictureSource = std::function<std::string(std::string_view Name)>;

struct TPDFRenderServices {
    // The funnel text extraction collects into; empty: the base funnel,
    // which collects nothing.
    TPDFTextFunnelFactory NewTextFunnel;
    // Empty: stamps without an appearance draw nothing.
    TStampPictureSource StampPicture;
    // The default model computes a soft mask only over the device box where
    // it can matter; true computes it over the whole page (the two give the
    // same pixels, which a test compares).
    bool WholePageSoftMasks = false;
};

// A new funnel from the factory of Services (which may be nil); the base
// when there is none.
std::unique_ptr<TPDFTextFunnelBase> NewTextFunnel(const TPDFRenderServices* Services);

}  // namespace velmo
