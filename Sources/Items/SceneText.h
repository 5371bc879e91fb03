// SceneText.h: CleanSceneText, which makes a text safe to store on one line of a scene file.
#pragma once

#include <string>

namespace Plastivox {

// Scene files hold names, paths and option texts as the rest of a line and find blocks by
// whitespace-separated brace words, so such a text must not end the line early or open or close
// a block. The text ends at its first NUL byte; line feeds and carriage returns become spaces; a
// word that is a lone "{" or "}" becomes "(" or ")". Everything else (quotes, tabs, UTF-8) stays.
// Returns whether the text changed.
bool CleanSceneText(std::string& text);

}  // namespace Plastivox
