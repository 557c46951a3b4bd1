#pragma once

#include <QString>

namespace talven {

// Makes sure a QApplication runs on this thread for the editor window: the host's, or one made
// here and kept for the life of the library. False with the reason when there is none and
// none can be made (no display or platform plugin that starts, or not the process's main
// thread), when the host's application object is not a QApplication, or
// when this is not the application's thread.
bool ensureApplication(QString* reason);

} // namespace talven
