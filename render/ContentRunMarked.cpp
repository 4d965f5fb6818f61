// The content interpreter's optional content: marked-content sections and
// the /OC entries of XObjects decide what is visible, by the rule of
// OptionalContentView.h.
#include "render/ContentRun.h"

namespace velmo {

using TRun = TPDFRenderer::TContentRun;

void TRun::BeginMarkedContent(std::string_view Tag, std::string_view Properties) {
    // Visible may have been set from outside the sections (the annotation
    // pass starts visible): the sections start from the one in force.
    Marked.Visible = Visible;
    Marked.Begin(OCView(), Tag, Properties, Resources);
    Visible = Marked.Visible;
}

void TRun::EndMarkedContent() {
    Marked.Visible = Visible;
    Marked.End();
    Visible = Marked.Visible;
}

}  // namespace velmo
