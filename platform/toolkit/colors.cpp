/*
 * Converts between 32-bit colour values and QColor. The high bit decides the path: with it, the
 * low byte picks a palette role; without it, the three low bytes are the colour itself.
 */
#include "platform/toolkit/colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace talven::toolkit {

namespace {

QPalette::ColorRole roleOfSystemColor(unsigned index) {
    switch (index) {
    case 0x05:
        return QPalette::Base;
    case 0x08:
        return QPalette::Text;
    case 0x0D:
        return QPalette::Highlight;
    case 0x0E:
        return QPalette::HighlightedText;
    case 0x0F:
        return QPalette::Button;
    case 0x12:
        return QPalette::ButtonText;
    case 0x11:
        return QPalette::PlaceholderText; // grey text
    case 0x14:
        return QPalette::Light;
    case 0x10:
        return QPalette::Dark;
    default:
        // An index not listed still gives a colour, that of window text.
        return QPalette::WindowText;
    }
}

} // namespace

QColor resolveColor(OLE_COLOR color) {
    return resolveColor(color, QGuiApplication::palette());
}

QColor resolveColor(OLE_COLOR color, const QPalette& palette) {
    if (color & 0x80000000u) {
        return palette.color(QPalette::Active, roleOfSystemColor(color & 0xFF));
    }
    // For example, 0x336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Alpha is dropped and the high bit stays clear, so a resolved system colour comes back as a fixed
// one.
OLE_COLOR toOleColor(const QColor& color) {
    return OLE_COLOR(color.red()) | (OLE_COLOR(color.green()) << 8) |
           (OLE_COLOR(color.blue()) << 16);
}

} // namespace talven::toolkit
