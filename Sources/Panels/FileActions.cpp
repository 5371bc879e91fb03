/*
 * Turns a path into a scene item, a layer's morph data or a written file. The item imports create
 * an item under the scene root, store the path in its file attribute or constructor, and then
 * register it. The exports resolve an id to a live item and let that item do the writing. Errors
 * travel as strings: each failure is reported once where it is found and then returned, while an
 * empty string means success.
 */
#include "Panels/FileActions.h"

#include <filesystem>

#include <fmt/format.h>

#include "Animation/AnimationTracks.h"
#include "Animation/AutoKey.h"
#include "Animation/Keyframing.h"
#include "Core/Image.h"
#include "Core/Parallel.h"
#include "Effects/DeformEffect.h"
#include "Effects/VertexCacheEffect.h"
#include "Effects/VertexMorphEffect.h"
#include "Geometry/MddReader.h"
#include "Geometry/MeshKernel.h"
#include "Items/ImageItem.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/Undo.h"
#include "Items/VolumetricItem.h"
#include "UserMessages.h"

namespace Plastivox {

namespace {

// Shows a failure in the window and on stderr; passes it on for the caller.
std::string Fail(std::string message) {
    // The message has been shown by the time it is returned, so callers pass it on without
    // reporting it again.
    UserMessages::Report(message);
    return message;
}

}  // namespace

std::string FileActions::NameFromPath(const std::string& path) {
    // Both separators count, whatever the platform: paths may come from another system.
    const std::size_t slash = path.find_last_of("/\\");
    // The last separator of either sort decides: "a/b\c.obj" gives "c.obj". A path that ends in a
    // separator gives an empty name.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A drive prefix can remain only when there was no separator: "C:bunny.obj" becomes
    // "bunny.obj".
    if (slash == std::string::npos && name.size() >= 2 && name[1] == ':') name = name.substr(2);
    return name;
}

std::string FileActions::ImportObj(const std::string& path) {
    MeshKernel kernel;
    if (std::string error = ReadMeshFile(path, kernel); !error.empty()) return Fail(error);
    auto* mesh = new MeshItem(Registry::SceneRoot, NameFromPath(path));
    // The mesh was read to check it: hand it over so the item does not read the file again.
    mesh->AdoptKernel(path, std::move(kernel));
    mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path = path;
    Registry::AddMatCapMaterial(mesh);
    return {};
}

std::string FileActions::ImportImage(const std::string& path) {
    Image2D image;
    std::string error;
    if (!LoadImage(path, image, &error)) {
        // The loader may fail without filling in a message. An empty string would read as success
        // to the caller, so a general one takes its place.
        return Fail(error.empty() ? fmt::format("Could not read the image {}: unknown reason", path) : error);
    }
    auto* item = new ImageItem(Registry::SceneRoot, NameFromPath(path));
    item->Attributes().Get(ImageItem::ImageFileKey).Get<File>().Path = path;
    Registry::AddItem(item, false);
    return {};
}

std::string FileActions::ImportMddAsEffect(const std::string& path) {
    {
        // The reader serves only to check the file, and the block destroys it before the effect is
        // created.
        MddReader reader{std::filesystem::path{path}, false};
        if (!reader.IsOk()) return Fail(reader.Error());
    }
    auto* effect = new VertexCacheEffect(Registry::SceneRoot, NameFromPath(path));
    effect->Attributes().Get(VertexCacheEffect::CacheFileKey).Get<File>().Path = path;
    Registry::AddDeformEffect(effect, false);
    return {};
}

std::string FileActions::ImportObjAsMorph(const std::string& path, std::uint64_t meshId, std::uint64_t effectId) {
    // The cast gives null both for an id that is no longer found and for an item of another type,
    // so one test covers both.
    auto* mesh = dynamic_cast<MeshItem*>(Registry::Find(meshId));
    auto* effect = dynamic_cast<VertexMorphEffect*>(Registry::Find(effectId));
    if (!mesh || !effect) return Fail(fmt::format("Could not import {} as a morph: the mesh or its deraro layer is gone", path));
    // The layer may have moved to another mesh since the ids were bound. This is tested before the
    // file is read, which spares the work.
    if (effect->GetMesh() != mesh) {
        return Fail(fmt::format("Could not import {} as a morph: the deraro layer no longer deforms {}", path, mesh->Name));
    }
    MeshKernel kernel;
    if (std::string error = ReadMeshFile(path, kernel); !error.empty()) return Fail(error);
    // Vertices are paired by index, so the counts must be equal: a file with 9 vertices can't
    // morph a mesh with 8.
    if (kernel.n_vertices() != mesh->VertexCount()) {
        return Fail(fmt::format("Could not import {} as a morph: it has {} vertices, {} has {}", path,
                                kernel.n_vertices(), mesh->Name, mesh->VertexCount()));
    }
    Attribute& record = effect->Attributes().Get(VertexMorphEffect::MorphKey);
    MeshProperty3* morph = effect->GetMorph();
    // The loop below writes one entry per vertex, so the morph array must exist and have the
    // mesh's size too.
    if (!morph || morph->Data.Size() != mesh->VertexCount()) {
        return Fail(fmt::format("Could not import {} as a morph: the deraro layer's \"Morph\" does not match {}", path,
                                mesh->Name));
    }
    // This comes after all the checks, so a refused import leaves no undo step, and before the
    // first write, so the old morph is what gets recorded.
    RecordUndo(&record);
    const MeshKernel& own = mesh->Kernel();
    // The casts rely on the kernel storing its points contiguously in the same layout as Vector3.
    const Vector3* theirs = reinterpret_cast<const Vector3*>(kernel.points());
    const Vector3* ours = reinterpret_cast<const Vector3*>(own.points());
    // Every vertex: the file replaces the whole morph, not only what changed last.
    Vector3* values = morph->Data.Data();
    ParallelForRange(0, morph->Data.Size(), [&](std::size_t begin, std::size_t end) {
        // The morph holds offsets, not positions: a file point (1, 2, 0) over a mesh point (1,
        // 1.5, 0) stores (0, 0.5, 0). Each index belongs to one range, so the threads need no
        // lock.
        for (std::size_t i = begin; i != end; ++i) values[i] = theirs[i] - ours[i];
    });
    record.MarkChanged();
    // A key is written only for a morph that already has a track; auto-keying doesn't start a new
    // one here. It must follow the loop to store the new offsets.
    if (AutoKey && FindAnimationTrack(TrackKeyOf(record))) ReplaceKeyframe(record);
    Registry::SetDirty(effect->Id);
    return {};
}

namespace {

MeshItem* ExportTarget(std::uint64_t meshId, std::string& error) {
    auto* mesh = dynamic_cast<MeshItem*>(Registry::Find(meshId));
    if (!mesh) error = Fail("Could not export: the mesh is gone");
    return mesh;
}

}  // namespace

std::string FileActions::ExportObj(const std::string& path, std::uint64_t meshId) {
    std::string error;
    MeshItem* mesh = ExportTarget(meshId, error);
    // ExportTarget has already reported this error. Only the writer's own error is reported below,
    // so the user sees either of them once.
    if (!mesh) return error;
    error = mesh->WriteObjToDisk(path);
    if (!error.empty()) UserMessages::Report(error);
    return error;
}

std::string FileActions::ExportObjSequence(const std::string& path, std::uint64_t meshId) {
    std::string error;
    MeshItem* mesh = ExportTarget(meshId, error);
    if (!mesh) return error;
    error = mesh->WriteObjSequence(path);
    if (!error.empty()) UserMessages::Report(error);
    return error;
}

std::string FileActions::ExportMdd(const std::string& path, std::uint64_t meshId) {
    std::string error;
    MeshItem* mesh = ExportTarget(meshId, error);
    if (!mesh) return error;
    error = mesh->WriteMddToDisk(path);
    if (!error.empty()) UserMessages::Report(error);
    return error;
}

std::string FileActions::ImportVdb(const std::string& path) {
    // The constructor reads the file, so the item exists before the outcome is known and must be
    // taken out again on failure.
    auto* volume = new VolumetricItem(Registry::SceneRoot, NameFromPath(path), path);
    // The error is held as a copy, since it is still needed after DeleteChild has removed the
    // volume it came from.
    if (const std::string error = volume->ImportError(); !error.empty()) {
        // An unreadable file adds no item.
        Registry::SceneRoot->DeleteChild(volume);
        return Fail(error);
    }
    Registry::AddItem(volume, false);
    return {};
}

namespace {

// Returns a volume that is ready to write, or null with the error set and already reported. Both
// VDB exports rely on this and return the error as it is.
VolumetricItem* VolumeTarget(std::uint64_t volumeId, std::string& error) {
    auto* volume = dynamic_cast<VolumetricItem*>(Registry::Find(volumeId));
    if (!volume) {
        error = Fail("Could not export: the volume is gone");
        return nullptr;
    }
    // The writers skip a volume without a grid; the user asked for a file, so say why none came.
    if (!volume->HasOutputGrid()) {
        error = Fail(fmt::format("Could not export \"{}\": it holds no volume yet (give it a mesh child or import a VDB file)",
                                 volume->Name));
        return nullptr;
    }
    return volume;
}

}  // namespace

std::string FileActions::ExportVdb(const std::string& path, std::uint64_t volumeId) {
    std::string error;
    VolumetricItem* volume = VolumeTarget(volumeId, error);
    if (!volume) return error;
    error = volume->WriteVDBToDisk(path);
    if (!error.empty()) UserMessages::Report(error);
    return error;
}

std::string FileActions::ExportVdbSequence(const std::string& path, std::uint64_t volumeId) {
    std::string error;
    VolumetricItem* volume = VolumeTarget(volumeId, error);
    if (!volume) return error;
    // The grid was checked once, before the sequence starts; errors during the writing come back
    // from the volume as one string.
    error = volume->WriteVDBSequence(path);
    if (!error.empty()) UserMessages::Report(error);
    return error;
}

}  // namespace Plastivox
