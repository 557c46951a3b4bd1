#pragma once

#include <QString>

namespace talven {

// The description of the failure being handled (call inside a catch block): a toolkit or data
// failure's own text, or a plain description of anything else.
QString currentFailureDescription();

// Shows that description in a message box with only an OK button and no title of its own. A
// database failure told in plain words gets what happens next (whatNext, when given) after
// them, before the driver's detail; any other failure gets it after its description.
void showCurrentFailure(const QString& whatNext = {});

} // namespace talven
