// What the forms library still offers the renderer through its hooks: the
// collecting text funnel and the stamp pictures. The hooks stay empty until
// this runs.
#pragma once

namespace velmo {

// Installs every service; safe to call more than once and from several
// threads (only the first call does the work).
void InstallFormsServices();

}  // namespace velmo
