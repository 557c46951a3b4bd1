#pragma once

#include "storage/stored_row.h"

#include <QString>

namespace talven {

// What the save would do to the stored image: store the drawing over it, or delete it (the
// view was cleared).
enum class StoredImageChange { Replace, Delete };

// Asks before a save replaces or deletes a stored image that is not the one the window opened
// with (another workstation saved or deleted it since, or the window could not read it).
// viewName is "Front and Back Views" or "Side Views"; madeHere says the other save (or deletion)
// was made in another window of this workstation. True when the answer is Yes; No (also Return,
// the default) and Escape keep the other drawing. A deletion is never asked about a row that is
// gone already.
bool askToReplaceStoredImage(const QString& viewName, const StoredRow& openedWith,
                             const StoredRow& storedNow, bool madeHere = false,
                             StoredImageChange change = StoredImageChange::Replace);

// Whether replacing storedNow needs that question, for a window that opened with openedWith.
bool needsReplaceQuestion(const StoredRow& openedWith, const StoredRow& storedNow);

} // namespace talven
