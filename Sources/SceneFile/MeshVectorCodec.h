// MeshVectorCodec.h: EncodeMeshVectors and DecodeMeshVectors, the text form of a per-vertex
// Vector3 array in a scene file (little-endian floats, one zstd frame, base64), and the size cap
// that keeps a damaged or hostile file from asking for unbounded memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Core/Math.h"
#include "Items/PropertyArray.h"

namespace Plastivox {

// The largest decompressed size, in bytes, that one array of a scene file may declare; larger
// frames are refused before anything is allocated. A setting: tests and tools may change it.
inline std::uint64_t SceneArraySizeCap = std::uint64_t{1} << 30;

// Test hook: when set, every compression fails (as zstd would on an internal error).
inline bool SceneCompressionFails = false;

// The base64 text of the zstd frame (level 9, content size in the header) of the elements;
// nullopt when compression failed.
std::optional<std::string> EncodeMeshVectors(std::span<const Vector3> elements);

// Empty on success, elements then holding size / 12 elements (trailing bytes are ignored).
// Otherwise an error text, elements untouched: bad base64, a frame without a usable content
// size, a size above SceneArraySizeCap, a damaged frame, or a frame that does not give exactly
// the declared size.
std::string DecodeMeshVectors(std::string_view text, PropertyArray<Vector3>& elements);

}  // namespace Plastivox
