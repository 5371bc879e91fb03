// SaveScene.h: SaveScene, which writes the current scene to a scene file.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Plastivox {

// Writes the scene to a temporary file next to the path and moves it over the path only when
// every write succeeded, so a failed save leaves the old file as it was and no temporary file.
// Returns an empty text on success, else the message for the user, starting with the path.
// Warnings (texts saved cleaned) go to the standard error stream and, when given, to warnings.
std::string SaveScene(const std::filesystem::path& path, std::vector<std::string>* warnings = nullptr);

// Test hook: called with the file's stream after the last write, before it is closed.
inline std::function<void(std::ostream&)> SceneSaveAfterLastWrite;

}  // namespace Plastivox
