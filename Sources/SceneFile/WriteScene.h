// WriteScene.h: WriteScene, the current scene (items, hierarchy, visible attributes and their
// animation tracks) as scene-file text.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Plastivox {

// Writes the whole file to the stream. Returns an empty text on success, else the reason the
// text is unusable (a per-vertex array that could not be compressed); the stream then holds a
// partial file that the caller must not keep. Texts that a scene file cannot hold (line breaks,
// lone brace words) are written cleaned, each with a warning naming item and attribute. Reads
// the registry and the track map only.
std::string WriteScene(std::ostream& stream, std::vector<std::string>* warnings = nullptr);

// "Smooth", "Linear" or "Stepped"; "Smooth" for any other mode.
const char* InterpolationName(int mode);

}  // namespace Plastivox
