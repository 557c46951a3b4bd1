#pragma once

#include <QByteArray>
#include <QImage>

namespace talven::toolkit {

// Windows bitmap files of the plain kinds, read and written a whole row at a time with Qt's own
// format conversions. Any other file is left to Qt's image readers.

// The picture as a 24-bit bitmap file, bottom row first, as Qt's bitmap writer lays it out.
QByteArray encodeBitmap24(const QImage& image);

enum class PlainBitmap {
    NotPlain, // not an uncompressed 24- or 32-bit bitmap with a well-formed header and all its rows
    Refused,  // one, but too large: its pixels would take more than the limit
    Read,
};
// Reads an uncompressed 24- or 32-bit bitmap (red, green, blue and, if any, alpha in their usual
// places) into the image Qt's bitmap reader makes of it. The size is checked against the limit,
// in bytes at four a pixel, before anything is allocated.
PlainBitmap readPlainBitmap(const QByteArray& file, qint64 pixelByteLimit, QImage& image);

} // namespace talven::toolkit
