#pragma once

#include "storage/stored_row.h"

#include <QString>

namespace talven {

// Asks before a save replaces a stored image that is not the one the window opened with
// (another workstation saved or deleted it since, or the window could not read it). viewName
// is "Front and Back Views" or "Side Views"; madeHere says the other save (or deletion) was made
// in another window of this workstation. True when the answer is Yes; No (also Return, the
// default) and Escape keep the other drawing.
bool askToReplaceStoredImage(const QString& viewName, const StoredRow& openedWith,
                             const StoredRow& storedNow, bool madeHere = false);

// Whether replacing storedNow needs that question, for a window that opened with openedWith.
bool needsReplaceQuestion(const StoredRow& openedWith, const StoredRow& storedNow);

} // namespace talven
