/*
 * Maps a group and a file name to a Qt resource path and reads the file whole through QFile.
 * GetString and GetRaw share mRead and differ only in the container they copy the bytes into.
 * HasFile applies the same file test without the assertion.
 */
#include "Core/Resource.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fmt/format.h>

#include "Core/Assert.h"

namespace Plastivox {

namespace {

// `where` is the location of the outside caller, passed down so that the failure names that line
// and not this one; `function` completes the message.
QByteArray mRead(const Resource& resource, std::string_view name, const std::source_location& where,
                 const char* function) {
    QFile file{QString::fromStdString(resource.Path(name))};
    if (!QFileInfo{file}.isFile() || !file.open(QIODevice::ReadOnly))
        AssertionFailed("HasFile(name)", where.file_name(), int(where.line()),
                        fmt::format("Resource::{}(): no file {} in the resource group {}", function, name,
                                    resource.Group()));
    return file.readAll();
}

}  // namespace

Resource::Resource(std::string group) : mGroup{std::move(group)} {}

std::string Resource::Path(std::string_view name) const { return fmt::format(":/{}/{}", mGroup, name); }

bool Resource::HasFile(std::string_view name) const {
    if (name.empty()) return false;
    return QFileInfo{QString::fromStdString(Path(name))}.isFile();
}

std::string Resource::GetString(std::string_view name, std::source_location where) const {
    const QByteArray bytes = mRead(*this, name, where, "GetString");
    // The explicit size keeps zero bytes inside the file from ending the string early.
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::vector<std::uint8_t> Resource::GetRaw(std::string_view name, std::source_location where) const {
    const QByteArray bytes = mRead(*this, name, where, "GetRaw");
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return std::vector<std::uint8_t>(data, data + bytes.size());
}

}  // namespace Plastivox
