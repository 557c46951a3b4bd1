#include "editor/history/changed_pixels.h"

#include <algorithm>
#include <cstring>

namespace talven::history {

namespace {

constexpr int Tile = 16;

} // namespace

// The copy is allocated and not filled: only the tiles kept are ever read.
RasterBefore::RasterBefore(const QImage& raster)
    : pixels_(raster.size(), raster.format()), columns_((raster.width() + Tile - 1) / Tile),
      rows_((raster.height() + Tile - 1) / Tile) {
    kept_.assign(size_t(columns_) * size_t(rows_), false);
}

void RasterBefore::keep(const QImage& raster, const QRect& area) {
    // A stroke's next segment mostly lies in the tiles its last one took: that is told first,
    // from the area's tiles within the grid, before anything is asked of the images (whatever
    // is outside the raster, or a raster of another size, keeps nothing either way).
    if (!lastKept_.isEmpty() && !area.isEmpty()) {
        const int left = std::max(area.left() / Tile, 0);
        const int top = std::max(area.top() / Tile, 0);
        const int right = std::min(area.right() / Tile, columns_ - 1);
        const int bottom = std::min(area.bottom() / Tile, rows_ - 1);
        if (left >= lastKept_.left() && right <= lastKept_.right() && top >= lastKept_.top() &&
            bottom <= lastKept_.bottom()) {
            return;
        }
    }
    if (raster.size() != pixels_.size() || raster.format() != pixels_.format()) {
        return;
    }
    const QRect inside = area & raster.rect();
    if (inside.isEmpty()) {
        return;
    }
    const QRect tiles(QPoint(inside.left() / Tile, inside.top() / Tile),
                      QPoint(inside.right() / Tile, inside.bottom() / Tile));
    if (lastKept_.contains(tiles)) {
        return;
    }
    const int pixelBytes = raster.depth() / 8;
    uchar* const copy = pixels_.bits();
    const qsizetype copyLine = pixels_.bytesPerLine();
    for (int row = tiles.top(); row <= tiles.bottom(); ++row) {
        const int y = row * Tile;
        const int height = std::min(Tile, raster.height() - y);
        // Runs of tiles not kept yet are copied a row of pixels at a time.
        for (int column = tiles.left(); column <= tiles.right();) {
            if (isKept(column, row)) {
                ++column;
                continue;
            }
            const int first = column;
            while (column <= tiles.right() && !isKept(column, row)) {
                kept_[size_t(row) * columns_ + column] = true;
                ++column;
            }
            const int x = first * Tile;
            const size_t bytes = size_t(std::min(column * Tile, raster.width()) - x) * pixelBytes;
            for (int line = y; line < y + height; ++line) {
                std::memcpy(copy + line * copyLine + qsizetype(x) * pixelBytes,
                            raster.constScanLine(line) + qsizetype(x) * pixelBytes, bytes);
            }
        }
    }
    keptTiles_ |= tiles;
    lastKept_ = tiles;
}

bool RasterBefore::tilesDiffer(const QImage& after, int first, int last, int row) const {
    const int pixelBytes = after.depth() / 8;
    const int x = first * Tile;
    const int y = row * Tile;
    const qsizetype offset = qsizetype(x) * pixelBytes;
    const size_t bytes =
        size_t(std::min((last + 1) * Tile, after.width()) - x) * size_t(pixelBytes);
    for (int line = y; line < std::min(y + Tile, after.height()); ++line) {
        if (std::memcmp(pixels_.constScanLine(line) + offset, after.constScanLine(line) + offset,
                        bytes) != 0) {
            return true;
        }
    }
    return false;
}

std::vector<PixelPatch> RasterBefore::changesTo(const QImage& after) const {
    std::vector<PixelPatch> patches;
    if (after.size() != pixels_.size() || after.format() != pixels_.format()) {
        // Nothing can be compared piece by piece: the whole raster is the change.
        patches.push_back({QPoint(0, 0), pixels_, after});
        return patches;
    }
    for (int row = keptTiles_.top(); row <= keptTiles_.bottom(); ++row) {
        const int y = row * Tile;
        const int height = std::min(Tile, after.height() - y);
        int runStart = -1;
        // Most of the tiles a stroke's segments kept are as they were (a segment keeps the
        // tiles of its whole bounding box): a run of kept tiles is first compared whole, a line
        // at a time, and its tiles one by one only when it holds a difference.
        int differingThrough = -1;
        // One step past the last column closes a run that reaches the right of the kept tiles.
        for (int column = keptTiles_.left(); column <= keptTiles_.right() + 1; ++column) {
            if (column > differingThrough && column <= keptTiles_.right() && isKept(column, row)) {
                int last = column;
                while (last < keptTiles_.right() && isKept(last + 1, row)) {
                    ++last;
                }
                if (!tilesDiffer(after, column, last, row)) {
                    // Nothing is open: the column before was not kept.
                    column = last;
                    continue;
                }
                differingThrough = last;
            }
            const int x = column * Tile;
            const bool changed = column <= keptTiles_.right() && isKept(column, row) &&
                                 tilesDiffer(after, column, column, row);
            if (changed && runStart < 0) {
                runStart = x;
            } else if (!changed && runStart >= 0) {
                const QRect run(runStart, y, std::min(x, after.width()) - runStart, height);
                patches.push_back({run.topLeft(), pixels_.copy(run), after.copy(run)});
                runStart = -1;
            }
        }
    }
    return patches;
}

} // namespace talven::history
