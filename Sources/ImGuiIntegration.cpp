/*
 * Translates Qt input into Dear ImGui state and runs ImGui's frame cycle. The event handlers put
 * mouse position, wheel, modifiers and text straight into ImGui, but record buttons and keys in
 * the object's own held and pressed arrays, which NewFrame merges into ImGuiIO. NewFrame must come
 * before DrawFrame, and events arriving between two frames take effect in the next one. ImGui's
 * current context is global, so methods select mContext before they touch ImGui.
 */
#include "ImGuiIntegration.h"

#include <cfloat>
#include <utility>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "Core/GLContext.h"

namespace Plastivox {

namespace {

// The clipboard goes through Qt so that copy and paste work with other programs. ImGui keeps
// the returned pointer only until the next call.
const char* GetClipboardText(void*) {
    // Static, because ImGui reads the bytes after this function has returned; a local array would
    // leave the pointer dangling.
    static QByteArray text;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty QByteArray still yields a valid, null-terminated pointer, so ImGui gets "" rather
    // than null when there is no clipboard.
    text = clipboard ? clipboard->text().toUtf8() : QByteArray{};
    return text.constData();
}

void SetClipboardText(void*, const char* text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromUtf8(text));
}

}  // namespace

int ImGuiIntegration::ImGuiKeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Tab: return ImGuiKey_Tab;
        case Qt::Key_Left: return ImGuiKey_LeftArrow;
        case Qt::Key_Right: return ImGuiKey_RightArrow;
        case Qt::Key_Up: return ImGuiKey_UpArrow;
        case Qt::Key_Down: return ImGuiKey_DownArrow;
        case Qt::Key_PageUp: return ImGuiKey_PageUp;
        case Qt::Key_PageDown: return ImGuiKey_PageDown;
        case Qt::Key_Home: return ImGuiKey_Home;
        case Qt::Key_End: return ImGuiKey_End;
        case Qt::Key_Delete: return ImGuiKey_Delete;
        case Qt::Key_Backspace: return ImGuiKey_Backspace;
        case Qt::Key_Space: return ImGuiKey_Space;
        // The main Return key and the keypad's Enter share one ImGui state.
        case Qt::Key_Return:
        case Qt::Key_Enter: return ImGuiKey_Enter;
        case Qt::Key_Escape: return ImGuiKey_Escape;
        // These letters serve ImGui's text field shortcuts (select all, copy, paste, cut, redo,
        // undo); typed characters come through HandleTextInput instead.
        case Qt::Key_A: return ImGuiKey_A;
        case Qt::Key_C: return ImGuiKey_C;
        case Qt::Key_V: return ImGuiKey_V;
        case Qt::Key_X: return ImGuiKey_X;
        case Qt::Key_Y: return ImGuiKey_Y;
        case Qt::Key_Z: return ImGuiKey_Z;
        default: return -1;
    }
}

ImGuiIntegration::ImGuiIntegration(ImGuiContext* context, const Vector2& size, const Vector2i& windowSize,
                                   const Vector2i& framebufferSize)
    : mContext{context} {
    mMakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    // The key map is the identity: KeysDown is indexed by ImGuiKey_ values.
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.GetClipboardTextFn = GetClipboardText;
    io.SetClipboardTextFn = SetClipboardText;
    Relayout(size, windowSize, framebufferSize);
    // The flag kept here decides later whether frames go through the back end. The string heads
    // the back end's shaders: GLSL 1.30, the language of OpenGL 3.0.
    if (GLContext::IsCurrent()) mRenderer = ImGui_ImplOpenGL3_Init("#version 130");
    // Starts the clock, so that the first frame measures from construction and not from the
    // clock's epoch.
    mLastFrame = std::chrono::steady_clock::now();
}

// The new object starts with a null context and swaps it into `other`, whose destructor then has
// nothing to free.
ImGuiIntegration::ImGuiIntegration(ImGuiIntegration&& other) noexcept { *this = std::move(other); }

