// EditorFixture.h: EditorFixture, an animation editor in its own headless Dear ImGui context,
// driven by writing ImGuiIO (pointer, buttons, modifiers, typed characters, Enter) frame by frame.
#pragma once

#include <memory>
#include <string>

#include <imgui.h>

#include "AnimationFixture.h"
#include "Animation/AnimationEditor.h"

namespace Plastivox::AnimationTest {

class EditorFixture : public AnimationFixture {
protected:
    static constexpr int kEnterKey = 13;

    void SetUp() override {
        AnimationFixture::SetUp();
        mContext = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2{1280.0f, 720.0f};
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Enter] = kEnterKey;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        AnimationEditor::ResetSharedState();
        Editor = std::make_unique<AnimationEditor>();
        Frame();
    }
    void TearDown() override {
        Editor.reset();
        ImGui::DestroyContext(mContext);
        AnimationEditor::ResetSharedState();
        AnimationFixture::TearDown();
    }

    // One frame: the editor in a 1000 x 500 window at the origin.
    void Frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2{0.0f, 0.0f}, ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2{WindowWidth, 500.0f}, ImGuiCond_Always);
        const ImGuiID id = ImGui::GetID("Animation Editor");
        if (ImGui::Begin("Animation Editor", nullptr, ImGuiWindowFlags_MenuBar)) Editor->Draw(id, ImVec2{0.0f, 0.0f});
        ImGui::End();
        ImGui::Render();
        // Spaced out in ImGui time, so that two clicks never make a double click.
        ImGui::GetIO().DeltaTime = 0.5f;
    }

    void Move(ImVec2 to) {
        ImGui::GetIO().MousePos = to;
        Frame();
    }
    void Press(ImVec2 at, int button = 0) {
        ImGui::GetIO().MousePos = at;
        ImGui::GetIO().MouseDown[button] = true;
        Frame();
    }
    void Release(int button = 0) {
        ImGui::GetIO().MouseDown[button] = false;
        Frame();
    }
    // Hover first (the editor updates key hover flags from the drawn frame), then press, release.
    void Click(ImVec2 at, int button = 0) {
        Move(at);
        Press(at, button);
        Release(button);
    }
    void Modifiers(bool shift, bool ctrl, bool alt) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyShift = shift;
        io.KeyCtrl = ctrl;
        io.KeyAlt = alt;
    }
    // A drag from one point to another in a few steps, released at the end.
    void Drag(ImVec2 from, ImVec2 to, bool release = true) {
        Move(from);
        Press(from);
        for (int step = 1; step <= 4; ++step) {
            const float f = static_cast<float>(step) / 4.0f;
            Move(ImVec2{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        if (release) Release();
    }
    // Clicks into a field (which selects its text), types and presses Enter.
    void Type(ImVec2 field, const std::string& text) {
        Click(field);
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        Frame();
        ImGui::GetIO().KeysDown[kEnterKey] = true;
        Frame();
        ImGui::GetIO().KeysDown[kEnterKey] = false;
        Frame();
    }

    // The pointer position over a key's glyph (the key must be drawn).
    ImVec2 KeyAt(const KeyRef& key) {
        const auto point = Editor->KeyPoint(key);
        EXPECT_TRUE(point.has_value()) << "key at " << key.Frame << " not drawn";
        return point.value_or(ImVec2{-1.0f, -1.0f});
    }
    // The x of a frame in the dope sheet.
    float XOf(int frame) const {
        const auto& layout = Editor->LastLayout();
        return std::round(layout.RulerLeft + layout.Ppf * static_cast<float>(frame - StartVisibleFrame));
    }
    float Ppf() const { return Editor->LastLayout().Ppf; }

    float WindowWidth = 1000.0f;
    std::unique_ptr<AnimationEditor> Editor;

private:
    ImGuiContext* mContext = nullptr;
};

}  // namespace Plastivox::AnimationTest
