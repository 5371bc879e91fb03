#include "Geometry/VdbFile.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <openvdb/io/File.h>
#include <openvdb/io/GridDescriptor.h>

#include "Core/ReadableFile.h"
#include "Geometry/AtomicFileWriter.h"

namespace Plastivox {

namespace {

// The library's File writes through a stream of its own and never looks at it again, so a full
// disk would pass unnoticed and a cut-off file replace the old one. This writes the same seekable
// layout through the atomic writer's stream, which is checked before the rename.
class CheckedVdbArchive : public openvdb::io::Archive {
public:
    void WriteTo(std::ostream& stream, const openvdb::GridCPtrVec& grids) const {
        write(stream, grids, /*seekable=*/true, openvdb::MetaMap{});
    }
};

// The library's reason as one readable line. Reading a damaged file, it quotes what it found
// (a grid type name, for one) byte for byte: control bytes, long runs of blanks and text without
// end that would make the message unreadable in the window.
std::string ReadableReason(const char* reason) {
    constexpr std::size_t Longest = 240;
    std::string text;
    const char* c = reason;
    for (; *c != '\0' && text.size() < Longest; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        const char shown = byte >= 0x20 && byte < 0x7F ? *c : ' ';
        if (shown == ' ' && (text.empty() || text.back() == ' ')) continue;
        text += shown;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (*c != '\0') text += "...";
    return text.empty() ? "the volume library could not read it" : text;
}

// Where a file holds its grids. openvdb::io::File lists them sorted by name; users expect them in
// the order the file stores them, as other programs list them. And the file object accepts a file
// cut short inside its last grid. Only the header and the grid descriptors are read here, after
// the file object has read the whole file without error.
class GridLayout : public openvdb::io::Archive {
public:
    // For each grid in file order, the index into `names` (the file object's names, in its order).
    std::vector<std::size_t> Order;
    // The byte just past the last grid's data.
    std::int64_t End = 0;
    // The file ends inside its header or its descriptors.
    bool Truncated = false;

    // None when the file has no descriptor table to follow or it does not match `names`.
    static std::optional<GridLayout> Read(const std::string& path, const std::vector<std::string>& names) {
        try {
            std::ifstream in{path, std::ios::binary};
            GridLayout layout;
            const auto endedEarly = [&] {
                layout.Truncated = in.eof();
                return layout.Truncated;
            };
            layout.readHeader(in);
            layout.setFormatVersion(in);
            layout.setLibraryVersion(in);
            layout.setDataCompression(in);
            if (endedEarly()) return layout;
            if (!layout.inputHasGridOffsets()) return std::nullopt;
            openvdb::MetaMap{}.readMeta(in);
            const std::int32_t count = readGridCount(in);
            if (endedEarly()) return layout;
            if (!in || count < 0 || std::size_t(count) != names.size()) return std::nullopt;
            std::vector<bool> taken(names.size(), false);
            for (std::int32_t i = 0; i != count; ++i) {
                openvdb::io::GridDescriptor descriptor;
                descriptor.read(in);
                if (endedEarly()) return layout;
                const std::string name = openvdb::io::GridDescriptor::nameAsString(descriptor.uniqueName());
                const auto found = std::find(names.begin(), names.end(), name);
                const auto index = std::size_t(found - names.begin());
                if (!in || found == names.end() || taken[index]) return std::nullopt;
                taken[index] = true;
                layout.Order.push_back(index);
                layout.End = std::max(layout.End, descriptor.getEndPos());
                descriptor.seekToEnd(in);
            }
            return layout;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    openvdb::io::Archive::Ptr copy() const override { return std::make_shared<GridLayout>(*this); }
};

}  // namespace

VdbGrids ReadVdbGrids(const std::string& path) {
    const auto failed = [&](const std::string& reason) {
        return VdbGrids{nullptr, fmt::format("Cannot read the VDB file \"{}\": {}", path, reason)};
    };
    std::uintmax_t size = 0;
    if (const std::string reason = ReadableFile::Check(path, ReadableFile::DefaultSizeLimit, &size); !reason.empty())
        return failed(reason);
    try {
        openvdb::io::File file{path};
        file.open(false);
        openvdb::GridPtrVecPtr grids = file.getGrids();
        std::vector<std::string> names;
        for (auto name = file.beginName(); name != file.endName(); ++name) names.push_back(name.gridName());
        file.close();
        if (!grids) grids = std::make_shared<openvdb::GridPtrVec>();
        if (names.size() == grids->size()) {
            if (const std::optional<GridLayout> layout = GridLayout::Read(path, names)) {
                if (layout->Truncated) return failed(fmt::format("it ends after {} bytes, inside its header", size));
                if (layout->End > 0 && std::uintmax_t(layout->End) > size)
                    return failed(fmt::format("it is truncated: its grids end at byte {}, but it holds only {} bytes",
                                              layout->End, size));
                openvdb::GridPtrVec inFileOrder;
                for (const std::size_t index : layout->Order) inFileOrder.push_back((*grids)[index]);
                grids->swap(inFileOrder);
            }
        }
        return VdbGrids{grids, {}};
    } catch (const std::bad_alloc&) {
        return failed("not enough memory for its grids");
    } catch (const std::exception& error) {
        // OpenVDB's exceptions derive from std::exception and carry the library's reason.
        return failed(ReadableReason(error.what()));
    }
}

std::string WriteVdbGrid(const std::filesystem::path& file, const openvdb::GridBase::ConstPtr& grid) {
    const auto failed = [&file](const std::string& reason) {
        return fmt::format("Cannot write the VDB file \"{}\": {}", file.string(), reason);
    };
    // The writer removes its temporary file on every way out that does not commit.
    AtomicFileWriter writer{file, AtomicFileWriter::Mode::Binary};
    try {
        if (writer.Error().empty()) {
            CheckedVdbArchive archive;
            archive.setCompression(openvdb::io::COMPRESS_ACTIVE_MASK);
            archive.WriteTo(writer.Stream(), openvdb::GridCPtrVec{grid});
        }
    } catch (const std::exception& error) {
        return failed(error.what());
    }
    const std::string error = writer.Commit();
    if (error.empty()) return {};
    // The writer's message names the target; keep only its reason after the VDB file's name.
    const std::string prefix = fmt::format("Cannot write \"{}\": ", file.string());
    return failed(error.starts_with(prefix) ? error.substr(prefix.size()) : error);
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
