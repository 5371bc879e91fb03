/*
 * Saves the scene through a temporary file and turns every kind of failure into one message.
 * WriteScene produces the text, the stream state is checked, and only then does Commit put the
 * file in place.
 */
#include "SceneFile/SaveScene.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "Geometry/AtomicFileWriter.h"
#include "SceneFile/WriteScene.h"

namespace Plastivox {

std::string SaveScene(const std::filesystem::path& path, std::vector<std::string>* warnings) {
    const std::string name = path.string();
    std::vector<std::string> found;
    std::string error;
    try {
        // Cleared so that an older error is not reported as this one, and copied right after
        // opening, before another call can change it. If it is still 0, EIO stands in.
        errno = 0;
        AtomicFileWriter file{path, AtomicFileWriter::Mode::Text};
        const int openError = errno;
        if (!file.Error().empty())
            return fmt::format("{}: Could not open file for writing!\n Error: {}", name,
                               std::strerror(openError != 0 ? openError : EIO));
        error = WriteScene(file.Stream(), &found);
        if (error.empty()) {
            if (SceneSaveAfterLastWrite) SceneSaveAfterLastWrite(file.Stream());
            // Stream writes fail silently, so the state is tested before the commit.
            if (!file.Stream().good()) error = "Could not write the file (is the disk full?)";
            else if (std::string commit = file.Commit(); !commit.empty()) error = commit;
        }
        // Anything but a commit leaves the temporary file to the writer's destructor.
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to save the scene";
    } catch (const std::exception& exception) {
        error = exception.what();
    }
    // Reached after failed writes too, so warnings found before the failure are still reported.
    for (const std::string& warning : found) fmt::print(stderr, "{}: {}\n", name, warning);
    if (warnings) warnings->insert(warnings->end(), found.begin(), found.end());
    return error.empty() ? std::string{} : fmt::format("{}: {}", name, error);
}

}  // namespace Plastivox