// After an assignment `other` holds this object's former context and destroys it when it dies
// itself. A field added to the class needs its swap here, or it stays behind.
ImGuiIntegration& ImGuiIntegration::operator=(ImGuiIntegration&& other) noexcept {
    std::swap(mContext, other.mContext);
    std::swap(mRenderer, other.mRenderer);
    std::swap(mEventScaling, other.mEventScaling);
    std::swap(mButtonHeld, other.mButtonHeld);
    std::swap(mButtonPressed, other.mButtonPressed);
    std::swap(mKeyHeld, other.mKeyHeld);
    std::swap(mKeyPressed, other.mKeyPressed);
    std::swap(mFirstFrame, other.mFirstFrame);
    std::swap(mFixedDeltaTime, other.mFixedDeltaTime);
    std::swap(mLastFrame, other.mLastFrame);
    return *this;
}

ImGuiIntegration::~ImGuiIntegration() { mReset(); }

// Does nothing without a context, as in moved-from and NoCreateTag objects. The back end is shut
// down before the context is destroyed, because it finds its own data through the current context.
void ImGuiIntegration::mReset() noexcept {
    if (!mContext) return;
    ImGui::SetCurrentContext(mContext);
    // The back end's textures, buffers and program go with the GL context they were made in;
    // without it current they cannot be freed (the context's own destruction frees them).
    if (mRenderer && GLContext::IsCurrent()) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(mContext);
    mContext = nullptr;
    mRenderer = false;
}

void ImGuiIntegration::mMakeCurrent() const { ImGui::SetCurrentContext(mContext); }

void ImGuiIntegration::Relayout(const Vector2& size, const Vector2i& windowSize, const Vector2i& framebufferSize) {
    mMakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    // Framebuffer pixels per interface unit; an empty size falls back to 1 instead of dividing by
    // zero.
    const Vector2 supersampling{size.x > 0.0f ? float(framebufferSize.x) / size.x : 1.0f,
                                size.y > 0.0f ? float(framebufferSize.y) / size.y : 1.0f};
    // Interface units per window unit. With size 800x600 and a 1600x1200 window, the factor is 0.5
    // and a click at (400, 300) reaches ImGui at (200, 150).
    mEventScaling = Vector2{windowSize.x > 0 ? size.x / float(windowSize.x) : 1.0f,
                            windowSize.y > 0 ? size.y / float(windowSize.y) : 1.0f};
    // A framebuffer of zero width gives a scale of 0, which would make the font scale below
    // infinite.
    const float ratio = supersampling.x > 0.0f ? supersampling.x : 1.0f;
    io.DisplaySize = ImVec2{size.x, size.y};
    io.DisplayFramebufferScale = ImVec2{supersampling.x, supersampling.y};
    // At a ratio of 2, a glyph rasterised 32 pixels high is laid out 16 units high and covers 32
    // framebuffer pixels again.
    io.FontGlobalScale = 1.0f / ratio;
}

void ImGuiIntegration::NewFrame() {
    mMakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    const auto now = std::chrono::steady_clock::now();
    float delta = std::chrono::duration<float>(now - mLastFrame).count();
    // Updated under a fixed frame time too, so that going back to measured time does not yield one
    // huge step.
    mLastFrame = now;
    if (mFixedDeltaTime > 0.0f) delta = mFixedDeltaTime;
    if (!mFirstFrame && delta < FLT_EPSILON) delta = FLT_EPSILON;
    // ImGui asserts on a zero first frame time.
    io.DeltaTime = delta > 0.0f ? delta : FLT_EPSILON;
    mFirstFrame = false;
    // After a quick click, held is false and pressed true: the button is down in this frame and,
    // with the latch cleared, up in the next, so ImGui sees both edges.
    for (int b = 0; b < 3; ++b) {
        io.MouseDown[b] = mButtonHeld[b] || mButtonPressed[b];
        mButtonPressed[b] = false;
    }
    for (int k = 0; k < ImGuiKey_COUNT; ++k) {
        io.KeysDown[k] = mKeyHeld[k] || mKeyPressed[k];
        mKeyPressed[k] = false;
    }
    if (mRenderer) {
        // The back end creates its shaders and font texture on first use, so the GL context must
        // be current here.
        ImGui_ImplOpenGL3_NewFrame();
    } else if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Called for its side effect of building the atlas, which ImGui::NewFrame requires; the
        // pixels stay the atlas's property and are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ImGui::NewFrame();
}

