/*
 * Loads a scene from a file or from text already in memory. LoadScene reads the whole file and
 * passes it on to LoadSceneFromMemory, which runs the SceneLoader. Errors come back as text that
 * starts with the file name, and running out of memory is turned into such a text as well.
 */
#include "SceneFile/LoadScene.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <system_error>

#include <fmt/format.h>

#include "SceneFile/SceneLoader.h"

namespace Plastivox {

std::string LoadSceneFromMemory(std::string text, const std::string& fileName, std::vector<std::string>* warnings) {
    std::string error;
    std::vector<std::string> found;
    try {
        SceneLoader loader{std::move(text), fileName};
        error = loader.Load();
        found = loader.Warnings();
    } catch (const std::bad_alloc&) {
        error = fmt::format("{}: Not enough memory to read the scene", fileName);
    }
    // Warnings are added after those the caller already has; without a list they go to stderr.
    if (warnings) warnings->insert(warnings->end(), found.begin(), found.end());
    else
        for (const std::string& warning : found) fmt::print(stderr, "{}\n", warning);
    return error;
}

std::string LoadScene(const std::filesystem::path& path, std::vector<std::string>* warnings) {
    const std::string name = path.string();
    std::error_code status;
    // Some platforms let a stream open a directory, so that is refused first. A missing path
    // passes this test and gets its error from the open below.
    if (std::filesystem::exists(path, status) && !std::filesystem::is_regular_file(path, status))
        return fmt::format("{}: Could not open file for reading!\n Error: not a regular file", name);
    // Cleared so that an older error is not reported as the cause of this one.
    errno = 0;
    std::ifstream stream{path, std::ios::binary};
    if (!stream) return fmt::format("{}: Could not open file for reading!\n Error: {}", name, std::strerror(errno ? errno : ENOENT));
    std::string text;
    try {
        const std::uintmax_t size = std::filesystem::file_size(path, status);
        if (!status) {
            // The limit is tested before the buffer is allocated.
            if (size > kSceneFileSizeLimit) return fmt::format("{}: the file is too large to be a scene file", name);
            text.resize(static_cast<std::size_t>(size));
            stream.read(text.data(), static_cast<std::streamsize>(size));
            // Cuts the text to what was really read, in case the file became shorter after its
            // size was taken. A short read does not set badbit, so it passes the next test.
            text.resize(static_cast<std::size_t>(stream.gcount()));
        }
        if (stream.bad()) return fmt::format("{}: Could not read the file!\n Error: {}", name, std::strerror(errno ? errno : EIO));
    } catch (const std::bad_alloc&) {
        return fmt::format("{}: Not enough memory to read the file", name);
    }
    return LoadSceneFromMemory(std::move(text), name, warnings);
}

}  // namespace Plastivox
