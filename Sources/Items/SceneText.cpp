/*
 * Rewrites the text in place, cutting at the NUL first so that the brace test sees the final end
 * of the text: a "{" just before the cut counts as the last word.
 */
#include "Items/SceneText.h"

#include <cstddef>

namespace Plastivox {

namespace {

// The separators of the scene reader's words.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

bool CleanSceneText(std::string& text) {
    bool changed = false;
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
        changed = true;
    }
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
            changed = true;
        }
    }
    const std::size_t size = text.size();
    for (std::size_t i = 0; i != size; ++i) {
        if (text[i] != '{' && text[i] != '}') continue;
        // Either end of the text counts as a separator. "a { b" becomes "a ( b", while "a{ b" and
        // "{}" stay as they are.
        const bool alone = (i == 0 || IsSeparator(text[i - 1])) && (i + 1 == size || IsSeparator(text[i + 1]));
        if (!alone) continue;
        text[i] = text[i] == '{' ? '(' : ')';
        changed = true;
    }
    return changed;
}

}  // namespace Plastivox