void ImGuiIntegration::DrawFrame() {
    mMakeCurrent();
    ImGui::Render();
    if (mRenderer && GLContext::IsCurrent()) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool ImGuiIntegration::HandleMousePress(const Vector2& position, int button) {
    mMakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2{position.x * mEventScaling.x, position.y * mEventScaling.y};
    if (button >= 0 && button < 3) {
        mButtonHeld[button] = true;
        // Held lasts until the release, pressed until the next NewFrame.
        mButtonPressed[button] = true;
    }
    return io.WantCaptureMouse;
}

bool ImGuiIntegration::HandleMouseRelease(const Vector2& position, int button) {
    mMakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2{position.x * mEventScaling.x, position.y * mEventScaling.y};
    // The pressed latch is left alone, or a click shorter than a frame would be lost.
    if (button >= 0 && button < 3) mButtonHeld[button] = false;
    return io.WantCaptureMouse;
}

bool ImGuiIntegration::HandleMouseMove(const Vector2& position) {
    mMakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2{position.x * mEventScaling.x, position.y * mEventScaling.y};
    return io.WantCaptureMouse;
}

bool ImGuiIntegration::HandleMouseScroll(const Vector2& position, const Vector2& offset) {
    mMakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2{position.x * mEventScaling.x, position.y * mEventScaling.y};
    // Scrolling adds up between frames: steps of 1 and 0.5 give 1.5. ImGui resets the sum when the
    // frame ends.
    io.MouseWheel += offset.y;
    io.MouseWheelH += offset.x;
    return io.WantCaptureMouse;
}

bool ImGuiIntegration::mHandleKey(int qtKey, int qtModifiers, bool pressed) {
    mMakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    // The event's own modifiers are the truth (a modifier released while another window had the
    // keyboard would otherwise stay down); a modifier key's own event sets its state.
    io.KeyShift = (qtModifiers & Qt::ShiftModifier) != 0;
    io.KeyCtrl = (qtModifiers & Qt::ControlModifier) != 0;
    io.KeyAlt = (qtModifiers & Qt::AltModifier) != 0;
    io.KeySuper = (qtModifiers & Qt::MetaModifier) != 0;
    // A modifier's own press may arrive with modifiers that do not list it yet, so `pressed`
    // overrides the flag set above. These keys have no entry in the key table and return here.
    switch (qtKey) {
        case Qt::Key_Shift: io.KeyShift = pressed; return io.WantCaptureKeyboard;
        case Qt::Key_Control: io.KeyCtrl = pressed; return io.WantCaptureKeyboard;
        case Qt::Key_Alt: io.KeyAlt = pressed; return io.WantCaptureKeyboard;
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: io.KeySuper = pressed; return io.WantCaptureKeyboard;
        default: break;
    }
    const int key = ImGuiKeyOf(qtKey);
    // The modifiers are already updated at this point, even for a key outside the table.
    if (key < 0) return false;
    mKeyHeld[key] = pressed;
    if (pressed) mKeyPressed[key] = true;
    return io.WantCaptureKeyboard;
}

bool ImGuiIntegration::HandleKeyPress(int qtKey, int qtModifiers) { return mHandleKey(qtKey, qtModifiers, true); }

bool ImGuiIntegration::HandleKeyRelease(int qtKey, int qtModifiers) { return mHandleKey(qtKey, qtModifiers, false); }

bool ImGuiIntegration::HandleTextInput(const char* utf8) {
    mMakeCurrent();
    ImGui::GetIO().AddInputCharactersUTF8(utf8);
    return false;
}

// Clears the arrays as well as ImGuiIO: left set, they would press everything again in the next
// NewFrame. A press that no frame has seen yet is dropped.
void ImGuiIntegration::ClearInput() {
    mMakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    for (int b = 0; b < 3; ++b) mButtonHeld[b] = mButtonPressed[b] = false;
    for (int k = 0; k < 512; ++k) mKeyHeld[k] = mKeyPressed[k] = false;
    io.KeyShift = io.KeyCtrl = io.KeyAlt = io.KeySuper = false;
    for (bool& down : io.KeysDown) down = false;
    for (bool& down : io.MouseDown) down = false;
}

}  // namespace Plastivox
