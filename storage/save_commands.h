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
// blnDirty stays True (the failures' messages have been shown) and the result is false. A
// canvas drawn on after its image was read stays changed (and the result is false), with no
// message: the drawing is still in the window, unsaved, as if drawn after the save.
bool saveChanges(frmAnatomicalDiagram& form);

// For a command that closes the window or puts the stored images back on the canvases once it
// has saved: lets the input still queued reach the window, and keeps as unsaved whatever drawing
// reached a canvas after its image was read (or, for a canvas not stored, after the command
// began). True when there was any; the physician is then told that it is not stored and why the
// command stops there (consequence, e.g. "the window stays open"), once for each new drawing.
bool drawingArrivedMeanwhile(frmAnatomicalDiagram& form, const QString& consequence);

// saveChanges for such a command: true only when everything the canvases hold is stored and
// nothing arrived meanwhile. Otherwise the physician has been told why (a failure's message, or
// the drawing that is not stored yet and the consequence).
bool saveEverything(frmAnatomicalDiagram& form, const QString& consequence);

// Whether the window may close now: at once when nothing is unsaved, otherwise after the
// question "Do you want to save the changes before closing the application?" (Yes saves and
// allows closing only when everything was stored, No discards, Cancel keeps the window).
bool mayCloseWindow(frmAnatomicalDiagram& form);

} // namespace talven
