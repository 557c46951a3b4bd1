/*
 * Allocates, measures, converts and frees texts whose byte count sits just before their
 * characters. Callers hold a pointer to the first character, so measuring and freeing step back
 * over the prefix to the start of the malloc block. Only pointers made by allocText may therefore
 * be given to freeText.
 */
#include "platform/com/text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace talven::com {

namespace {

constexpr std::size_t PrefixBytes = sizeof(std::uint32_t);

char* blockOf(BSTR text) {
    return reinterpret_cast<char*>(text) - PrefixBytes;
}

} // namespace

BSTR allocText(const OLECHAR* characters, std::size_t length) {
    // The byte count must fit its 32-bit prefix.
    if (length > (std::numeric_limits<std::uint32_t>::max() - PrefixBytes) / sizeof(OLECHAR) - 1) {
        return nullptr;
    }
    // The count leaves out the closing zero: "ab" stores 4 in a block of 10 bytes.
    const std::uint32_t bytes = std::uint32_t(length * sizeof(OLECHAR));
    char* block = static_cast<char*>(std::malloc(PrefixBytes + bytes + sizeof(OLECHAR)));
    if (!block) {
        return nullptr;
    }
    std::memcpy(block, &bytes, PrefixBytes);
    auto* text = reinterpret_cast<OLECHAR*>(block + PrefixBytes);
    if (characters) {
        std::memcpy(text, characters, bytes);
    } else {
        // Without source characters the caller gets a zeroed buffer of the requested length to
        // fill in.
        std::memset(text, 0, bytes);
    }
    text[length] = 0;
    return text;
}

void freeText(BSTR text) {
    if (text) {
        std::free(blockOf(text));
    }
}

UINT textByteLength(BSTR text) {
    if (!text) {
        return 0;
    }
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, blockOf(text), PrefixBytes);
    return bytes;
}

UINT textLength(BSTR text) {
    return textByteLength(text) / sizeof(OLECHAR);
}

QString toQString(BSTR text) {
    if (!text) {
        return QString();
    }
    return QString(reinterpret_cast<const QChar*>(text), qsizetype(textLength(text)));
}

BSTR toBstr(const QString& text) {
    // An empty string still gets a block, with count 0, so null here means the allocation failed.
    BSTR copy = allocText(reinterpret_cast<const OLECHAR*>(text.utf16()), std::size_t(text.size()));
    if (!copy) {
        throw std::bad_alloc();
    }
    return copy;
}

} // namespace talven::com
