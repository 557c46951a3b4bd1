#pragma once

#include <QtGlobal>
#include <cmath>

namespace talven::toolkit {

// Layout positions, mouse coordinates and line end points are in twips; the screen and the
// rasters are in pixels at a logical 96 dots per inch.
inline constexpr double TwipsPerPixel = 15.0;
inline constexpr int LogicalDpi = 96;

inline double twipsToPixels(double twips) {
    return twips / TwipsPerPixel;
}
inline int twipsToPixelsRounded(double twips) {
    return int(std::lround(twips / TwipsPerPixel));
}
inline double pixelsToTwips(double pixels) {
    return pixels * TwipsPerPixel;
}

} // namespace talven::toolkit
