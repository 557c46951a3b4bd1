#include "editor/frmAnatomicalDiagram.h"

#include <cmath>

namespace talven {

using namespace toolkit;

// The canvases extend past the window's client area to the right and at the bottom. What is
// drawn there is never seen, yet it would be stored and printed, so pencil, eraser, lines and
// stamped text are kept to the part of each canvas inside the client area; whatever the
// picture, the template or a stored image holds outside it stays as it is.
void frmAnatomicalDiagram::clipDrawingToClientArea() {
    for (PictureBox* canvas : {Picture1, Picture2}) {
        const double left = std::max(0.0, -canvas->Left());
        const double top = std::max(0.0, -canvas->Top());
        const double right = std::min(canvas->Width(), ClientWidth - canvas->Left());
        const double bottom = std::min(canvas->Height(), ClientHeight - canvas->Top());
        const int x = int(std::ceil(twipsToPixels(left)));
        const int y = int(std::ceil(twipsToPixels(top)));
        const int width = std::max(0, int(std::floor(twipsToPixels(right))) - x);
        const int height = std::max(0, int(std::floor(twipsToPixels(bottom))) - y);
        // An empty rectangle that is not null: nothing of the canvas is seen, nothing is drawn.
        canvas->setDrawingClip(width > 0 && height > 0 ? QRect(x, y, width, height)
                                                       : QRect(0, 0, 0, 0).adjusted(0, 0, -1, -1));
    }
}

} // namespace talven
