// SceneCommands.h: SceneCommands, the commands of the menu and the command panel that build items
// in the current scene: nulls, deform stacks, deform effects with their reference nulls,
// materials, starter objects.
#pragma once

#include <string>

namespace Plastivox {

class DeformEffect;
class NullItem;

class SceneCommands {
public:
    // A null "Null" in the green of reference nulls; it becomes the only selected item.
    static NullItem* AddNull();
    // A "Deform Stack" at the scene root, bound to no mesh until moved under one.
    static void AddDeformStack();
    static void AddMatCapMaterial();
    // Hands the effect to the registry, which puts it in the stack of the first selected item
    // (with a reference null when asked).
    static void AddEffect(DeformEffect* effect, bool withReference);
    // A transform effect with its reference null under a setup null; the setup null ends as the
    // only selected item.
    static void AddTransformEffect();
    // A mesh of "ContentObjects/<name>.obj" with its own matcap material; the error, if any.
    static std::string AddStarterObject(const std::string& name);
};

}  // namespace Plastivox
