#include "Geometry/ObjWriter.h"

#include <fmt/format.h>
#include <fmt/os.h>

#include "Geometry/AtomicFileWriter.h"

namespace Plastivox {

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

    std::string objectName = name;
    for (char& c : objectName)
        if (c == '\n' || c == '\r') c = ' ';

    fmt::memory_buffer line;
    const auto flushLine = [&] {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        line.clear();
    };
    fmt::format_to(std::back_inserter(line), "o {}\n\n", objectName);
    flushLine();
    for (const Vector3& position : positions) {
        const Vector3 p = options.Apply(position);
        fmt::format_to(std::back_inserter(line), "v {} {} {}\n", p.x, p.y, p.z);
        flushLine();
    }
    out << '\n';
    out.flush();
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        fmt::format_to(std::back_inserter(line), "f {} {} {}\n", triangles[i] + 1u, triangles[i + 1] + 1u,
                       triangles[i + 2] + 1u);
        flushLine();
    }
    return writer.Commit();
}

}  // namespace Plastivox
