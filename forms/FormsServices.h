// What the forms library offers the layers below it: the collecting text
// funnel, page text without rendering, the split of a page's text from its
// drawing, the stamp pictures, the page's annotation list, graphics-state
// balancing of content streams and the documents' interactive forms. The
// layers below reach them through hooks they declare, which stay empty until
// this runs.
#pragma once

namespace velmo {

// Installs every service; safe to call more than once and from several
// threads (only the first call does the work).
void InstallFormsServices();

}  // namespace velmo
