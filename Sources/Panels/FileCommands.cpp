/*
 * Turns menu entries and panel buttons into file operations and new scene items. A click queues a
 * dialog through OpenFileDialog or SaveFileDialog and returns at once; the lambda passed along
 * runs later with the chosen path and hands it to FileActions, SaveScene or the window. Because
 * the scene may change in between, the lambdas carry item ids instead of item pointers, and
 * OpenScene alone captures a pointer, to the window. A cancelled dialog does not reach the lambda.
 * The commands that only add an item need no dialog and act at once.
 */
#include "Panels/FileCommands.h"

#include <fmt/format.h>
#include <imgui.h>

#include "Effects/DeformEffect.h"
#include "Effects/VertexMorphEffect.h"
#include "AppWindow.h"
#include "Items/MeshItem.h"
#include "Items/NoiseGeneratorItem.h"
#include "Items/PBRMaterialItem.h"
#include "Items/VolumetricItem.h"
#include "Items/Registry.h"
#include "Panels/FileActions.h"
#include "Panels/FileDialogs.h"
#include "Panels/FirstSelectedItem.h"
#include "Panels/PanelWidgets.h"
#include "SceneFile/SaveScene.h"
#include "UserMessages.h"

namespace Plastivox {

namespace {

// Qt's filter format: a description, then the patterns in parentheses, separated by spaces when
// there are several, as in "Image Files (*.png *.hdr)".
const char* const ObjFilter = "Object Files (*.obj)";
const char* const MddFilter = "Vertex Cache Files (*.mdd)";

const char* const SceneFilter = "Plastivox Files (*.plasto)";
const char* const VdbFilter = "VDB Files (*.vdb)";

}  // namespace

void FileCommands::ImportObj() {
    OpenFileDialog([](const char* path) { FileActions::ImportObj(path); }, "Import Object", ObjFilter);
}

void FileCommands::ImportObjAsMorph(VertexMorphEffect& layer) {
    // The stack is tested first, so GetMesh is asked only of a layer that sits in one. A layer
    // without a mesh opens no dialog.
    MeshItem* mesh = layer.GetStack() ? layer.GetMesh() : nullptr;
    if (!mesh) return;
    // Both ids are read now, while the references are valid; the layer or the mesh may be gone
    // when the path arrives.
    const std::uint64_t meshId = mesh->Id;
    const std::uint64_t layerId = layer.Id;
    OpenFileDialog([meshId, layerId](const char* path) { FileActions::ImportObjAsMorph(path, meshId, layerId); },
                   "Import Object", ObjFilter);
}

void FileCommands::ImportImage() {
    OpenFileDialog([](const char* path) { FileActions::ImportImage(path); }, "Import Image", "Image Files (*.png *.hdr)");
}

void FileCommands::ImportMddAsEffect() {
    const SceneItem* target = FirstSelectedItem();
    // 0 stands for "nothing was selected". The callback then refuses in either case: with still no
    // selection first is null, and with a new one its id is compared with 0.
    const std::uint64_t targetId = target ? target->Id : 0;
    OpenFileDialog(
        [targetId](const char* path) {
            // The cache goes where the command was given: the item first selected then.
            const SceneItem* first = FirstSelectedItem();
            if (!first || first->Id != targetId) {
                UserMessages::Report(fmt::format("Could not import {}: the item it was meant for is no longer selected", path));
                return;
            }
            FileActions::ImportMddAsEffect(path);
        },
        "Import Vertex Cache", MddFilter);
}

void FileCommands::ExportObj(MeshItem& mesh) {
    const std::uint64_t id = mesh.Id;
    SaveFileDialog([id](const char* path) { FileActions::ExportObj(path, id); }, "Export Object", ObjFilter);
}

void FileCommands::ExportObjSequence(MeshItem& mesh) {
    const std::uint64_t id = mesh.Id;
    SaveFileDialog([id](const char* path) { FileActions::ExportObjSequence(path, id); }, "Export Object Sequence", ObjFilter);
}

void FileCommands::ExportMdd(MeshItem& mesh) {
    const std::uint64_t id = mesh.Id;
    SaveFileDialog([id](const char* path) { FileActions::ExportMdd(path, id); }, "Export Vertex Cache", MddFilter);
}

void FileCommands::OpenScene(AppWindow& window) {
    AppWindow* target = &window;  // the window outlives its queued dialogs
    OpenFileDialog([target](const char* path) { target->RequestOpenScene(path); }, "Open...", SceneFilter);
}

void FileCommands::SaveSceneAs() {
    SaveFileDialog(
        [](const char* path) {
            // SaveScene returns its error as text, and an empty text means there is nothing to
            // report.
            if (const std::string error = SaveScene(path); !error.empty()) UserMessages::Report(error);
        },
        "Save As...", SceneFilter);
}

void FileCommands::OpenButton(AppWindow& window) {
    if (WideButton("Open...")) OpenScene(window);
}

void FileCommands::SaveAsButton() {
    if (WideButton("Save As...")) SaveSceneAs();
}

void FileCommands::PbrButton() {
    // The new item is handed to the Registry and no pointer to it is kept here.
    if (WideButton("PBR")) Registry::AddItem(new PBRMaterialItem(Registry::SceneRoot, "PBR Material"), false);
}

void FileCommands::ImportVdb() {
    OpenFileDialog([](const char* path) { FileActions::ImportVdb(path); }, "Import VDB", VdbFilter);
}

void FileCommands::ExportVdb(VolumetricItem& volume) {
    const std::uint64_t id = volume.Id;
    SaveFileDialog([id](const char* path) { FileActions::ExportVdb(path, id); }, "Export VDB", VdbFilter);
}

void FileCommands::ExportVdbSequence(VolumetricItem& volume) {
    const std::uint64_t id = volume.Id;
    SaveFileDialog([id](const char* path) { FileActions::ExportVdbSequence(path, id); }, "Export VDB Sequence", VdbFilter);
}

void FileCommands::ImportVdbButton(const char* label) {
    if (WideButton(label)) ImportVdb();
}

void FileCommands::ExportVdbButtons(const char* label, const char* sequenceLabel) {
    auto* volume = FirstSelected<VolumetricItem>();
    // The guard lives to the end of the function, so it covers both buttons. FirstSelected gives
    // null for an empty selection and also when the first selected item is of another type.
    DisabledGroup disabled{volume == nullptr};
    // The test of volume protects the dereference by itself, without relying on the disabled look
    // to stop a click.
    if (WideButton(label) && volume) ExportVdb(*volume);
    if (WideButton(sequenceLabel) && volume) ExportVdbSequence(*volume);
}

void FileCommands::VolumeButtons() {
    if (WideButton("Volume Item")) Registry::AddItem(new VolumetricItem(Registry::SceneRoot, "Volume"), false);
    if (WideButton("Noise Generator")) Registry::AddItem(new NoiseGeneratorItem(Registry::SceneRoot, "Noise Generator"), false);
}

void FileCommands::OpenMenuItem(AppWindow& window, const char* label) {
    if (ImGui::MenuItem(label)) OpenScene(window);
}

void FileCommands::SaveAsMenuItem(const char* label) {
    if (ImGui::MenuItem(label)) SaveSceneAs();
}

void FileCommands::ExportVdbMenuItems(const char* label, const char* sequenceLabel) {
    auto* volume = FirstSelected<VolumetricItem>();
    // The fourth argument greys the entry out when there is no volume to export.
    if (ImGui::MenuItem(label, nullptr, false, volume != nullptr) && volume) ExportVdb(*volume);
    if (ImGui::MenuItem(sequenceLabel, nullptr, false, volume != nullptr) && volume) ExportVdbSequence(*volume);
}

}  // namespace Plastivox
