// UiFontSet.h: UiFontSet, the 21 interface fonts, and the global UiFonts.
#pragma once

#include <string>
#include <vector>

struct ImFont;

namespace Plastivox {

// Every entry points into the current ImGui context's font atlas once Load has run; none is
// null then (a font whose file cannot be read is replaced by ImGui's default font at the same
// size, with a warning naming the file).
struct UiFontSet {
    ImFont* Light17 = nullptr;
    ImFont* Regular17 = nullptr;
    ImFont* Italic17 = nullptr;
    ImFont* Semibold17 = nullptr;
    ImFont* Bold17 = nullptr;
    ImFont* Light15 = nullptr;
    ImFont* Regular15 = nullptr;
    ImFont* Italic15 = nullptr;
    ImFont* Semibold15 = nullptr;
    ImFont* Bold15 = nullptr;
    ImFont* Light19 = nullptr;
    ImFont* Regular19 = nullptr;
    ImFont* Italic19 = nullptr;
    ImFont* Semibold19 = nullptr;
    ImFont* Bold19 = nullptr;
    ImFont* IconLight17 = nullptr;
    ImFont* IconRegular17 = nullptr;
    ImFont* IconSolid17 = nullptr;
    ImFont* IconLight34 = nullptr;
    ImFont* IconRegular34 = nullptr;
    ImFont* IconSolid34 = nullptr;

    // The entries in load order.
    std::vector<ImFont*> All() const;

    // Clears the current context's atlas and adds the fonts from `directory` (ending in '/') at
    // their base size times `scale`; Regular17 becomes the default font. The light and regular
    // icon entries carry the solid face merged behind them, since the free light and regular
    // faces lack most glyphs. Returns the files that could not be read.
    std::vector<std::string> Load(float scale, const std::string& directory = "Fonts/");
};

// Set by the main window's initializeGL; cleared by its destructor.
inline UiFontSet UiFonts;

}  // namespace Plastivox
