// StarterObject.h: StarterObject, one entry of the starter-object menu: a mesh file and its
// thumbnail.
#pragma once

#include <string>

#include "Core/GLTags.h"
#include "Core/Texture2D.h"

namespace Plastivox {

// "ContentObjects/<Name>.obj" and "ContentObjects/<Name>.png" in the working directory.
struct StarterObject {
    std::string Name;
    Texture2D Thumbnail{NoCreate};  // RGBA8, mipmapped; no GL name in a headless window
};

}  // namespace Plastivox
