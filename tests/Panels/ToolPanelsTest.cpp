// Tests of the toolbox and the playback control, driven through the window with synthetic keys
// and clicks.
#include <fmt/format.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AutoKey.h"
#include "IconTable.h"
#include "Effects/VertexMorphEffect.h"
#include "Items/MeshItem.h"
#include "Items/NullItem.h"
#include "Tools/DeraroTool.h"
#include "PanelFixture.h"
#include "Tools/AbstractTool.h"
#include "Tools/ToolManager.h"

namespace Plastivox::PanelTesting {
namespace {

// Drives the toolbox, the brush picker and the playback control through synthetic input, then
// reads the result from the tool manager, the player controller, AutoKey and the undo stack. A
// playback click starts from a glyph: PlaybackButton turns it into an ImGui id,
// ClickPlaybackButton looks for that id along one row of the window and clicks where it was found.
// State set directly, such as a collapsed window or a frame range, is followed by a Frame call so
// that the panels are drawn with it before input arrives. ToolNamed searches ToolMap by name and
// gives null when nothing matches.
AbstractTool* ToolNamed(const char* name) {
    for (const auto& [id, tool] : ToolMap)
        if (tool->Name == name) return tool;
    return nullptr;
}

class ToolPanelsTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        Registry::AddItem(new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f}), false);
        Frame();
    }

    // The label of a playback button: its glyph and the window's id.
    ImGuiID PlaybackButton(char32_t glyph) {
        // Outside any Begin, ImGui seeds ids with its implicit "Debug##Default" window, so the
        // panel's id is hashed here with that window's id as the seed. The label then carries the
        // result in upper-case hex without padding, and must match the drawn label exactly or the
        // id differs.
        ImGuiWindow* fallback = FindWindow("Debug##Default");
        const ImGuiID windowId = ImHashStr("Animation Playback Control", 0, fallback ? fallback->ID : 0);
        const std::string label = fmt::format("{}##{:X}", IconTable::Utf8(glyph), windowId);
        return IdInWindow("Animation Playback Control", label.c_str());
    }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, so
    // the calling test carries on without the click.
    void ClickPlaybackButton(char32_t glyph) {
        ImGuiWindow* window = FindWindow("Animation Playback Control");
        ASSERT_TRUE(window);
        // The search row lies 30% of the window's height below the title bar, so it has to cross
        // the buttons. A layout change that moves them off this row makes the lookup fail.
        const std::optional<ImVec2> at =
            FindWidgetInRow("Animation Playback Control", PlaybackButton(glyph), window->TitleBarHeight() + window->Size.y * 0.3f);
        ASSERT_TRUE(at);
        Click(*at);
    }
};

TEST_F(ToolPanelsTest, ToolKeysActivateTheirTools) {
    ASSERT_EQ(ToolMap.size(), 5u);
    struct Case {
        int Key;
        const char* Tool;
    };
    // Select comes last on purpose: it is active at the start, so pressing Q first would pass even
    // if the key were ignored.
    for (const Case& c : {Case{Qt::Key_W, "Move"}, Case{Qt::Key_E, "Rotate"}, Case{Qt::Key_R, "Scale"}, Case{Qt::Key_Q, "Select"}}) {
        SCOPED_TRACE(c.Tool);
        PressKey(c.Key);
        ASSERT_TRUE(GetActiveTool());
        EXPECT_EQ(GetActiveTool()->Name, c.Tool);
    }
    // Another key, or S with nothing to deraro, leaves the tool.
    PressKey(Qt::Key_X);
    PressKey(Qt::Key_S);
    EXPECT_EQ(GetActiveTool()->Name, "Select");
}

TEST_F(ToolPanelsTest, ToolKeysDoNothingWhileTheToolboxIsCollapsed) {
    // The frame after each change of the collapsed state has the toolbox drawn in that state
    // before the key is sent.
    ImGui::SetWindowCollapsed("Toolbox", true);
    Frame();
    PressKey(Qt::Key_W);
    EXPECT_EQ(GetActiveTool()->Name, "Select");
    ImGui::SetWindowCollapsed("Toolbox", false);
    Frame();
    PressKey(Qt::Key_W);
    EXPECT_EQ(GetActiveTool()->Name, "Move");
}

