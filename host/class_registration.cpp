/*
 * Builds the registry entries as a list in memory and leaves writing them to the caller. COM
 * follows them from the registered name to the class id, and from the class's InprocServer32 key
 * to the library to load. The class and its interface both lead to the type library by its id, so
 * the ids, the version and the path are each worked out once and reused.
 */
#include "host/class_registration.h"

#include "platform/com/guid.h"
#include "prjTalvenDLL/prjTalvenDLL.h"

#include <QFileInfo>

namespace talven {

QList<com::RegistryValue> classRegistration(const QString& libraryPath) {
    const QString clsid = com::guidToString(CLSID_clsAnatomicalDiagram);
    const QString libid = com::guidToString(LIBID_prjTalvenDLL);
    const QString iid = com::guidToString(IID__clsAnatomicalDiagram);
    const QString progId = QStringLiteral(TALVEN_PROGID_clsAnatomicalDiagram);
    // The same text goes under the class, the interface and the type library's own key. They must
    // agree, as a reader joins the interface's TypeLib id and Version to find that key: major 2
    // and minor 1 would give "2.1".
    const QString version =
        QStringLiteral("%1.%2").arg(TALVEN_TYPELIB_VERSION_MAJOR).arg(TALVEN_TYPELIB_VERSION_MINOR);
    const QString classKey = QStringLiteral("CLSID\\") + clsid;
    const QString interfaceKey = QStringLiteral("Interface\\") + iid;
    const QString typeLibKey = QStringLiteral("TypeLib\\%1\\%2").arg(libid, version);
    // Each entry is a key, a value name and the data; an entry with no name sets the key's default
    // value.
    return {
        {classKey, QString(), progId},
        {classKey + QStringLiteral("\\ProgID"), QString(), progId},
        {classKey + QStringLiteral("\\InprocServer32"), QString(), libraryPath},
        {classKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
         QStringLiteral("Apartment")},
        {classKey + QStringLiteral("\\TypeLib"), QString(), libid},
        {classKey + QStringLiteral("\\VERSION"), QString(), version},
        {progId, QString(), progId},
        {progId + QStringLiteral("\\CLSID"), QString(), clsid},
        {interfaceKey, QString(), QStringLiteral("_clsAnatomicalDiagram")},
        {interfaceKey + QStringLiteral("\\TypeLib"), QString(), libid},
        {interfaceKey + QStringLiteral("\\TypeLib"), QStringLiteral("Version"), version},
        {typeLibKey, QString(), QStringLiteral(TALVEN_TYPELIB_NAME)},
        // The library carries its own type information.
        {typeLibKey + QStringLiteral("\\%1\\linux").arg(TALVEN_TYPELIB_LOCALE), QString(),
         libraryPath},
        {typeLibKey + QStringLiteral("\\FLAGS"), QString(), QStringLiteral("0")},
        {typeLibKey + QStringLiteral("\\HELPDIR"), QString(),
         QFileInfo(libraryPath).absolutePath()},
    };
}

} // namespace talven
