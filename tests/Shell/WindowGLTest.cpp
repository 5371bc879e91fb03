// WindowGLTest.cpp: the main window in this process with its own App: the start-up scene, the
// style and fonts, the icon glyphs, scaled displays, a missing font, scene replacement, frame
// pacing and closing during playback.
#include <cmath>
#include <string>

#include <QFile>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <imgui.h>

#include "Animation/AnimationPlayerController.h"
#include "Core/GLCounters.h"
#include "IconTable.h"
#include "Items/CameraItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "ShellWindow.h"
#include "Tools/AbstractTool.h"
#include "Tools/DeraroTool.h"
#include "Tools/ToolManager.h"
#include "UiFontSet.h"
#include "UserMessages.h"
#include "Viewport.h"
#include "ViewportRegion.h"

namespace Plastivox::Test {
namespace {

// Counts the presses the region sends it; takes none.
class CountingTool : public AbstractTool {
public:
    CountingTool() : AbstractTool("Counting", "") { Enabled = true; }
    void SelectionChanged() override {}
    void Activate() override {}
    void Deactivate() override {}
    void MouseMove(MouseInfo&&) override {}
    void MouseWheel(MouseInfo&&) override {}
    // Leaves the handled flag alone, so the region sees the press as declined and starts
    // navigating.
    void MousePress(MouseInfo&&, bool&) override { ++Presses; }
    void MouseDrag(MouseInfo&&) override {}
    void MouseRelease(MouseInfo&&) override {}
    int Presses = 0;
};

using WindowTest = ShellWindowTest;

TEST_F(WindowTest, StartUpSceneGeometryStyleAndFonts) {
    ASSERT_NE(Registry::SceneRoot, nullptr);
    EXPECT_EQ(Registry::SceneRoot->Name, "World");
    std::vector<std::string> names;
    for (SceneItem* item = Registry::SceneRoot->GetFirstChild(); item; item = item->GetNextSibling())
        names.push_back(item->Name);
    // Stops the test here on a wrong count, since the names are indexed up to 2 below.
    ASSERT_EQ(names.size(), 3u);
    // The scene model's unique names count the item's own name as taken, so each carries a
    // suffix ("Camera (1)"); the order is the construction order, camera first.
    EXPECT_EQ(names[0].rfind("Camera", 0), 0u) << names[0];
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the name begins with the word.
    EXPECT_EQ(names[1].rfind("Grid", 0), 0u) << names[1];
    EXPECT_EQ(names[2].rfind("Environment", 0), 0u) << names[2];
    ASSERT_EQ(Registry::Selection.size(), 1u);
    EXPECT_EQ(Registry::Find(*Registry::Selection.begin())->Name, names[2]) << "the last added is selected";

    EXPECT_EQ(Window->title(), "Plastivox");
    const QSize available = Window->screen()->availableSize();
    // The window fills the available width from the left edge and its bottom meets the available
    // height. Its top is not pinned to a fixed value.
    EXPECT_EQ(Window->width(), available.width());
    EXPECT_EQ(Window->x(), 0);
    EXPECT_EQ(Window->y() + Window->height(), available.height());

    struct Color {
        const char* Name;
        ImGuiCol Index;
        ImVec4 Rgba;
    };
    // A sample of the style, compared exactly because the values are plain constants that no
    // calculation should have touched.
    const Color colors[] = {
        {"Text", ImGuiCol_Text, {0.9f, 0.9f, 0.9f, 0.88f}},
        {"WindowBg", ImGuiCol_WindowBg, {0.27f, 0.27f, 0.27f, 0.75f}},
        {"ButtonActive", ImGuiCol_ButtonActive, {0.39f, 0.5f, 0.62f, 0.31f}},
        {"TitleBgActive", ImGuiCol_TitleBgActive, {0.15f, 0.15f, 0.15f, 0.94f}},
        {"TabUnfocusedActive", ImGuiCol_TabUnfocusedActive, {0.27f, 0.27f, 0.27f, 0.94f}},
        {"PlotLines", ImGuiCol_PlotLines, {0.61f, 0.61f, 0.61f, 1.0f}},
        {"TextSelectedBg", ImGuiCol_TextSelectedBg, {0.39f, 0.5f, 0.62f, 0.31f}},
        {"ModalWindowDimBg", ImGuiCol_ModalWindowDimBg, {0.8f, 0.8f, 0.8f, 0.35f}},
    };
    // GetStyle reads whichever ImGui context is current, so the window's own must be selected
    // first.
    ImGui::SetCurrentContext(Window->Integration().Context());
    const ImGuiStyle& style = ImGui::GetStyle();
    for (const Color& c : colors) {
        SCOPED_TRACE(c.Name);
        const ImVec4 v = style.Colors[c.Index];
        EXPECT_EQ(v.x, c.Rgba.x);
        EXPECT_EQ(v.y, c.Rgba.y);
        EXPECT_EQ(v.z, c.Rgba.z);
        EXPECT_EQ(v.w, c.Rgba.w);
    }
    // The table-header colours keep the dark defaults.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    EXPECT_EQ(style.Colors[ImGuiCol_TableRowBgAlt].w, dark.Colors[ImGuiCol_TableRowBgAlt].w);
    EXPECT_EQ(style.WindowRounding, 3.0f);
    EXPECT_EQ(style.FrameBorderSize, 0.0f);
    EXPECT_EQ(style.ItemSpacing.x, 4.0f);

    const std::vector<ImFont*> fonts = UiFonts.All();
    ASSERT_EQ(fonts.size(), 21u);
    // In the order of UiFonts.All(): five fonts each at 17, 15 and 19, then three at 17 and three
    // at 34, which makes 21. These are interface units; the fonts are built at this size times the
    // framebuffer scale.
    const float sizes[21] = {17, 17, 17, 17, 17, 15, 15, 15, 15, 15, 19, 19, 19, 19, 19, 17, 17, 17, 34, 34, 34};
    const float scale = Window->FramebufferScale();
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(fonts[i], nullptr);
        EXPECT_FLOAT_EQ(fonts[i]->FontSize, sizes[i] * scale);
    }
    EXPECT_EQ(IO().FontDefault, UiFonts.Regular17);
    // Undoes the larger font size for layout. At a scale of 2 a 17 unit font is built at 34 and
    // drawn at half size, so it keeps its 17 units and gains detail.
    EXPECT_FLOAT_EQ(IO().FontGlobalScale, 1.0f / scale);
}

TEST_F(WindowTest, EveryIconTableGlyphExistsInTheIconFonts) {
    for (const IconTable::Entry& entry : IconTable::Entries()) {
        SCOPED_TRACE(testing::Message() << std::hex << unsigned(entry.CodePoint));
        // The lookup without fallback returns null for a missing glyph; the ordinary one would
        // hand back a substitute and hide the gap. The drawn code is what must exist, while the
        // entry's CodePoint only labels a failure.
        for (ImFont* font : {UiFonts.IconLight17, UiFonts.IconRegular17, UiFonts.IconSolid17, UiFonts.IconSolid34})
            EXPECT_NE(font->FindGlyphNoFallback(ImWchar(entry.Drawn)), nullptr);
    }
}

// Compares what must survive a scene replacement (thumbnail texture names and tool pointers) with
// what must be new (viewport and region). A tool registered by the test then shows that the new
// region is connected to the active tool.
TEST_F(WindowTest, NewTwiceKeepsThumbnailsAndToolsAndMakesANewViewportAndRegion) {
    std::vector<GLuint> thumbnails;
    for (const StarterObject& object : Window->StarterObjects()) thumbnails.push_back(object.Thumbnail.Id());
    ASSERT_EQ(thumbnails.size(), 9u);
    for (const GLuint name : thumbnails) EXPECT_NE(name, 0u);
    std::vector<AbstractTool*> tools;
    for (const auto& [id, tool] : ToolMap) tools.push_back(tool);
    ASSERT_EQ(tools.size(), 5u);
    EXPECT_EQ(ActiveToolId, DefaultToolId);

    CountingTool counting;
    // The map holds a plain pointer to this local object, so the entry has to be erased before the
    // test ends.
    ToolMap.insert({counting.Id, &counting});
    SetActiveTool(counting.Id);
    // The second round starts from a viewport and region that were themselves made by a
    // replacement, not by start-up.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Viewport* oldViewport = Window->CurrentViewport();
        ViewportRegion* oldRegion = Window->CurrentViewportRegion();
        Window->RequestNewScene();
        // The request is only carried out once a frame has run, so the test has to let the window
        // paint.
        ASSERT_TRUE(Frames(2));
        EXPECT_NE(Window->CurrentViewport(), oldViewport);
        EXPECT_NE(Window->CurrentViewportRegion(), oldRegion);
        EXPECT_EQ(MainViewport, Window->CurrentViewport());
        EXPECT_EQ(MainViewportRegion, Window->CurrentViewportRegion());
        EXPECT_EQ(Registry::SceneRoot->Name, "World");
    }
    std::vector<GLuint> after;
    for (const StarterObject& object : Window->StarterObjects()) after.push_back(object.Thumbnail.Id());
    EXPECT_EQ(after, thumbnails);
    std::vector<AbstractTool*> toolsAfter;
    for (const auto& [id, tool] : ToolMap)
        if (tool != &counting) toolsAfter.push_back(tool);
    // The counting tool is left out above, so the lists match only if the same tool objects are
    // still there in the same order.
    EXPECT_EQ(toolsAfter, tools);

