#include "platform/os/paths.h"

namespace talven::os {

QString toNativePath(const QString& path) {
    QString native = path;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "drive\" + "\temp" style joins leave doubled separators; they mean one.
    while (native.contains(QLatin1String("//"))) {
        native.replace(QLatin1String("//"), QLatin1String("/"));
    }
    return native;
}

} // namespace talven::os
