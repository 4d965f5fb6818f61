// Which optional content one pass shows: the rule the renderer draws by,
// kept apart from it so that readers of content that do not draw (the
// plain text extractor) hide exactly what a render of the same view hides.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Objects.h"
#include "document/OptionalContent.h"

namespace velmo {

class TOptionalContentView {
public:
    // Neither is copied; both must outlive the view. An empty Find resolves
    // a reference by its own look-up.
    TOptionalContentView(const TVPLOCGStateList& States, const TPDFFindObjectEvent& Find)
        : FStates(States), FFind(Find) {}

    TPDFObject* FindObject(TPDFIndRef* Ref) const;

    // The group Ref under the states: Current when no entry names it; else
    // the last entry's state (Last) or Current and every entry's state.
    bool ShowOf(const TPDFIndRef* Ref, bool Current, bool Last) const;
    // A membership dictionary (/Type /OCMD): its visibility expression
    // where there is one that can be read, its groups and policy otherwise.
    bool OCMDVisible(TPDFDictionary* OCMD) const;
    // Whether an XObject or soft-mask group with this stream dictionary is
    // drawn by its /OC entry (only an indirect reference to a group or
    // membership dictionary counts). Current is the visibility around it.
    bool StreamVisible(TPDFDictionary* Dict, bool Current) const;

private:
    std::optional<bool> VisibilityExpression(TPDFObject* E, int Depth, int& Budget) const;

    const TVPLOCGStateList& FStates;
    const TPDFFindObjectEvent& FFind;
};

// The visibility of content under marked-content sections: each BMC or BDC
// opens a section that its EMC closes; an /OC section whose group or
// membership dictionary is off hides everything inside it, nested sections
// included. An EMC with no section open is ignored.
class TMarkedContentVisibility {
public:
    bool Visible = true;

    // Tag and Properties are the operands as written ("/OC", "/name");
    // Properties is empty for BMC. The name is looked up in the
    // /Properties of Resources.
    void Begin(const TOptionalContentView& View, std::string_view Tag, std::string_view Properties,
               TPDFDictionary* Resources);
    void End();
    size_t Depth() const { return FSaved.size() + FUnweighed; }

    // Sections nested deeper than this are still matched with their EMC
    // but not weighed: they keep the visibility around them. No real
    // content nests near it; it bounds what hostile content can make us
    // keep.
    static constexpr size_t kMaxDepth = size_t(1) << 16;

private:
    std::vector<bool> FSaved;  // the visibility to restore at each EMC
    size_t FUnweighed = 0;     // sections open beyond kMaxDepth
};

}  // namespace velmo
