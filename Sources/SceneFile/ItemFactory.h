// ItemFactory.h: ItemFactory, the function that builds an item of one class from its name.
#pragma once

#include <functional>
#include <string>

namespace Plastivox {

class Scene;
class SceneItem;

// Builds a new item of its class under the scene with the given name. It neither registers the
// item nor makes the name unique (the scene reader keeps the stored names), and it builds no GL
// object, so scene files load and save without a context. An exception from the constructor
// passes through; the item's memory is released then.
using ItemFactory = std::function<SceneItem*(Scene* scene, std::string name)>;

}  // namespace Plastivox