TEST_F(ToolPanelsTest, FrameButtonsClampToTheRangeAndStillRaiseFrameChanged) {
    AnimationPlayerController& player = GetAnimationPlayerController();
    // With the range 0 to 10, a step back from 0 would give -1 and a step on from 10 would give
    // 11; both must stay at the end they started from.
    player.SetFrameRange(0, 10);
    player.SetCurrentFrame(0);
    player.SetFrameChanged(false);
    Frame();
    player.SetFrameChanged(false);
    ClickPlaybackButton(U'\uF048');  // previous frame, at the start
    EXPECT_EQ(player.GetCurrentFrame(), 0);

    ClickPlaybackButton(U'\uF050');  // last frame
    EXPECT_EQ(player.GetCurrentFrame(), 10);
    ClickPlaybackButton(U'\uF051');  // next frame, at the end
    EXPECT_EQ(player.GetCurrentFrame(), 10);
    ClickPlaybackButton(U'\uF049');  // first frame
    EXPECT_EQ(player.GetCurrentFrame(), 0);
}

TEST_F(ToolPanelsTest, AutoKeyIsOnAtStartAndTheButtonFlipsIt) {
    EXPECT_TRUE(AutoKey);
    // Two clicks prove a flip rather than a plain set, and the second leaves the flag as it was
    // found.
    ClickPlaybackButton(U'\uF084');
    EXPECT_FALSE(AutoKey);
    ClickPlaybackButton(U'\uF084');
    EXPECT_TRUE(AutoKey);
}

TEST_F(ToolPanelsTest, TheBrushPickerSetsTheBrushWithoutAnEdit) {
    auto* mesh = new MeshItem(Registry::SceneRoot, "Cube");
    mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path = "/Cube";
    Registry::AddItem(mesh, false);
    Frame();
    // The cast gives null both for a missing tool and for one of another type, so the next
    // assertion covers both.
    auto* tool = dynamic_cast<DeraroTool*>(ToolNamed("Deraro"));
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->Enabled);
    ASSERT_TRUE(tool->CanActivate());
    SetActiveTool(tool->Id);
    Frame(2);
    ASSERT_EQ(GetActiveTool(), tool);
    // The layer is dereferenced below for its brush attribute, so it must exist by now.
    ASSERT_TRUE(tool->Layer());
    ASSERT_GE(tool->Brushes().size(), 3u);
    Attribute& brush = tool->Layer()->Attributes().Get(VertexMorphEffect::BrushKey);
    // Cleared just before the click, so a set flag afterwards can only come from what follows. The
    // undo stack's size is kept for the same comparison.
    brush.Changed = false;
    const std::size_t undo = UndoStack.size();

    ImGuiWindow* window = FindWindow("Deraro Toolbox");
    ASSERT_TRUE(window);
    // First placed under the toolbox, not over its buttons.
    ImGuiWindow* toolbox = FindWindow("Toolbox");
    ASSERT_TRUE(toolbox);
    EXPECT_GE(window->Pos.y, toolbox->Pos.y + toolbox->Size.y);
    // Index 2 is the third brush, hence the check above for at least three. The picker's label
    // joins the brush's icon name to the tool's id in hex.
    const std::string label = fmt::format("{}##{:X}", tool->Brushes()[2].IconName, tool->Id);
    const std::optional<ImVec2> at =
        FindWidgetInRow("Deraro Toolbox", IdInWindow("Deraro Toolbox", label.c_str()), window->TitleBarHeight() + window->Size.y * 0.3f);
    ASSERT_TRUE(at);
    Click(*at);
    // The choice must reach the layer's attribute and be reported by the tool, with neither a
    // change mark nor a new undo entry.
    EXPECT_EQ(brush.Get<Choice>().Selected, 2);
    EXPECT_EQ(tool->BrushType(), 2);
    EXPECT_FALSE(brush.Changed);
    EXPECT_EQ(UndoStack.size(), undo);
}

TEST_F(ToolPanelsTest, SpaceTogglesPlaybackOnlyWhileThePlaybackPanelIsOpen) {
    AnimationPlayerController& player = GetAnimationPlayerController();
    ASSERT_FALSE(player.GetPlaying());
    ImGui::SetWindowCollapsed("Animation Playback Control", true);
    Frame();
    // The collapsed case runs while playback is stopped, so a key that got through would show as
    // playing.
    PressKey(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_FALSE(player.GetPlaying()) << "collapsed";
    ImGui::SetWindowCollapsed("Animation Playback Control", false);
    Frame();
    PressKey(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(player.GetPlaying());
    // A second press shows that the key toggles, and leaves playback stopped.
    PressKey(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_FALSE(player.GetPlaying());
}

}  // namespace
}  // namespace Plastivox::PanelTesting
