#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace talven::toolkit {

// Colours are 32-bit values with red in the low byte (0x00BBGGRR). Values with the high bit set
// name a system colour by index in the low byte, resolved against the application's palette
// at the moment of drawing.
using OLE_COLOR = std::uint32_t;

inline constexpr OLE_COLOR vbBlack = 0x000000;
inline constexpr OLE_COLOR vbRed = 0x0000FF;
inline constexpr OLE_COLOR vbWhite = 0xFFFFFF;
inline constexpr OLE_COLOR vbButtonFace = 0x8000000F;
inline constexpr OLE_COLOR vbButtonText = 0x80000012;
inline constexpr OLE_COLOR vbWindowBackground = 0x80000005;
inline constexpr OLE_COLOR vbWindowText = 0x80000008;
inline constexpr OLE_COLOR vbHighlightText = 0x8000000E;

// System colours are taken from the given palette (by default the application's).
QColor resolveColor(OLE_COLOR color);
QColor resolveColor(OLE_COLOR color, const QPalette& palette);
OLE_COLOR toOleColor(const QColor& color);

} // namespace talven::toolkit
