// ImGuiIntegration.h: ImGuiIntegration, the bridge between Qt's window events and a Dear ImGui
// 1.86 context drawn by ImGui's OpenGL 3 back end.
#pragma once

#include <chrono>

#include "Core/GLTags.h"
#include "Core/Math.h"

struct ImGuiContext;

namespace Plastivox {

// Owns an ImGui context (destroyed with it). Positions arrive in window units and are scaled by
// UI size / window size; the interface is drawn at the framebuffer resolution. A press and its
// release between two frames still reach ImGui as a click: every button and mapped key pressed
// since the last frame counts as down in the next one.
//
// Without a current GL context at construction the renderer is not attached: frames run (the
// font atlas is built on the CPU) and DrawFrame only ends the frame, so the interface pass can
// run headless.
class ImGuiIntegration {
public:
    explicit ImGuiIntegration(NoCreateTag) noexcept {}
    // Takes ownership of the context and makes it current.
    ImGuiIntegration(ImGuiContext* context, const Vector2& size, const Vector2i& windowSize,
                     const Vector2i& framebufferSize);
    ImGuiIntegration(const ImGuiIntegration&) = delete;
    ImGuiIntegration& operator=(const ImGuiIntegration&) = delete;
    ImGuiIntegration(ImGuiIntegration&& other) noexcept;
    ImGuiIntegration& operator=(ImGuiIntegration&& other) noexcept;
    // With the renderer attached, the GL context it was made in must be current.
    ~ImGuiIntegration();

    ImGuiContext* Context() const { return mContext; }
    bool HasRenderer() const { return mRenderer; }

    // DisplaySize = size, DisplayFramebufferScale = framebuffer / size, FontGlobalScale = 1 / the
    // horizontal scale (fonts are rasterised at that scale), event scaling = size / window size.
    void Relayout(const Vector2& size, const Vector2i& windowSize, const Vector2i& framebufferSize);

    // DeltaTime since the last frame (at least FLT_EPSILON), the latched buttons and keys, then
    // ImGui::NewFrame.
    void NewFrame();
    // ImGui::Render, then the draw lists through the OpenGL 3 back end when attached.
    void DrawFrame();

    // Buttons: 0 left, 1 right, 2 middle; any other only moves the mouse. Each returns whether
    // ImGui wants the mouse (as of the last frame).
    bool HandleMousePress(const Vector2& position, int button);
    bool HandleMouseRelease(const Vector2& position, int button);
    bool HandleMouseMove(const Vector2& position);
    bool HandleMouseScroll(const Vector2& position, const Vector2& offset);
    // Qt key code and the event's modifiers (Qt::KeyboardModifiers as an int). Returns
    // WantCaptureKeyboard for a key of the key table, false for any other key.
    bool HandleKeyPress(int qtKey, int qtModifiers);
    bool HandleKeyRelease(int qtKey, int qtModifiers);
    // UTF-8 text typed; always false.
    bool HandleTextInput(const char* utf8);
    // The window lost the keyboard: every key, modifier and button is released.
    void ClearInput();

    // Fixed frame time for tests (0 = measured).
    void SetFixedDeltaTime(float seconds) { mFixedDeltaTime = seconds; }

    // The ImGui key state a Qt key code sets (an ImGuiKey_ value), or -1 for a key outside the
    // key table. The modifier keys answer -1 too: they set the modifier state.
    static int ImGuiKeyOf(int qtKey);

private:
    void mMakeCurrent() const;
    bool mHandleKey(int qtKey, int qtModifiers, bool pressed);
    void mReset() noexcept;

    ImGuiContext* mContext = nullptr;
    bool mRenderer = false;
    Vector2 mEventScaling{1.0f};
    bool mButtonHeld[3]{};
    bool mButtonPressed[3]{};
    bool mKeyHeld[512]{};
    bool mKeyPressed[512]{};
    bool mFirstFrame = true;
    float mFixedDeltaTime = 0.0f;
    std::chrono::steady_clock::time_point mLastFrame{};
};

}  // namespace Plastivox
