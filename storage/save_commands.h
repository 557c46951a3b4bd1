#pragma once

#include "editor/frmAnatomicalDiagram.h"

namespace talven {

// Saves one canvas's image under its stored name (Picture1 under objAD.FrontBack, Picture2
// under objAD.Side) with the host user's EmployeeCode, read at this moment. True when it was
// stored; otherwise the failure's message has been shown and blnSaveOK is False. Does not
// touch the canvas's flags: the caller decides what a success lowers. A success is reported to
// the draft recovery (canvasSaved), whose draft of the canvas then goes. Save and the print
// paths save through here.
bool saveCanvas(frmAnatomicalDiagram& form, const frmAnatomicalDiagram::CanvasParts& parts);

// The Save command: deletes the stored image of each cleared canvas, stores each changed one,
// and lowers the changed flag of each canvas whose image was stored. When any step failed,
// blnDirty stays True (the failures' messages have been shown) and the result is false.
bool saveChanges(frmAnatomicalDiagram& form);

// Whether the window may close now: at once when nothing is unsaved, otherwise after the
// question "Do you want to save the changes before closing the application?" (Yes saves and
// allows closing only when everything was stored, No discards, Cancel keeps the window).
bool mayCloseWindow(frmAnatomicalDiagram& form);

} // namespace talven
