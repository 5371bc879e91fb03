// The editor rendered offscreen through Dear ImGui's OpenGL 3 backend: both halves of every key
// glyph reach the pixels (a negative radius would collapse the right halves to a point).
#include "Animation/AnimationEditor.h"

#include <backends/imgui_impl_opengl3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "Animation/AnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "Animation/VisibleFrames.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Support/GLFixture.h"
#include "Support/OffscreenTarget.h"

namespace Plastivox {
namespace {

class AnimationEditorGLTest : public Test::GLFixture {};

// Whether a pixel of the glyph colour (the dark style's PlotHistogram, orange-yellow) lies in the
// box, given in window coordinates (y down).
bool HasGlyphColour(const Plastivox::Test::PixelImage<Plastivox::Test::Rgba8>& image, float x0, float x1, float y0, float y1) {
    // Both bounds are included after truncation, so a box from 3.7 to 6.2 scans columns 3 to 6.
    // The caller keeps the box inside the image.
    for (int y = int(y0); y <= int(y1); ++y)
        for (int x = int(x0); x <= int(x1); ++x) {
            // The image counts its rows from the bottom and the window from the top, so y is
            // flipped: in a 500 pixel high image, window row 0 is read from image row 499.
            const Plastivox::Test::Rgba8 p = image.At(x, image.Size.y - 1 - y);
            // The limits leave room for edge pixels blended with a darker background. Grey and
            // white pixels bright enough in red fail on blue, so labels and grid lines in those
            // colours do not count as a glyph.
            if (p.r > 140 && p.g > 90 && p.b < 70) return true;
        }
    return false;
}

TEST_F(AnimationEditorGLTest, BothHalvesOfEveryGlyphAreDrawn) {
    Registry::NewScene("World");
    auto* item = new NullItem(Registry::SceneRoot, "Ball", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(item, true);
    Registry::ProcessChanges();
    Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
    CreateAnimationTrack(x);
    // The track has to be created first, because the result of the lookup is dereferenced without
    // a test.
    AbstractAnimationTrack& track = *FindAnimationTrack(TrackKeyOf(x));
    track.mKeys.emplace(20, std::make_unique<Keyframe<Float>>(Float{0.0f}, Interpolation::Smooth, Interpolation::Smooth));
    track.mKeys.emplace(60, std::make_unique<Keyframe<Float>>(Float{1.0f}, Interpolation::Linear, Interpolation::Stepped));
    // The view is set to hold both keys, at 20 and 60, so that each glyph is drawn and has a point
    // to look around.
    StartVisibleFrame = 0;
    EndVisibleFrame = 120;

    const Vector2i size{1000, 500};
    Plastivox::Test::OffscreenTarget target{size};
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a settings file, no saved window layout can move the glyphs.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2{float(size.x), float(size.y)};
    // The pointer is kept far outside the window, so no hover colour reaches the pixels under
    // test.
    io.MousePos = ImVec2{-1000.0f, -1000.0f};
    ImGui::StyleColorsDark();
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 410 core"));
    AnimationEditor::ResetSharedState();
    auto editor = std::make_unique<AnimationEditor>();
    Plastivox::Test::PixelImage<Plastivox::Test::Rgba8> image;
    // ImGui lays out part of a window from sizes measured in the frame before, so several frames
    // are drawn. Each clears the target, and the pixels read afterwards are those of the last.
    for (int frame = 0; frame != 3; ++frame) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2{0.0f, 0.0f});
        ImGui::SetNextWindowSize(ImVec2{float(size.x), float(size.y)});
        const ImGuiID id = ImGui::GetID("Animation Editor");
        if (ImGui::Begin("Animation Editor", nullptr, ImGuiWindowFlags_MenuBar)) editor->Draw(id, ImVec2{0.0f, 0.0f});
        ImGui::End();
        ImGui::Render();
        target.Clear(Color4{0.0f, 0.0f, 0.0f, 1.0f});
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    image = target.ReadRGBA8();
    // The points must be fetched while the editor lives. They belong to the same frame as the
    // pixels just read.
    const auto smooth = editor->KeyPoint(KeyRef{item->Id, x.Id, 20});
    const auto stepped = editor->KeyPoint(KeyRef{item->Id, x.Id, 60});
    // The backend must shut down before its context is destroyed. All of this comes before the
    // assertion below, so a missing key point does not leave the context behind.
    editor.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context);
    ASSERT_TRUE(smooth && stepped);

    for (const auto& [name, point] : {std::pair{"Smooth/Smooth", *smooth}, std::pair{"Linear/Stepped", *stepped}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(HasGlyphColour(image, point.x - 6.0f, point.x - 3.0f, point.y - 1.0f, point.y + 1.0f)) << "left half";
        // This box starts one pixel right of the centre and spans the glyph's height, because the
        // Stepped half is too narrow for the box used on the left.
        EXPECT_TRUE(HasGlyphColour(image, point.x + 1.0f, point.x + 6.0f, point.y - 6.0f, point.y + 6.0f)) << "right half";
    }
    // The Smooth right half reaches out to the radius; the Stepped one is two pixels narrow.
    EXPECT_TRUE(HasGlyphColour(image, smooth->x + 4.0f, smooth->x + 6.0f, smooth->y - 1.0f, smooth->y + 1.0f));
    EXPECT_FALSE(HasGlyphColour(image, stepped->x + 4.0f, stepped->x + 7.0f, stepped->y - 1.0f, stepped->y + 1.0f));
    Registry::NewScene("World");
}

}  // namespace
}  // namespace Plastivox
