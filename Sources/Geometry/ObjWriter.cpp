#include "Geometry/ObjWriter.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>
#include <tbb/info.h>
#include <tbb/parallel_pipeline.h>

#include "Geometry/AtomicFileWriter.h"

namespace Plastivox {

namespace {

// Lines per formatted chunk: a few hundred kilobytes of text, large enough that a write call and
// a task cost nothing per line, small enough that the chunks in flight stay a few megabytes.
constexpr std::size_t LinesPerChunk = 8192;

// One run of "v" lines (Triangles false) or "f" lines, by index of the first and past the last.
struct ObjChunk {
    bool Triangles = false;
    std::size_t Begin = 0;
    std::size_t End = 0;
};

std::vector<ObjChunk> Chunks(std::size_t positions, std::size_t triangles) {
    std::vector<ObjChunk> chunks;
    for (std::size_t begin = 0; begin < positions; begin += LinesPerChunk)
        chunks.push_back({false, begin, std::min(positions, begin + LinesPerChunk)});
    for (std::size_t begin = 0; begin < triangles; begin += LinesPerChunk)
        chunks.push_back({true, begin, std::min(triangles, begin + LinesPerChunk)});
    return chunks;
}

}  // namespace

std::filesystem::path WithExtension(const std::string& path, const std::string& extension) {
    std::filesystem::path file{path};
    file.replace_extension(extension);
    return file;
}

std::filesystem::path ObjSequenceFrameName(const std::string& path, int frame) {
    std::filesystem::path file{path};
    file.replace_extension();
    file += fmt::format("_{:04}", frame);
    file += ".obj";
    return file;
}

std::string WriteObjFile(const std::filesystem::path& file, const std::string& name, std::span<const Vector3> positions,
                         std::span<const std::uint32_t> triangles, const MeshExportOptions& options) {
    AtomicFileWriter writer{file, AtomicFileWriter::Mode::Text};
    if (!writer.Error().empty()) return writer.Commit();
    std::ofstream& out = writer.Stream();
    const auto write = [&](const fmt::memory_buffer& text) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    };

    std::string objectName = name;
    for (char& c : objectName)
        if (c == '\n' || c == '\r') c = ' ';
    fmt::memory_buffer header;
    fmt::format_to(std::back_inserter(header), "o {}\n\n", objectName);
    write(header);

    // The chunks are formatted on worker threads and written here in file order; the pipeline
    // keeps a few per thread in flight, so writing overlaps formatting and memory stays bounded.
    const std::vector<ObjChunk> chunks = Chunks(positions.size(), triangles.size() / 3);
    using Formatted = std::pair<const ObjChunk*, fmt::memory_buffer>;
    std::size_t next = 0;
    const auto take = [&](tbb::flow_control& control) -> std::size_t {
        if (next == chunks.size()) control.stop();
        return next++;
    };
    const auto format = [&](std::size_t index) {
        const ObjChunk* chunk = &chunks[index];
        fmt::memory_buffer text;
        auto to = std::back_inserter(text);
        if (!chunk->Triangles) {
            for (std::size_t i = chunk->Begin; i != chunk->End; ++i) {
                const Vector3 p = options.Apply(positions[i]);
                fmt::format_to(to, FMT_COMPILE("v {} {} {}\n"), p.x, p.y, p.z);
            }
        } else {
            for (std::size_t t = chunk->Begin; t != chunk->End; ++t) {
                const std::uint32_t* f = &triangles[3 * t];
                fmt::format_to(to, FMT_COMPILE("f {} {} {}\n"), f[0] + 1u, f[1] + 1u, f[2] + 1u);
            }
        }
        return Formatted{chunk, std::move(text)};
    };
    bool separated = false;
    const auto store = [&](const Formatted& piece) {
        // The empty line between the positions and the triangles.
        if (piece.first->Triangles && !separated) {
            out << '\n';
            separated = true;
        }
        if (out) write(piece.second);
    };
    try {
        const std::size_t inFlight = std::size_t(std::max(1, tbb::info::default_concurrency())) * 4;
        tbb::parallel_pipeline(inFlight, tbb::make_filter<void, std::size_t>(tbb::filter_mode::serial_in_order, take) &
                                             tbb::make_filter<std::size_t, Formatted>(tbb::filter_mode::parallel, format) &
                                             tbb::make_filter<Formatted, void>(tbb::filter_mode::serial_in_order, store));
    } catch (const std::exception& error) {
        // The target is untouched: the writer's destructor removes the temporary file.
        return fmt::format("Cannot write \"{}\": {}", file.string(), error.what());
    }
    if (!separated) out << '\n';
    return writer.Commit();
}

}  // namespace Plastivox
