// Resource.h: class Plastivox::Resource, read access to a resource group compiled into the
// executable ("Shaders", "plastivox-data") through Qt's resource system.
//
// A group is a qrc prefix "/<group>" whose file aliases are paths relative to the group's base
// folder, so the file Sources/Shaders/WireShader.vert of the group "Shaders" is named
// "Shaders/WireShader.vert" and lives at ":/Shaders/Shaders/WireShader.vert". Nothing needs a
// QCoreApplication; the files are registered when the executable starts.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace Plastivox {

class Resource {
public:
    explicit Resource(std::string group);

    const std::string& Group() const { return mGroup; }

    // The Qt path of a file of this group: ":/" + group + "/" + name.
    std::string Path(std::string_view name) const;

    // Whether the group holds a file of that name (folders do not count). Never asserts.
    bool HasFile(std::string_view name) const;

    // The file's contents. A missing file is a programming error: it is a fatal assertion that
    // names the group, the file and the calling line.
    std::string GetString(std::string_view name, std::source_location where = std::source_location::current()) const;
    std::vector<std::uint8_t> GetRaw(std::string_view name,
                                     std::source_location where = std::source_location::current()) const;

private:
    std::string mGroup;
};

}  // namespace Plastivox
