#pragma once

#include "storage/save_commands.h"

namespace talven {

// Called by the save commands.
void notifyCanvasSaved(frmAnatomicalDiagram& form, const frmAnatomicalDiagram::CanvasParts& parts);
void notifyChangesDiscarded(frmAnatomicalDiagram& form);

} // namespace talven
