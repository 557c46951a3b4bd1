#pragma once

#include "editor/frmAnatomicalDiagram.h"

#include <functional>

namespace talven {

// Saves one canvas's image under its stored name (Picture1 under objAD.FrontBack, Picture2
// under objAD.Side) with the host user's EmployeeCode, read at this moment. True when it was
// stored; otherwise the failure's message has been shown and blnSaveOK is False. Does not
// touch the canvas's flags: the caller decides what a success lowers. Save, the print paths
// and the draft recovery all save through here.
bool saveCanvas(frmAnatomicalDiagram& form, const frmAnatomicalDiagram::CanvasParts& parts);

// The Save command: deletes the stored image of each cleared canvas, stores each changed one,
// and lowers the changed flag of each canvas whose image was stored. When any step failed,
// blnDirty stays True (the failures' messages have been shown) and the result is false.
bool saveChanges(frmAnatomicalDiagram& form);

// Whether the window may close now: at once when nothing is unsaved, otherwise after the
// question "Do you want to save the changes before closing the application?" (Yes saves and
// allows closing only when everything was stored, No discards, Cancel keeps the window).
bool mayCloseWindow(frmAnatomicalDiagram& form);

// Listeners for the draft recovery: called after a canvas's image has been stored, and after
// the user chose to discard the unsaved changes (Exit, No). Each returns an id for
// removeSaveListener.
using CanvasSavedListener =
    std::function<void(frmAnatomicalDiagram&, const frmAnatomicalDiagram::CanvasParts&)>;
using ChangesDiscardedListener = std::function<void(frmAnatomicalDiagram&)>;
int addCanvasSavedListener(CanvasSavedListener listener);
int addChangesDiscardedListener(ChangesDiscardedListener listener);
void removeSaveListener(int id);

} // namespace talven
