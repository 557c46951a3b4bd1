#pragma once

#include <QString>

namespace talven::os {

// Whether the window toolkit can make its application object: one of the platforms it is going
// to try (QT_QPA_PLATFORM, or Wayland and X as the session announces them) has its plugin and,
// for X, Wayland and the frame buffer, a display that answers. The toolkit itself ends the whole
// process when no platform starts, so a caller asks first and reports a failure instead. False
// with the reason otherwise, also for platforms that cannot be checked before they start.
bool displayReachable(QString* reason);

} // namespace talven::os
