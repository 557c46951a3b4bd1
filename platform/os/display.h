#pragma once

#include <QString>

namespace talven::os {

// Whether a window can be shown: the display the window toolkit is going to use is named and,
// for an X display, answers. The toolkit itself ends the whole process when it cannot reach
// its display, so a caller asks first and reports a failure instead.
bool displayReachable(QString* reason);

} // namespace talven::os
