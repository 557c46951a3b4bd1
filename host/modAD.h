#pragma once

#include <QString>

namespace talven {

class clsAnatomicalDiagram;
class frmAnatomicalDiagram;

// The diagram object the editor reads its context from. Creates an empty one on first use
// when no ShowForm has set it.
clsAnatomicalDiagram* objAD();
void setObjAD(clsAnatomicalDiagram* diagram);

// The editor window, created once per load of the library.
frmAnatomicalDiagram& editorWindow();

// Folder that plays the system drive: the system directory's path up to its first backslash.
QString GetWindowsDrive();
// Returns the part of source before the first delimiter and leaves the rest in source; all of
// source (leaving it empty) when the delimiter does not occur.
QString NextToken(QString& source, QString& delimiter);

} // namespace talven
