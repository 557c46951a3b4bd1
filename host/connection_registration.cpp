/*
 * Lists the registry values that tie the connection class's identifier and its registered name to
 * each other and to the library file; server_entry_points.cpp joins them to the diagram class's
 * values for both registering and unregistering.
 */
#include "host/connection_registration.h"

#include "platform/com/guid.h"
#include "prjTalvenDLL/prjTalvenDLL.h"

namespace talven {

// libraryPath may be empty on removal, because changeRegistration insists on a path only when
// installing.
QList<com::RegistryValue> connectionClassRegistration(const QString& libraryPath) {
    const QString clsid = com::guidToString(CLSID_Connection);
    const QString progId = QStringLiteral(TALVEN_PROGID_Connection);
    const QString classKey = QStringLiteral("CLSID\\") + clsid;
    return {
        {classKey, QString(), progId},
        {classKey + QStringLiteral("\\ProgID"), QString(), progId},
        {classKey + QStringLiteral("\\InprocServer32"), QString(), libraryPath},
        {classKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
         QStringLiteral("Apartment")},
        {progId, QString(), progId},
        {progId + QStringLiteral("\\CLSID"), QString(), clsid},
    };
}

} // namespace talven
