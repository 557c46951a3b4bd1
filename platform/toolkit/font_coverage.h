#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace talven::toolkit {

// What stands for a character no installed font can draw.
inline constexpr char16_t ReplacementCharacter = u'\uFFFD';

// The text with every character (grapheme cluster) that neither the font nor any font it falls
// back to can draw replaced by ReplacementCharacter, so it shows as a visible mark instead of an
// empty box or a solid bar. Each replaced character is added to missing (once) as "U+XXXX".
QString withDrawableCharacters(const QFont& font, const QString& text,
                               QStringList* missing = nullptr);

} // namespace talven::toolkit
