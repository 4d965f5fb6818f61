// The bracket around every piece of HTML text the public class draws or
// measures, table cells included: the painter's plain-text state is taken on
// entry, reset, and put back on every way out.
#pragma once

#include <string>

#include "content/Painter.h"

namespace velmo {

// The painter's state for the length of one HTML call: taken on entry, reset
// to the plain defaults (and, for drawing, every text-state value marked to
// be written again), and put back on every way out, also when an exception
// passes.
class THTMLStateGuard {
public:
    THTMLStateGuard(TPDFPainter& P, bool Drawing) : FPainter(P), FSaved(P.GetState()) {
        P.Reset();
        if (Drawing) P.ClearTextFormatting();
    }
    ~THTMLStateGuard() {
        // The state names a font of the document, which lives on through the
        // call, so restoring cannot fail; a destructor must not throw anyway.
        try {
            FPainter.SetState(FSaved);
        } catch (...) {
        }
    }
    THTMLStateGuard(const THTMLStateGuard&) = delete;
    THTMLStateGuard& operator=(const THTMLStateGuard&) = delete;

private:
    TPDFPainter& FPainter;
    std::string FSaved;
};

}  // namespace velmo
