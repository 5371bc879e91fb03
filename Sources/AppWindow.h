// AppWindow.h: AppWindow, the program's one window: its life cycle, the frame and the input
// handlers; and CreateDefaultItems.
#pragma once

// epoxy replaces the GL header that Qt's OpenGL classes would otherwise bring in.
#include <epoxy/gl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QOpenGLWindow>
#include <QTimer>

#include "Core/Framebuffer.h"
#include "Core/Math.h"
#include "ImGuiIntegration.h"
#include "StarterObject.h"

struct ImGuiIO;
struct ImGuiStyle;

namespace Plastivox {

class ItemList;
class AnimationEditor;
class Scene;
class TabletSupport;
class Viewport;
class ViewportRegion;

// Adds "Camera", "Grid" and "Environment" to a new scene.
void CreateDefaultItems(Scene* root);

class AppWindow : public QOpenGLWindow {
    Q_OBJECT

public:
    // The nine starter objects, in menu order.
    static const std::vector<std::string>& StarterObjectNames();

    AppWindow();
    ~AppWindow() override;

    // Replaces the scene once this frame's interface has been drawn (draw lists may still hold
    // the old viewport's image until then): `builder` makes the new scene (NewScene and
    // CreateDefaultItems, or a scene reader) and returns whether it replaced the scene; then the
    // resource set-up runs (unless the reader ran it itself through SceneResourceSetUp), then
    // the old viewport and region are deleted. One pending replacement at a time; a later
    // request replaces an earlier one.
    void ReplaceScene(std::function<bool()> builder);
    // ReplaceScene with a new "World" and its default items.
    void RequestNewScene();
    // ReplaceScene with the scene file at `path`; a file that cannot be read leaves the scene
    // as it is and shows why.
    void RequestOpenScene(const std::string& path);
    // Writes the current scene to the file; a failure is shown and the old file stays. Returns
    // the error, empty on success.
    std::string SaveSceneFile(const std::string& path);

    // Without a GL context: the ImGui context (no renderer), fonts, style, the scene and the
    // resource set-up with GL-free objects, so frames run headless (tests, benchmarks).
    // Returns false on a start-up failure (see StartupExitCode).
    bool InitializeHeadless();
    // One frame: the interface pass, the shortcuts, the animation frame and the change
    // processing; the GL steps run only with the window's context current.
    void RunFrame();

    bool IsInitialized() const { return mInitialized; }
    // 0, or the exit code of a failed start-up (1 no usable GL context, 2 a missing file).
    int StartupExitCode() const { return mStartupExitCode; }
    ImGuiIntegration& Integration() { return mImGuiContext; }
    const std::vector<StarterObject>& StarterObjects() const { return mStarterObjects; }
    Viewport* CurrentViewport() const { return mViewport; }
    ViewportRegion* CurrentViewportRegion() const { return mViewportRegion; }
    ItemList* Outliner() const { return mItemList.get(); }
    AnimationEditor* CurrentAnimationEditor() const { return mAnimationEditor.get(); }
    bool TextInputActive() const { return mTextInputActive; }
    float FramebufferScale() const { return mFramebufferScale; }
    const Framebuffer& DefaultFramebuffer() const { return mDefaultFramebuffer; }
    // Frames begun since start-up.
    std::uint64_t FrameCount() const { return mFrameCount; }
    // The data folder relative paths ("Fonts/", "ContentObjects/") are resolved against this.
    void SetDataDirectory(std::string directory) { mDataDirectory = std::move(directory); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    bool mInitializeCommon(bool withGL);
    void mLoadFonts();
    bool mInitializeResources();
    bool mLoadStarterObjects();
    void mRunPendingSceneReplacement();
    void mFail(int exitCode);
    void mTearDown();
    void mScheduleNextFrame();

    // Frame steps.
    void mDrawViewport();
    void mDrawOutliner();
    void mDrawCommandPanel();
    void mDrawAttributeEditor();
    void mDrawToolbox();
    void mDrawDeraroToolbox();
    void mDrawAnimationEditor();
    void mDrawPlaybackControl();
    void mUpdateCursor();
    void mHandleShortcuts();

    TabletSupport* mTabletSupport = nullptr;
    Framebuffer mDefaultFramebuffer{NoCreate};
    Vector2i mWindowSize{0};
    Vector2i mFramebufferSize{0};
    float mDevicePixelRatio = 1.0f;
    float mFramebufferScale = 1.0f;
    ImGuiIntegration mImGuiContext{NoCreate};
    ImGuiIO* mImGuiIO = nullptr;
    ImGuiStyle* mImGuiStyle = nullptr;
    Viewport* mViewport = nullptr;
    ViewportRegion* mViewportRegion = nullptr;
    std::unique_ptr<ItemList> mItemList;
    // The dope sheet of the current scene; a new one (selections and drags empty) per scene.
    std::unique_ptr<AnimationEditor> mAnimationEditor;
    bool mTextInputActive = false;
    std::vector<StarterObject> mStarterObjects;

    std::string mDataDirectory;
    bool mInitialized = false;
    bool mTornDown = false;
    int mStartupExitCode = 0;
    std::function<bool()> mPendingSceneBuilder;
    bool mSetUpRan = false;
    std::uint64_t mFrameCount = 0;
    std::chrono::steady_clock::time_point mFrameBegan{};
    QTimer mFrameTimer;
};

}  // namespace Plastivox
