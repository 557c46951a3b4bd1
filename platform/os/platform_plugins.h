#pragma once

#include <QString>
#include <QStringList>

namespace talven::os {

// The window toolkit's platform plugins, looked up the way the toolkit looks them up when it
// makes its application object, without starting any of them.

// The platforms the toolkit tries in turn, each "name" or "name:arguments": the
// ;-separated list in QT_QPA_PLATFORM, or else Wayland when a Wayland session is announced
// (WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland), X when DISPLAY is set, and X as the default.
QStringList platformCandidates();

// The plugin file that provides the platform key (case-insensitive), from the folder
// QT_QPA_PLATFORM_PLUGIN_PATH names, the platforms folders of QT_PLUGIN_PATH, the toolkit's
// plug-in folder and this program's folder; empty when there is none. Reads only the files'
// metadata.
QString platformPluginFile(const QString& key);

// All platform keys found there, for a message.
QStringList availablePlatforms();

} // namespace talven::os
