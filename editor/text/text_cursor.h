#pragma once

#include <QString>

namespace talven {

// The text cursor of a label being typed is a trailing "|" of its caption: it counts as shown
// exactly when the caption ends with one. A typed "|" at the end is therefore taken for it.
inline constexpr QChar TextCursor = u'|';

inline bool cursorShown(const QString& caption) {
    return caption.endsWith(TextCursor);
}

inline QString withoutCursor(QString caption) {
    if (cursorShown(caption)) {
        caption.chop(1);
    }
    return caption;
}

// Removes the last character typed; a character outside the 16-bit range arrives as a
// surrogate pair and goes as a whole, so no half of it is left behind.
inline QString withoutLastCharacter(QString caption) {
    const qsizetype n = caption.size();
    const bool pair =
        n >= 2 && caption.at(n - 1).isLowSurrogate() && caption.at(n - 2).isHighSurrogate();
    caption.chop(pair ? 2 : 1);
    return caption;
}

} // namespace talven
