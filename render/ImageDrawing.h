// The renderer's images: image XObjects and inline images of a content,
// decoded by the image decoder and drawn on the device canvas, written into
// an EPS document or listed; and the inline images of Type 3 glyph
// procedures.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "core/Objects.h"
#include "core/XForm.h"
#include "platform/gdi/Graphics.h"

namespace velmo {

class TPDFRenderer;
class TPDFPicasso;
class TPDFType3InlineImage;

// Draws an image XObject met by Do (Ref: the reference it was reached
// through, or null) on the renderer's canvas with the current device matrix
// and fill colour.
void DrawImageXObject(TPDFRenderer& Renderer, TPDFStream* Image, TPDFIndRef* Ref,
                      TPDFPicasso* Picasso, const TPDFXForm& Mat, TColor FillColor);

// Reads the inline image after a BI token at Pos (0-based, after BI) of
// Content and, when Picasso is given, draws it like an image XObject; true
// with Pos after the image's data when an image was found.
bool DrawInlineImage(TPDFRenderer& Renderer, std::string_view Content, size_t& Pos,
                     TPDFDictionary* Resources, TPDFPicasso* Picasso, const TPDFXForm& Mat,
                     TColor FillColor);

// Reads an inline image of a Type 3 glyph procedure through the image
// decoder, for the Type 3 rasterizer (a TPDFType3InlineImageParser). The
// fonts library sits below the renderer and its decoder: whoever makes a
// font collection hands it this.
std::unique_ptr<TPDFType3InlineImage> ParseType3InlineImage(std::string_view Text, size_t& Pos);

}  // namespace velmo
