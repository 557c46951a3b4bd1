#include "platform/com/module.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace talven::com {

QString modulePath(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) {
        return QString();
    }
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

void pinModule(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) {
        return;
    }
    // No new load: only marks the already loaded library as never to be unloaded. For a program
    // rather than a library this finds nothing, which is as good.
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace talven::com
