// IconTable.h: IconTable, the glyph drawn for each icon code point the interface uses.
#pragma once

#include <span>
#include <string>

namespace Plastivox {

// The icon fonts are the free Font Awesome 5 faces; a few code points the interface names are
// missing there and are drawn with the nearest glyph that exists.
class IconTable {
public:
    struct Entry {
        char32_t CodePoint;  // as the interface names it
        char32_t Drawn;      // the glyph drawn for it
    };

    static std::span<const Entry> Entries();
    // The glyph drawn for a code point (itself when it is not remapped).
    static char32_t Drawn(char32_t codePoint);
    // Drawn(codePoint) as UTF-8, for ImGui's text functions.
    static std::string Utf8(char32_t codePoint);
    // The same for a glyph given as UTF-8 text of one code point (a tool's Icon).
    static std::string Utf8(const char* glyph);
};

}  // namespace Plastivox
