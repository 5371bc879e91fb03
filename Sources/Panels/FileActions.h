// FileActions.h: what happens with a path chosen in a file dialog: imports that add items, the
// morph import of a deraro layer, and the exports of the selected mesh.
//
// Every import reads and checks its file before anything is added, so a file that can't be read
// leaves the scene, the selection and the undo stacks as they were and the message is shown in
// the window and printed. Targets are bound by id and looked up again when the action runs.
#pragma once

#include <cstdint>
#include <string>

namespace Plastivox {

class FileActions {
public:
    // Each returns the error shown to the user, empty on success.
    static std::string ImportObj(const std::string& path);
    static std::string ImportImage(const std::string& path);
    static std::string ImportMddAsEffect(const std::string& path);
    static std::string ImportObjAsMorph(const std::string& path, std::uint64_t meshId, std::uint64_t effectId);
    static std::string ExportObj(const std::string& path, std::uint64_t meshId);
    static std::string ExportObjSequence(const std::string& path, std::uint64_t meshId);
    static std::string ExportMdd(const std::string& path, std::uint64_t meshId);
    static std::string ImportVdb(const std::string& path);
    static std::string ExportVdb(const std::string& path, std::uint64_t volumeId);
    static std::string ExportVdbSequence(const std::string& path, std::uint64_t volumeId);

    // The name of an imported item: the file-name part of the path, extension included.
    static std::string NameFromPath(const std::string& path);
};

}  // namespace Plastivox
