// LoadScene.h: LoadScene and LoadSceneFromMemory, which replace the current scene with the one
// of a scene file, and SceneResourceSetUp, the shell's hook into a load.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Plastivox {

// Called by a load that replaced the scene, after the items are registered and before their
// values are written: the shell builds its viewport, outliner and animation editor for the new
// scene there. Unset, nothing runs.
inline std::function<void()> SceneResourceSetUp;

// The largest scene file read; larger files are refused before they are read.
inline constexpr std::uintmax_t kSceneFileSizeLimit = std::uintmax_t{1} << 32;

// Loads the file. Returns an empty text on success, else the message for the user
// ("<path>:<line>: <reason>"); a failed load leaves the current scene, its tracks, undo stacks,
// selection and views as they were. Warnings (tolerated damage) go to warnings when given, else
// to the standard error stream. Nothing here opens any other file: the items read their files in
// the next change processing.
std::string LoadScene(const std::filesystem::path& path, std::vector<std::string>* warnings = nullptr);

// The same for a file's text; fileName names it in messages and becomes the root's name.
std::string LoadSceneFromMemory(std::string text, const std::string& fileName, std::vector<std::string>* warnings = nullptr);

}  // namespace Plastivox
