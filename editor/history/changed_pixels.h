#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <vector>

namespace talven::history {

// A rectangle of a canvas's raster as it was before an action and as the action left it.
struct PixelPatch {
    QPoint at;
    QImage before;
    QImage after;
};

// The raster as an action found it, kept one 16 x 16 tile at a time: all at once, or each tile
// just before it is first drawn on, so that a stroke copies and later compares only the tiles it
// crossed, not the whole canvas.
class RasterBefore {
public:
    RasterBefore() = default;
    // Keeps nothing yet; the tiles are taken from rasters of this one's size and format.
    explicit RasterBefore(const QImage& raster);

    // Copies the tiles of the area that are not kept yet, from the raster as it still is.
    void keep(const QImage& raster, const QRect& area);
    void keepAll(const QImage& raster) { keep(raster, raster.rect()); }

    // The pixels of the kept tiles that differ in the raster the action left, as patches covering
    // runs of changed tiles: a long thin stroke keeps a band of tiles along its path, not the
    // whole rectangle around it. A raster of another size or format is one change as a whole,
    // which needs every tile kept (the raster is kept whole before it is replaced).
    std::vector<PixelPatch> changesTo(const QImage& after) const;

private:
    bool isKept(int column, int row) const { return kept_[size_t(row) * columns_ + column]; }
    // Whether any pixel of the tiles from column first to last of the row differs.
    bool tilesDiffer(const QImage& after, int first, int last, int row) const;

    QImage pixels_; // the raster's size; only the kept tiles hold its pixels
    std::vector<bool> kept_;
    int columns_ = 0;
    int rows_ = 0;
    QRect keptTiles_; // in tiles: the bounds of those kept
    QRect lastKept_;  // in tiles: an area all of whose tiles are kept
};

} // namespace talven::history
