/*
 * Draws one window of collapsible sections whose buttons pass the work to FileCommands,
 * SceneCommands or the AppWindow. Draw runs the section functions from top to bottom in each
 * frame, and a collapsed section returns before it submits a button. The panel keeps no state:
 * targets are looked up from the selection in each frame. Buttons that need a target are greyed
 * without one, and their click conditions test for it as well.
 */
#include "Panels/CommandPanel.h"

#include <cfloat>

#include <imgui.h>

#include "AppWindow.h"
#include "Effects/BendEffect.h"
#include "Effects/DeformEffect.h"
#include "Effects/DeformStack.h"
#include "Effects/RippleEffect.h"
#include "Effects/SmoothEffect.h"
#include "Effects/SpherifyEffect.h"
#include "Effects/TaperEffect.h"
#include "Effects/TwistEffect.h"
#include "Effects/VertexMorphEffect.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Panels/FileCommands.h"
#include "Panels/FirstSelectedItem.h"
#include "Panels/PanelWidgets.h"
#include "Panels/SceneCommands.h"
#include "UiFontSet.h"

namespace Plastivox {

namespace {

// The font covers the header alone and is popped before the result is returned, so callers can
// leave early without unbalancing the font stack.
bool Section(const char* title) {
    if (UiFonts.Semibold17) ImGui::PushFont(UiFonts.Semibold17);
    const bool open = ImGui::CollapsingHeader(title);
    if (UiFonts.Semibold17) ImGui::PopFont();
    return open;
}

void SceneSection(AppWindow& window) {
    if (!Section("Scene")) return;
    if (WideButton("New")) window.RequestNewScene();
    {
        DisabledGroup disabled{true};
        WideButton("Merge...");
    }
    FileCommands::OpenButton(window);
    {
        DisabledGroup disabled{true};
        WideButton("Save");
    }
    FileCommands::SaveAsButton();
}

void MaterialsSection() {
    if (!Section("Materials")) return;
    FileCommands::PbrButton();
    if (WideButton("MatCap")) SceneCommands::AddMatCapMaterial();
}

void ImportSection() {
    if (!Section("Import")) return;
    // ImGui hides what follows the ## but uses it in the id, so this button and the export button
    // with the same visible text stay distinct in one window.
    if (WideButton("Object...##1")) FileCommands::ImportObj();
    {
        // The braces end the disabled state after the morph button; without them the image and VDB
        // buttons would be greyed too whenever no morph layer is selected.
        auto* layer = FirstSelected<VertexMorphEffect>();
        DisabledGroup disabled{layer == nullptr};
        if (WideButton("Object As Morph...") && layer) FileCommands::ImportObjAsMorph(*layer);
    }
    if (WideButton("Image...")) FileCommands::ImportImage();
    FileCommands::ImportVdbButton("VDB...##1");
}

void ExportSection() {
    if (!Section("Export")) return;
    FileCommands::ExportVdbButtons("VDB...##2", "VDB Sequence...");
    auto* mesh = FirstSelected<MeshItem>();
    // The group lasts to the end of the function and covers the three mesh exports. The VDB
    // buttons stand before it, so they don't depend on a selected mesh.
    DisabledGroup disabled{mesh == nullptr};
    if (WideButton("Object...##2") && mesh) FileCommands::ExportObj(*mesh);
    if (WideButton("Object Sequence...") && mesh) FileCommands::ExportObjSequence(*mesh);
    if (WideButton("Vertex Cache...##2") && mesh) FileCommands::ExportMdd(*mesh);
}

void SetupSection() {
    if (!Section("Setup")) return;
    if (WideButton("Null")) SceneCommands::AddNull();
    // The lookup follows the Null button, so a selection changed by that click already counts
    // here.
    DisabledGroup disabled{FirstSelected<MeshItem>() == nullptr};
    if (WideButton("Deform Stack") && FirstSelected<MeshItem>()) SceneCommands::AddDeformStack();
}

void DeformEffectsSection() {
    if (!Section("Deform Effects")) return;
    {
        const bool target = FirstSelected<MeshItem>() || FirstSelected<DeformStack>() || FirstSelected<DeformEffect>();
        DisabledGroup disabled{!target};
        Scene* root = Registry::SceneRoot;
        // Each button checks the target again: an earlier button of this frame may have changed
        // the selection.
        auto still = [] { return FirstSelected<MeshItem>() || FirstSelected<DeformStack>() || FirstSelected<DeformEffect>(); };
        if (WideButton("Vertex Cache") && still()) FileCommands::ImportMddAsEffect();
        // The effect is allocated only after both the click and the target test pass, so a refused
        // click creates nothing.
        if (WideButton("Deraro Layer") && still()) SceneCommands::AddEffect(new VertexMorphEffect(root, "Deraro Layer"), false);
        if (WideButton("Transform") && still()) SceneCommands::AddTransformEffect();
        if (WideButton("Bend") && still()) SceneCommands::AddEffect(new BendEffect(root, "Bend"), true);
        if (WideButton("Taper") && still()) SceneCommands::AddEffect(new TaperEffect(root, "Taper"), true);
        if (WideButton("Twist") && still()) SceneCommands::AddEffect(new TwistEffect(root, "Twist"), true);
        if (WideButton("Smooth") && still()) SceneCommands::AddEffect(new SmoothEffect(root, "Smooth"), false);
        if (WideButton("Spherify") && still()) SceneCommands::AddEffect(new SpherifyEffect(root, "Spherify"), true);
        if (WideButton("Ripple") && still()) SceneCommands::AddEffect(new RippleEffect(root, "Ripple"), true);
    }
    ImGui::Separator();
    // The effects' group has ended above, so this button follows its own rule: with only a mesh
    // selected, the effect buttons are enabled and this one is greyed.
    auto* effect = FirstSelected<DeformEffect>();
    DisabledGroup disabled{effect == nullptr};
    if (WideButton("FitToBoundingBox") && effect) FitToBoundingBox(effect);
}

void VolumetricEffectsSection() {
    if (!Section("Volumetric Effects")) return;
    FileCommands::VolumeButtons();
}

}  // namespace

void CommandPanel::Draw(AppWindow& window) {
    // ImGui applies the constraints to the next Begin, so they must come first. FLT_MAX leaves the
    // maximum size open.
    ImGui::SetNextWindowSizeConstraints(ImVec2{160.0f, 320.0f}, ImVec2{FLT_MAX, FLT_MAX});
    if (ImGui::Begin("Command Panel")) {
        // Zero in x aligns the button labels to the left. The push and its pop both sit inside the
        // branch, so they balance when Begin returns false.
        ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2{0.0f, 0.5f});
        SceneSection(window);
        MaterialsSection();
        ImportSection();
        ExportSection();
        SetupSection();
        DeformEffectsSection();
        VolumetricEffectsSection();
        ImGui::PopStyleVar();
    }
    // ImGui requires End after every Begin, even one that returned false.
    ImGui::End();
}

}  // namespace Plastivox
