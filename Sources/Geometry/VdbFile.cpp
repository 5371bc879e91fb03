#include "Geometry/VdbFile.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <new>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>
#include <openvdb/io/File.h>

#include "Core/ReadableFile.h"

namespace Plastivox {

namespace {

std::filesystem::path TemporaryPathFor(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = file;
    temporary += fmt::format(".tmp{}-{}", std::chrono::steady_clock::now().time_since_epoch().count(), counter++);
    return temporary;
}

// The library's File writes through a stream of its own and never looks at it again, so a full
// disk would pass unnoticed and a cut-off file replace the old one. This writes the same seekable
// layout through a stream that is checked before the rename.
class CheckedVdbArchive : public openvdb::io::Archive {
public:
    void WriteTo(std::ostream& stream, const openvdb::GridCPtrVec& grids) const {
        write(stream, grids, /*seekable=*/true, openvdb::MetaMap{});
    }
};

}  // namespace

VdbGrids ReadVdbGrids(const std::string& path) {
    const auto failed = [&](const std::string& reason) {
        return VdbGrids{nullptr, fmt::format("Cannot read the VDB file \"{}\": {}", path, reason)};
    };
    if (const std::string reason = ReadableFile::Check(path); !reason.empty()) return failed(reason);
    try {
        openvdb::io::File file{path};
        file.open(false);
        openvdb::GridPtrVecPtr grids = file.getGrids();
        file.close();
        if (!grids) grids = std::make_shared<openvdb::GridPtrVec>();
        return VdbGrids{grids, {}};
    } catch (const std::bad_alloc&) {
        return failed("not enough memory for its grids");
    } catch (const std::exception& error) {
        // OpenVDB's exceptions derive from std::exception and carry the library's reason.
        return failed(error.what());
    }
}

std::string WriteVdbGrid(const std::filesystem::path& file, const openvdb::GridBase::ConstPtr& grid) {
    const std::filesystem::path temporary = TemporaryPathFor(file);
    std::error_code ignored;
    try {
        std::ofstream output{temporary, std::ios::out | std::ios::binary | std::ios::trunc};
        if (!output) throw std::runtime_error{"the file could not be created"};
        CheckedVdbArchive archive;
        archive.setCompression(openvdb::io::COMPRESS_ACTIVE_MASK);
        archive.WriteTo(output, openvdb::GridCPtrVec{grid});
        output.close();
        if (output.fail()) throw std::runtime_error{"writing failed (is the disk full?)"};
    } catch (const std::exception& error) {
        std::filesystem::remove(temporary, ignored);
        return fmt::format("Cannot write the VDB file \"{}\": {}", file.string(), error.what());
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, file, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, ignored);
        return fmt::format("Cannot write the VDB file \"{}\": {}", file.string(), renamed.message());
    }
    return {};
}

std::filesystem::path VdbExportPath(const std::string& path) {
    std::filesystem::path file{path};
    file.replace_extension("vdb");
    return file;
}

std::filesystem::path VdbSequenceFrameName(const std::string& path, int frame) {
    std::filesystem::path file{path};
    file.replace_extension();
    file += fmt::format("_{:04}", frame);
    file += ".vdb";
    return file;
}

}  // namespace Plastivox
