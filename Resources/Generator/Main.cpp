// Main.cpp: plastivox-data-generator ICON_FOLDER DATA_FOLDER
//
// Writes the icons into ICON_FOLDER, and "Textures/{:05}.png" (the matcaps) and
// "ContentObjects/{}.obj" with "ContentObjects/{}.png" (the starter objects and their thumbnails)
// into DATA_FOLDER, the program's run directory. Everything is computed, nothing is read, and
// the same program always writes the same bytes.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include "Icons.h"
#include "MatCaps.h"
#include "ObjFile.h"
#include "PngFile.h"
#include "StarterObjects.h"
#include "ThumbnailRenderer.h"

using namespace Plastivox;
using namespace Plastivox::Generator;

namespace {

// Tests the error code, not the return value, because create_directories also returns false when
// the folder already exists.
std::string MakeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fmt::format("cannot create {}: {}", folder.string(), error.message());
    return {};
}

// Paints the default matcap once and lets all the parallel tasks read it. The image handed to
// RenderThumbnail() takes the vector's address, so the vector has to live until the loop has
// finished.
std::string WriteStarterObjects(const std::string& folder) {
    const std::vector<std::uint8_t> matcap = PaintMatCap(MatCapLookOf(DefaultMatCap));
    // One slot per object lets the tasks record errors without a lock.
    std::array<std::string, StarterObjectNames.size()> errors;
    tbb::parallel_for(std::size_t{0}, StarterObjectNames.size(), [&](std::size_t i) {
        const std::string name{StarterObjectNames[i]};
        TriangleMesh mesh = BuildStarterObject(name);
        // Has to come before both outputs, so that the OBJ and the thumbnail are made from the
        // same coordinates.
        RoundToObjPrecision(mesh);
        errors[i] = WriteObj(fmt::format("{}/{}.obj", folder, name), mesh,
                             fmt::format("{}: {} vertices, {} triangles", name, mesh.Positions.size(), mesh.TriangleCount()));
        // The thumbnail is made only once its OBJ has been written, so the slot keeps the earlier
        // error.
        if (errors[i].empty())
            errors[i] = WritePng(fmt::format("{}/{}.png", folder, name), ThumbnailSize, ThumbnailSize, 4,
                                 RenderThumbnail(mesh, MatCapImage{&matcap, MatCapSize}));
    });
    // Scanning in list order reports the same error whichever task finished first. A failed object
    // does not stop the others.
    for (const std::string& error : errors)
        if (!error.empty()) return error;
    return {};
}

}  // namespace

// Exits with 2 for wrong usage, 1 when a folder or file cannot be written, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ICON_FOLDER DATA_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path icons{argv[1]}, data{argv[2]};
    const std::filesystem::path textures = data / "Textures", objects = data / "ContentObjects";
    // All the folders are made first, because the writers below expect theirs to exist.
    for (const auto& folder : {icons, textures, objects}) {
        if (std::string error = MakeFolder(folder); !error.empty()) {
            std::fprintf(stderr, "plastivox-data-generator: %s\n", error.c_str());
            return 1;
        }
    }
    std::string error = WriteIcons(icons.string());
    // Each stage runs only while error is empty, so the first failure is the one printed.
    if (error.empty()) error = WriteMatCaps(textures.string());
    if (error.empty()) error = WriteStarterObjects(objects.string());
    if (!error.empty()) {
        std::fprintf(stderr, "plastivox-data-generator: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
