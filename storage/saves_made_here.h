#pragma once

#include "storage/stored_row.h"

#include <QString>

namespace talven {

// The stored row each admission's file name was left with by the last save or deletion made on
// this workstation (by this user's windows, whichever process), kept in a folder private to the
// user inside the scratch root. A replace question then tells another window here from another
// workstation. Nothing is kept, and nothing is known, without a usable scratch root.
void rememberSaveMadeHere(const QString& scratchRoot, const QString& idNum, const QString& fileName,
                          const StoredRow& row);
bool madeHere(const QString& scratchRoot, const QString& idNum, const QString& fileName,
              const StoredRow& row);

} // namespace talven
