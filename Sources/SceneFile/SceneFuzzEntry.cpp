/*
 * Runs one scene load on arbitrary text, starting with a scene present and ending with a fresh one
 * and empty undo stacks, so that one input does not affect the next.
 */
#include "SceneFile/SceneFuzzEntry.h"

#include <vector>

#include "Items/Registry.h"
#include "Items/Undo.h"
#include "SceneFile/LoadScene.h"
#include "SceneFile/RegisterItemClasses.h"

namespace Plastivox {

std::string FuzzSceneLoad(std::string_view input) {
    RegisterItemClasses();
    if (!Registry::SceneRoot) Registry::NewScene("Fuzz");
    std::vector<std::string> warnings;
    std::string error = LoadSceneFromMemory(std::string{input}, "fuzz.plasto", &warnings);
    Registry::NewScene("Fuzz");
    UndoStack.clear();
    RedoStack.clear();
    return error;
}

}  // namespace Plastivox