    ASSERT_EQ(ActiveToolId, counting.Id);
    ViewportRegionInput click;
    click.Hovered = true;
    click.Clicked = 1;
    Window->CurrentViewportRegion()->Dispatch(click);
    // Exactly one: 0 would mean that the new region was never connected, 2 that the tool was
    // connected to it twice.
    EXPECT_EQ(counting.Presses, 1) << "the active tool hears the new region";
    // Ends the press, so the region is not left navigating when the following frames run.
    ViewportRegionInput release;
    release.Released = 1;
    Window->CurrentViewportRegion()->Dispatch(release);
    ToolMap.erase(counting.Id);
    // Zero stands for no tool here; the id just erased would name an entry that is gone.
    ActiveToolId = 0;

    // The deraro tool cannot stay active once its layer went with the old scene.
    for (const auto& [id, tool] : ToolMap)
        if (dynamic_cast<DeraroTool*>(tool)) ActiveToolId = id;
    Window->RequestNewScene();
    ASSERT_TRUE(Frames(2));
    EXPECT_EQ(ActiveToolId, DefaultToolId);
    // Needed beside the comparison above, which would also hold if both ids were 0.
    EXPECT_NE(ActiveToolId, 0u);

    // The window is destroyed here and not in TearDown, so that the counter can be read after its
    // GL objects are gone. TearDown then resets an empty pointer, which does nothing.
    Window.reset();
    EXPECT_EQ(GLCounters::NamesFreedWithoutContext, 0u);
}

