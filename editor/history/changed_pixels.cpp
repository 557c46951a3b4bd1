#include "editor/history/changed_pixels.h"

#include <algorithm>
#include <cstring>

namespace talven::history {

namespace {

constexpr int Tile = 16;

bool tileDiffers(const QImage& before, const QImage& after, int x, int y, int width, int height) {
    const qsizetype offset = qsizetype(x) * (before.depth() / 8);
    const size_t bytes = size_t(width) * size_t(before.depth() / 8);
    for (int row = y; row < y + height; ++row) {
        if (std::memcmp(before.constScanLine(row) + offset, after.constScanLine(row) + offset,
                        bytes) != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<PixelPatch> changedPixels(const QImage& before, const QImage& after) {
    std::vector<PixelPatch> patches;
    if (before.size() != after.size() || before.format() != after.format()) {
        // Nothing can be compared piece by piece: the whole raster is the change.
        patches.push_back({QPoint(0, 0), before, after});
        return patches;
    }
    const int columns = (after.width() + Tile - 1) / Tile;
    for (int y = 0; y < after.height(); y += Tile) {
        const int height = std::min(Tile, after.height() - y);
        int runStart = -1;
        // One step past the last column closes a run that reaches the right edge.
        for (int column = 0; column <= columns; ++column) {
            const int x = column * Tile;
            const bool changed =
                column < columns &&
                tileDiffers(before, after, x, y, std::min(Tile, after.width() - x), height);
            if (changed && runStart < 0) {
                runStart = x;
            } else if (!changed && runStart >= 0) {
                const QRect run(runStart, y, std::min(x, after.width()) - runStart, height);
                patches.push_back({run.topLeft(), before.copy(run), after.copy(run)});
                runStart = -1;
            }
        }
    }
    return patches;
}

} // namespace talven::history
