// ValueKinds.h: the attribute value kinds (Boolean, Integer, Float, ColorRgb, ColorRgba, File,
// ItemId, Choice, and the mesh-property kinds of MeshProperty.h), their payloads TFile and
// TChoice, and the kind index order used by the scene file, undo, animation and the editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Items/MeshProperty.h"
#include "Items/Value.h"

namespace Plastivox {

// Payload of Choice: the chosen index into the option names (string literals).
struct TChoice {
    std::int32_t Selected = 0;
    std::vector<const char*> Options;
};

// Payload of File: the path, the accepted extensions (without the dot), the filter label and the
// caption of the open dialog.
struct TFile {
    std::string Path;
    std::vector<const char*> Extensions;
    std::string FilterName;
    std::string Caption;
};

#define PLASTIVOX_SCALAR_KIND(KindName, Payload)                  \
    struct KindName : Value<KindName, Payload> {                  \
        using Value<KindName, Payload>::Value;                    \
        bool IsScalar() const override { return true; }           \
    }

PLASTIVOX_SCALAR_KIND(Boolean, bool);
PLASTIVOX_SCALAR_KIND(Integer, std::int32_t);
PLASTIVOX_SCALAR_KIND(Float, float);
PLASTIVOX_SCALAR_KIND(ColorRgb, Color3);
PLASTIVOX_SCALAR_KIND(ColorRgba, Color4);
PLASTIVOX_SCALAR_KIND(File, TFile);
PLASTIVOX_SCALAR_KIND(ItemId, std::uint64_t);  // 0 = no item
PLASTIVOX_SCALAR_KIND(Choice, TChoice);

#undef PLASTIVOX_SCALAR_KIND

using MeshPropertyView3 = MeshPropertyView<Vector3>;
using MeshProperty3 = MeshProperty<Vector3>;
using MeshPropertyView2 = MeshPropertyView<Vector2>;
using MeshProperty2 = MeshProperty<Vector2>;

// The kind index: the tag of an attribute's value.
enum class ValueIndex : std::size_t {
    Boolean = 0,
    Integer = 1,
    Float = 2,
    ColorRgb = 3,
    ColorRgba = 4,
    MeshPropertyView3 = 5,
    MeshProperty3 = 6,
    MeshPropertyView2 = 7,
    MeshProperty2 = 8,
    File = 9,
    ItemId = 10,
    Choice = 11,
};

}  // namespace Plastivox