TEST_F(WindowTest, AnIdleSecondDrawsAtMostAboutSixtyFrames) {
    // Gets past the first frames, so that start-up work does not fall into the measured second.
    ASSERT_TRUE(Frames(3));
    const std::uint64_t start = Window->FrameCount();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const std::uint64_t frames = Window->FrameCount() - start;
    // Sixty frames plus a tenth for timing jitter. The lower bound is loose on purpose, so a slow
    // machine passes while a window that stopped drawing does not.
    EXPECT_LE(frames, 66u);
    EXPECT_GE(frames, 5u) << "the window keeps drawing";
}

TEST_F(WindowTest, ClosingWhilePlayingEndsTheLoopAndTheClock) {
    AnimationPlayerController& player = GetAnimationPlayerController();
    player.Thread.Start();
    player.SetPlaying(true);
    // The timer can fire only once exec below runs the event loop, so the close arrives about 300
    // ms into playback. If closing did not end the loop, exec would never return and the test
    // would hang.
    QTimer::singleShot(300, Window.get(), [&] { Window->close(); });
    const int result = Application->exec();
    EXPECT_EQ(result, 0);
    player.Thread.Stop();
    EXPECT_FALSE(player.Thread.IsRunning());
    // The controller is not owned by this test, so playback is switched off again before leaving
    // it.
    player.SetPlaying(false);
    Window.reset();
    EXPECT_EQ(GLCounters::NamesFreedWithoutContext, 0u);
}

class ScaledWindowTest : public ShellWindowTest {
protected:
    // Qt reads the variable when the application object is built, and SetUp calls this hook before
    // that.
    void PrepareSandbox(ShellSandbox&) override { qputenv("QT_SCALE_FACTOR", "2"); }
    void TearDown() override {
        ShellWindowTest::TearDown();
        // The environment belongs to the whole process, so without this later tests would start at
        // twice the size too.
        qunsetenv("QT_SCALE_FACTOR");
    }
};

// Fonts and framebuffer double, so 17 becomes 34 and 34 becomes 68, while ImGui's display size
// stays in the window's own units.
TEST_F(ScaledWindowTest, FontsAndFramebufferAtTwiceTheSize) {
    EXPECT_FLOAT_EQ(Window->FramebufferScale(), 2.0f);
    EXPECT_FLOAT_EQ(UiFonts.Regular17->FontSize, 34.0f);
    EXPECT_FLOAT_EQ(UiFonts.Regular15->FontSize, 30.0f);
    EXPECT_FLOAT_EQ(UiFonts.Regular19->FontSize, 38.0f);
    EXPECT_FLOAT_EQ(UiFonts.IconSolid17->FontSize, 34.0f);
    EXPECT_FLOAT_EQ(UiFonts.IconSolid34->FontSize, 68.0f);
    EXPECT_EQ(Window->DefaultFramebuffer().ViewportSize(), (Vector2i{Window->width() * 2, Window->height() * 2}));
    EXPECT_FLOAT_EQ(IO().DisplayFramebufferScale.x, 2.0f);
    EXPECT_FLOAT_EQ(IO().DisplaySize.x, float(Window->width()));
}

class MissingFontTest : public ShellWindowTest {
protected:
    // Deletes the sandbox's copy, not the font in the build's run directory, and does so before
    // the window loads its fonts.
    void PrepareSandbox(ShellSandbox& sandbox) override {
        ASSERT_TRUE(QFile::remove(sandbox.DataDirectory() + "/Fonts/SourceSansPro-It.otf"));
    }
};

TEST_F(MissingFontTest, StartUpContinuesWithTheBuiltInFont) {
    EXPECT_TRUE(Window->IsInitialized());
    for (ImFont* font : UiFonts.All()) EXPECT_NE(font, nullptr);
    // The replacement font must still come at the requested size, so the layout does not depend on
    // whether the file was found.
    EXPECT_FLOAT_EQ(UiFonts.Italic19->FontSize, 19.0f * Window->FramebufferScale());
    // One message naming the file is enough, and others may be pending beside it.
    bool named = false;
    for (const std::string& message : UserMessages::Pending())
        named = named || message.find("Fonts/SourceSansPro-It.otf") != std::string::npos;
    EXPECT_TRUE(named);
    UserMessages::Clear();
}

}  // namespace
}  // namespace Plastivox::Test
