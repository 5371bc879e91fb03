/*
 * Converts an array of Vector3 to text and back through a zstd frame wrapped in base64. Decoding
 * runs the steps in reverse and checks each one: base64, then the size in the frame header, then
 * the decompressed byte count. The result is built in a local array and moved to the caller at the
 * very end, which is why an error leaves the caller's array alone.
 */
#include "SceneFile/MeshVectorCodec.h"

#include <bit>
#include <cstring>
#include <memory>

#include <zstd.h>

#include "SceneFile/Base64.h"

namespace Plastivox {

// The raw layout is three little-endian floats per element, which is the memory layout here.
static_assert(sizeof(Vector3) == 12);
static_assert(std::endian::native == std::endian::little);

std::optional<std::string> EncodeMeshVectors(std::span<const Vector3> elements) {
    if (SceneCompressionFails) return std::nullopt;
    const std::size_t rawSize = elements.size_bytes();
    // ZSTD_compressBound gives the worst-case size, so compression cannot run out of room; the
    // string is cut to the real size afterwards.
    std::string frame(ZSTD_compressBound(rawSize), '\0');
    const std::size_t size = ZSTD_compress(frame.data(), frame.size(), elements.data(), rawSize, 9);
    if (ZSTD_isError(size)) return std::nullopt;
    frame.resize(size);
    return Base64Encode(frame);
}

std::string DecodeMeshVectors(std::string_view text, PropertyArray<Vector3>& elements) {
    std::string frame;
    if (std::string error = Base64Decode(text, frame); !error.empty()) return error;
    const unsigned long long declared = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (declared == ZSTD_CONTENTSIZE_UNKNOWN) return "the frame does not declare its size";
    if (declared == ZSTD_CONTENTSIZE_ERROR) return "not a zstd frame";
    if (declared > SceneArraySizeCap)
        return "the frame declares " + std::to_string(declared) + " bytes, more than the limit of " +
               std::to_string(SceneArraySizeCap);
    // Rounds down to whole elements: 24 bytes give 2, and 28 bytes also give 2 with 4 left over.
    const std::size_t count = static_cast<std::size_t>(declared / 12);
    // The usual case, whole elements: straight into the array, no copy.
    if (declared % 12 == 0) {
        PropertyArray<Vector3> array{PropertyArray<Vector3>::NoInitTag{}, count};
        const std::size_t size = ZSTD_decompress(array.Data(), declared, frame.data(), frame.size());
        if (ZSTD_isError(size)) return ZSTD_getErrorName(size);
        if (size != declared) return "the frame holds fewer bytes than it declares";
        elements = std::move(array);
        return {};
    }
    // zstd needs room for the whole frame, so 28 bytes cannot go straight into a 24-byte array.
    // They are unpacked here and the first 24 copied.
    std::unique_ptr<char[]> buffer{new char[declared]};
    const std::size_t size = ZSTD_decompress(buffer.get(), declared, frame.data(), frame.size());
    if (ZSTD_isError(size)) return ZSTD_getErrorName(size);
    if (size != declared) return "the frame holds fewer bytes than it declares";
    PropertyArray<Vector3> array{PropertyArray<Vector3>::NoInitTag{}, count};
    if (count) std::memcpy(static_cast<void*>(array.Data()), buffer.get(), count * sizeof(Vector3));
    elements = std::move(array);
    return {};
}

}  // namespace Plastivox
