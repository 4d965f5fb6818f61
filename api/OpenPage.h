// The selected document's open page, brought up to date before a call of
// the public class reads or copies anything.
#pragma once

namespace velmo {

class TVelmoPDFImpl;

// Writes what was drawn on the selected document's open page since its last
// flush into the page's content stream. The content writer keeps drawing in
// its own buffer and copies it into the page only when asked, so that a page
// drawn with many calls is not copied once per call; the forwarder asks
// before every call that is not one of the writer's own, so no call of the
// public class (a copy, a merge, a save, a render, text extraction, a look at
// the content) reads a page short of what was drawn on it. Only the selected
// document can hold such drawing: drawing reaches no other, and the call that
// moves the selection away is itself one that flushes first.
void SettleOpenPage(TVelmoPDFImpl& Lib);

}  // namespace velmo
