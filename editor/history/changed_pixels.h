#pragma once

#include <QImage>
#include <QPoint>

#include <vector>

namespace talven::history {

// A rectangle of a canvas's raster as it was before an action and as the action left it.
struct PixelPatch {
    QPoint at;
    QImage before;
    QImage after;
};

// The pixels that differ between two rasters of the same size and format, as patches covering
// runs of changed 16 x 16 tiles: a long thin stroke keeps a band of tiles along its path, not the
// whole rectangle around it.
std::vector<PixelPatch> changedPixels(const QImage& before, const QImage& after);

} // namespace talven::history
