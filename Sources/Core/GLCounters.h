// GLCounters.h: Plastivox::GLCounters, running counts of the GL objects the wrappers created and
// of the bytes they uploaded, so tests can check that a frame with nothing changed creates and
// uploads nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Plastivox {

// GL runs on the GUI thread only, so plain counters suffice. Buffer data, buffer sub-data,
// written mappings and texture images count as uploads (a null upload that only allocates does
// not); every wrapper constructor that makes a GL name counts as one object.
struct GLCounters {
    static inline std::uint64_t ObjectsCreated = 0;
    static inline std::uint64_t BytesUploaded = 0;
    // GL names a wrapper dropped because no context was current when it died: each one leaked
    // (or named another context's object). Stays 0 when everything is freed in time.
    static inline std::uint64_t NamesFreedWithoutContext = 0;

    static void Created() { ++ObjectsCreated; }
    static void Uploaded(std::size_t bytes) { BytesUploaded += bytes; }
    static void FreedWithoutContext() { ++NamesFreedWithoutContext; }
};

}  // namespace Plastivox
