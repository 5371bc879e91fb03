/*
 * Draws the main menu bar and turns each click into a command. Draw takes one ImGui id before the
 * bar opens and passes it to the File and Edit builders, which append it to their labels. Nothing
 * is cached between frames: whether an entry is enabled is worked out while it is drawn, from the
 * current selection or the undo and redo stacks. The work itself lies in FileCommands,
 * SceneCommands, Undo, Redo, the window and the application's exit call.
 */
#include "Panels/MainMenu.h"

#include <string>

#include <QCoreApplication>
#include <fmt/format.h>
#include <imgui.h>

#include "AppWindow.h"
#include "Effects/DeformEffect.h"
#include "Effects/DeformStack.h"
#include "Effects/VertexMorphEffect.h"
#include "Items/MeshItem.h"
#include "Items/Undo.h"
#include "Panels/CursorPositionStack.h"
#include "Panels/FileCommands.h"
#include "Panels/FirstSelectedItem.h"
#include "Panels/SceneCommands.h"

namespace Plastivox {

namespace {

// ImGui shows the text before "##" but hashes the whole string as the widget's id, so "Save" with
// id 0x1F becomes "Save##1F" and is displayed as "Save".
std::string Label(const char* text, ImGuiID id) { return fmt::format("{}##{:X}", text, id); }

bool Entry(const char* text, ImGuiID id, bool enabled = true, const char* shortcut = nullptr) {
    return ImGui::MenuItem(Label(text, id).c_str(), shortcut, false, enabled);
}

void FileMenu(AppWindow& window, ImGuiID id) {
    if (Entry("New", id)) window.RequestNewScene();
    FileCommands::OpenMenuItem(window, Label("Open...", id).c_str());
    Entry("Save", id, false);
    FileCommands::SaveAsMenuItem(Label("Save As...", id).c_str());
    ImGui::Separator();
    if (Entry("Import OBJ Model...", id)) FileCommands::ImportObj();
    // The selection is looked up once, in the if statement, so the pointer that enables the entry
    // is also the one the command receives. The second test of the pointer guards the dereference.
    // The export entries below follow the same pattern.
    if (auto* layer = FirstSelected<VertexMorphEffect>(); Entry("Import OBJ Model As Frame...", id, layer != nullptr) && layer) {
        FileCommands::ImportObjAsMorph(*layer);
    }
    if (auto* mesh = FirstSelected<MeshItem>(); Entry("Export OBJ Model...", id, mesh != nullptr) && mesh) {
        FileCommands::ExportObj(*mesh);
    }
    if (auto* mesh = FirstSelected<MeshItem>(); Entry("Export OBJ Sequence...", id, mesh != nullptr) && mesh) {
        FileCommands::ExportObjSequence(*mesh);
    }
    ImGui::Separator();
    // The import takes no item as an argument, so this only checks that a mesh, a deform stack or
    // a deform effect is selected.
    const bool cacheTarget = FirstSelected<MeshItem>() || FirstSelected<DeformStack>() || FirstSelected<DeformEffect>();
    if (Entry("Import MDD Cache...", id, cacheTarget) && cacheTarget) FileCommands::ImportMddAsEffect();
    if (auto* mesh = FirstSelected<MeshItem>(); Entry("Export MDD Cache...", id, mesh != nullptr) && mesh) {
        FileCommands::ExportMdd(*mesh);
    }
    ImGui::Separator();
    FileCommands::ExportVdbMenuItems(Label("Export VDB...", id).c_str(), Label("Export VDB Sequence...", id).c_str());
    ImGui::Separator();
    if (Entry("Exit", id)) QCoreApplication::exit(0);
}

void EditMenu(ImGuiID id) {
    if (Entry("Undo", id, !UndoStack.empty(), "Ctrl + Z")) Undo();
    // Tested after a click on "Undo" in the same frame, so it sees the stacks as that left them.
    if (Entry("Redo", id, !RedoStack.empty(), "Ctrl + Y")) Redo();
}

void StarterObjectsMenu(AppWindow& window) {
    for (const StarterObject& object : window.StarterObjects()) {
        const float side = ImGui::GetFrameHeight();
        CursorPositionStack::Push();
        // The row is drawn before its thumbnail, with the text moved right by one thumbnail and
        // one spacing: side 20 and spacing 8 shift it by 28. The image then goes into the gap on
        // the left.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + side + ImGui::GetStyle().ItemSpacing.x);
        ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2{0.0f, 0.5f});
        // The object's address is the row's id, so two objects with equal names stay distinct.
        // This needs the loop to run by reference, as copies could share one address.
        const std::string label = fmt::format("{}##{:X}", object.Name, reinterpret_cast<std::uintptr_t>(&object));
        const bool clicked = ImGui::Selectable(label.c_str(), false, ImGuiSelectableFlags_SpanAllColumns, ImVec2{0.0f, side});
        ImGui::PopStyleVar();
        CursorPositionStack::Pop();
        // The thumbnail is stored bottom-up, so its texture coordinates run from the top.
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(object.Thumbnail.Id())), ImVec2{side, side},
                     ImVec2{0.0f, 1.0f}, ImVec2{1.0f, 0.0f});
        if (clicked) SceneCommands::AddStarterObject(object.Name);
    }
}

}  // namespace

void MainMenu::Draw(AppWindow& window) {
    const ImGuiID id = ImGui::GetID("Main Viewport");
    // ImGui wants EndMainMenuBar only after a successful begin, hence the early return. The same
    // holds for each BeginMenu and EndMenu pair below.
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu(Label("File", id).c_str())) {
        FileMenu(window, id);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu(Label("Edit", id).c_str())) {
        EditMenu(id);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu(Label("Starter Objects", id).c_str())) {
        StarterObjectsMenu(window);
        ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
}

}  // namespace Plastivox
