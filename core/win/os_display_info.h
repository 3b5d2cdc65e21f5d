// The install manager's description of this machine for its setup log:
// "LOCAL_MSOS_NAME", "LOCAL_MSOS_DETAILNAME" and "LOCAL_VOLUME_INFO",
// worked out once and kept in the environment properties.
#ifndef CORVALE_CORE_WIN_OS_DISPLAY_INFO_H
#define CORVALE_CORE_WIN_OS_DISPLAY_INFO_H

#include <string>

#include "core/os_display_name.h"

namespace corvale {

// What the system reports: version (refined like GetOsInfo's), product
// and suite, native architecture, product type number, R2 metric.
// False when the version query fails.
bool QueryOsDisplayFacts(OsDisplayFacts* facts);

// The serial number of the C: drive's volume in lower-case hex; a failed
// query counts as -1 ("ffffffff").
std::string VolumeSerialText();

// Fills the names when either of them is empty and the volume text when it
// is empty; values already present stay.
void FillOsDisplayProperties();

}  // namespace corvale

#endif
