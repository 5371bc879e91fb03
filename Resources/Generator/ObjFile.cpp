/*
 * Turns a triangle mesh into OBJ text and can first round the mesh to the precision of that text.
 * Both functions use the same number format, so writing a rounded mesh reproduces the values it
 * holds.
 */
#include "ObjFile.h"

#include <charconv>

#include <fmt/format.h>

#include "Geometry/AtomicFileWriter.h"

namespace Plastivox::Generator {

void RoundToObjPrecision(TriangleMesh& mesh) {
    char text[32];
    for (Vector3& p : mesh.Positions) {
        for (int a = 0; a != 3; ++a) {
            // Yields the end of the text, which from_chars needs because no terminator is written.
            // For example, 1/3 becomes "0.333333" and is read back as the float nearest to that.
            const auto end = fmt::format_to_n(text, sizeof text, "{:.6g}", p[a]).out;
            std::from_chars(text, end, p[a]);
        }
    }
}

// The comment must be a single line, since only its first line gets the "#".
std::string WriteObj(const std::string& path, const TriangleMesh& mesh, const std::string& comment) {
    fmt::memory_buffer text;
    text.reserve(mesh.Positions.size() * 32 + mesh.Triangles.size() * 9);
    fmt::format_to(std::back_inserter(text), "# {}\n", comment);
    for (const Vector3& p : mesh.Positions) fmt::format_to(std::back_inserter(text), "v {:.6g} {:.6g} {:.6g}\n", p.x, p.y, p.z);
    // OBJ counts vertices from 1, hence the + 1 on each index. Writing the bound as t + 2 keeps an
    // empty list from wrapping below zero.
    for (std::size_t t = 0; t + 2 < mesh.Triangles.size(); t += 3)
        fmt::format_to(std::back_inserter(text), "f {} {} {}\n", mesh.Triangles[t] + 1, mesh.Triangles[t + 1] + 1,
                       mesh.Triangles[t + 2] + 1);
    AtomicFileWriter writer{path, AtomicFileWriter::Mode::Binary};
    writer.Stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    return writer.Commit();
}

}  // namespace Plastivox::Generator
