/*
 * Builds the window and what it runs on, swaps scenes while frames go on, and takes everything
 * apart while the GL context still exists. Start-up comes through initializeGL or
 * InitializeHeadless into one shared path, which makes the interface context, then a default
 * scene, then the viewport, panels and tools that need that scene's camera. Scene requests only
 * store a builder; RunFrame runs it later, and the new scene passes through the same resource
 * set-up as at start-up. The globals MainViewport and MainViewportRegion mirror the window's own
 * pointers and must change together with them.
 */
#include "AppWindow.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <fmt/format.h>
#include <imgui.h>
#include <openvdb/openvdb.h>

#include "Animation/AnimationEditor.h"
#include "Animation/AnimationPlayerController.h"
#include "Animation/ApplyAnimationFrame.h"
#include "Core/GLContext.h"
#include "Core/Image.h"
#include "InputState.h"
#include "Items/CameraItem.h"
#include "Items/EnvironmentItem.h"
#include "Items/GridItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Panels/FileDialogs.h"
#include "Panels/ItemList.h"
#include "SceneFile/LoadScene.h"
#include "SceneFile/RegisterItemClasses.h"
#include "SceneFile/SaveScene.h"
#include "Settings.h"
#include "TabletSupport.h"
#include "Tools/AbstractTool.h"
#include "Tools/ToolManager.h"
#include "UiFontSet.h"
#include "UiStyle.h"
#include "UserMessages.h"
#include "Viewport.h"
#include "ViewportRegion.h"

namespace Plastivox {

namespace {

// Thumbnails are uploaded as RGBA8 whatever the file's channels.
std::vector<std::uint8_t> ToRgba8(const Image2D& image) {
    // Expects one byte per channel, which the caller ensures by rejecting floating-point images.
    // Grey is copied to all three colours and a missing alpha becomes 255, so the two-channel
    // pixel (200, 128) turns into (200, 200, 200, 128). The default case reads four bytes per
    // pixel.
    const std::size_t pixels = std::size_t(image.Size().x) * std::size_t(image.Size().y);
    const int channels = ImageChannelCount(image.Format());
    const std::vector<std::uint8_t>& in = image.Data();
    std::vector<std::uint8_t> out(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = in.data() + i * std::size_t(channels);
        std::uint8_t* q = out.data() + i * 4;
        switch (channels) {
            case 1: q[0] = q[1] = q[2] = p[0]; q[3] = 255; break;
            case 2: q[0] = q[1] = q[2] = p[0]; q[3] = p[1]; break;
            case 3: q[0] = p[0]; q[1] = p[1]; q[2] = p[2]; q[3] = 255; break;
            default: q[0] = p[0]; q[1] = p[1]; q[2] = p[2]; q[3] = p[3]; break;
        }
    }
    return out;
}

}  // namespace

const std::vector<std::string>& AppWindow::StarterObjectNames() {
    // The names double as file names: mLoadStarterObjects looks for a PNG of each one, so a new
    // name needs its thumbnail or start-up fails.
    static const std::vector<std::string> names{"Box_A",       "Box_B",       "Capsule_A", "Capsule_B", "IcoSphere_A",
                                                "IcoSphere_B", "RoundCube",   "TallBox",   "Torus"};
    return names;
}

void CreateDefaultItems(Scene* root) {
    // The camera is constructed first but added after the grid, so construction order is not the
    // order of registration.
    auto* camera = new CameraItem(root, "Camera", 47.92f, 1.0f, 0.01f, 1000.0f);
    auto* grid = new GridItem(root, "Grid", 10, Color4{0.0f, 0.0f, 0.0f, 48.0f / 255.0f});
    Registry::AddItem(grid, false);
    Registry::AddItem(camera, false);
    // Under the current root (the same one right after NewScene); added last, it ends selected.
    Registry::AddItem(new EnvironmentItem(Registry::SceneRoot, "Environment"), false);
}

AppWindow::AppWindow() : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate, nullptr) {
    // The item classes are registered before any scene is made or read.
    RegisterItemClasses();

    setTitle("Plastivox");
    if (const QScreen* display = screen()) {
        // The height gives up what the title bar takes, so window and bar together fit the
        // available area: 1040 available rows and a 24-pixel bar give a position of y = 24 and a
        // height of 1016. Without a QApplication there is no style to ask and the bar counts as 0.
        const QSize available = display->availableSize();
        int titleBar = 0;
        if (const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
            titleBar = application->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        setPosition(0, titleBar);
        resize(available.width(), std::max(1, available.height() - titleBar));
    }

    Settings = new QSettings("VELM", "Plastivox");
    openvdb::initialize();
    mTabletSupport = new TabletSupport(this);

    // This timer closes the frame loop: its timeout asks for a repaint, paintGL runs a frame, and
    // the frame starts the timer again. Being single-shot, it never queues a second repaint by
    // itself.
    mFrameTimer.setSingleShot(true);
    connect(&mFrameTimer, &QTimer::timeout, this, [this] { update(); });

    // File dialogs asked for during a frame open once it is over, with the context current for
    // the actions that load or render.
    FileDialogs::Schedule = [this] {
        // A zero-length timer returns to the event loop first, which puts the dialog after the
        // running frame. The window may be torn down before the timer fires, hence the test
        // inside.
        QTimer::singleShot(0, this, [this] {
            if (mTornDown) return;
            if (context()) makeCurrent();
            FileDialogs::RunPending();
        });
    };
}

AppWindow::~AppWindow() {
    // The scheduler captures this window, so it must be gone before the members are, together with
    // the requests still waiting.
    FileDialogs::Schedule = nullptr;
    FileDialogs::ClearPending();
    if (!mTornDown) {
        // GL names are freed with their context current; without one (a window never shown)
        // there are none.
        if (context()) makeCurrent();
        mTearDown();
    }
    // Deleted only after the tear-down, which still calls Uninstall on it.
    delete mTabletSupport;
    mTabletSupport = nullptr;
}

// Reached from the context's aboutToBeDestroyed signal and from the destructor, whichever comes
// first. The flag is set before any work, so the second call does nothing and no object is deleted
// twice.
void AppWindow::mTearDown() {
    if (mTornDown) return;
    mTornDown = true;
    mPendingSceneBuilder = nullptr;
    // The region was built on the viewport and therefore goes before it.
    delete mViewportRegion;
    mViewportRegion = nullptr;
    mItemList.reset();
    delete mViewport;
    mViewport = nullptr;
    MainViewport = nullptr;
    MainViewportRegion = nullptr;
    openvdb::uninitialize();
    if (mTabletSupport) mTabletSupport->Uninstall();
    if (Settings) {
        // The layout text belongs to the ImGui context, so it is copied into the settings before
        // that context is replaced below.
        if (mImGuiContext.Context()) {
            ImGui::SetCurrentContext(mImGuiContext.Context());
            std::size_t size = 0;
            const char* ini = ImGui::SaveIniSettingsToMemory(&size);
            Settings->setValue("ImGuiIni", QString::fromUtf8(ini, int(size)));
        }
        delete Settings;
        Settings = nullptr;
    }
    mStarterObjects.clear();
    mImGuiContext = ImGuiIntegration{NoCreate};
    mDefaultFramebuffer = Framebuffer{NoCreate};
    // The tools and the scene hold GL objects too: they go while the context is current.
    DestroyTools();
    if (Registry::SceneRoot) {
        Registry::NewScene("");
        delete Registry::SceneRoot;
        Registry::SceneRoot = nullptr;
    }
    // These are globals that outlive the window; clearing them keeps old key presses, fonts and
    // change flags from reaching another window in the same process.
    SceneChanged = false;
    UiFonts = UiFontSet{};
    LastKeyPress.reset();
    LastKeyRelease.reset();
}

void AppWindow::mFail(int exitCode) {
    // The code is stored as well as passed to exit, because exit has no effect while no event loop
    // is running. StartupExitCode then still reports the failure.
    mStartupExitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

void AppWindow::initializeGL() {
    if (!GLContext::Check()) {
        UserMessages::Report("Plastivox needs OpenGL 4.6; see the message above.");
        mFail(1);
        return;
    }
    // Everything made in this context goes before the context does (closing the window
    // destroys it before the window object).
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { mTearDown(); });
    // The result can be dropped here: a failure has already gone through mFail, and mInitialized
    // stays false, so later paints and resizes return at once.
    mInitializeCommon(true);
}

bool AppWindow::InitializeHeadless() { return mInitializeCommon(false); }

bool AppWindow::mInitializeCommon(bool withGL) {
    mWindowSize = Vector2i{width(), height()};
    mDevicePixelRatio = float(devicePixelRatio());
    mDefaultFramebuffer = Framebuffer::Wrap(withGL ? defaultFramebufferObject() : 0, Vector2i{0}, mWindowSize);
    mFramebufferSize = mWindowSize;

    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    mImGuiIO = &ImGui::GetIO();
    // ImGui's own settings file is turned off; the layout lives in Settings under "ImGuiIni", read
    // here and written back by mTearDown.
    mImGuiIO->IniFilename = nullptr;
    const QByteArray ini = Settings ? Settings->value("ImGuiIni").toString().toUtf8() : QByteArray{};
    if (!ini.isEmpty()) ImGui::LoadIniSettingsFromMemory(ini.constData(), std::size_t(ini.size()));

    // With the framebuffer size equal to the window size this comes to the device pixel ratio:
    // 1600 / (1600 / 2) = 2. A width of 0 gives 0 / 0, which is not finite, and falls back to 1.
    mFramebufferScale = float(mFramebufferSize.x) / (float(mWindowSize.x) / mDevicePixelRatio);
    if (!std::isfinite(mFramebufferScale) || mFramebufferScale <= 0.0f) mFramebufferScale = 1.0f;
    UiFonts.Load(mFramebufferScale, mDataDirectory + "Fonts/");

    mImGuiStyle = &ImGui::GetStyle();
    UiStyle::Apply(*mImGuiStyle);

    // Without GL the integration attaches no renderer; GLContext::IsCurrent decides.
    mImGuiContext = ImGuiIntegration{context, Vector2{mWindowSize} / mDevicePixelRatio, mWindowSize, mFramebufferSize};

    if (withGL) {
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
        glEnable(GL_PROGRAM_POINT_SIZE);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // The scene must exist before the resource set-up, which looks up its camera and builds the
    // viewport on it.
    CreateDefaultItems(Registry::NewScene("World"));
    if (!mInitializeResources()) return false;
    ApplyAnimationFrame();
    // The same steps as at the end of RunFrame, done once here so that the first frame already has
    // a viewport image to show.
    if (SceneChanged) {
        Registry::ProcessChanges();
        if (withGL) MainViewport->Draw();
        SceneChanged = false;
    }
    // Set last, since paintGL, RunFrame and resizeGL take it as proof that every pointer they use
    // has been made.
    mInitialized = true;
    return true;
}

bool AppWindow::mLoadStarterObjects() {
    const bool withGL = GLContext::IsCurrent();
    // Filled locally and moved into the member only when every thumbnail has loaded. A failure
    // thus leaves the member empty rather than half full.
    std::vector<StarterObject> objects;
    for (const std::string& name : StarterObjectNames()) {
        // The folder is joined without a separator, so mDataDirectory must end in a slash: "Data/"
        // gives "Data/ContentObjects/Box_A.png". An empty one makes the path relative to the
        // working directory.
        const std::string path = fmt::format("{}ContentObjects/{}.png", mDataDirectory, name);
        Image2D image;
        std::string error;
        // Files are read and checked even without GL, so a headless start fails on a missing
        // thumbnail too; only the upload is skipped.
        if (!LoadImage(path, image, &error) || image.IsEmpty() || IsFloatingPoint(image.Format())) {
            UserMessages::Report(fmt::format("Cannot open the starter-object thumbnail \"{}\": {}", path,
                                             error.empty() ? "not an 8-bit image" : error));
            return false;
        }
        StarterObject object{name, Texture2D{NoCreate}};
        if (withGL) {
            float anisotropy = 1.0f;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &anisotropy);
            const std::vector<std::uint8_t> rgba = ToRgba8(image);
            // The minification filter reads mipmaps, so the smaller levels are generated once
            // level 0 has been filled.
            Texture2D texture;
            texture.SetWrapping(SamplerWrapping::ClampToEdge)
                .SetMagnificationFilter(SamplerFilter::Linear)
                .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Linear)
                .SetMaxAnisotropy(anisotropy)
                .SetImage(0, TextureFormat::RGBA8, image.Size(), PixelFormat::RGBA, PixelType::UnsignedByte, rgba.data())
                .GenerateMipmap();
            object.Thumbnail = std::move(texture);
        }
        objects.push_back(std::move(object));
    }
    mStarterObjects = std::move(objects);
    return true;
}

bool AppWindow::mInitializeResources() {
    // Runs at start-up and again for each new scene, but the thumbnails do not depend on the scene
    // and are loaded only while the list is empty.
    if (mStarterObjects.empty() && !mLoadStarterObjects()) {
        mFail(2);
        return false;
    }
    QSize available{1280, 720};
    if (const QScreen* display = screen()) available = display->availableSize();
    const std::vector<SceneItem*> cameras = Registry::GetItemsOfKind(ItemKind::Camera);
    if (cameras.empty()) {
        // A scene file may come without a camera; the view needs one.
        auto* camera = new CameraItem(Registry::SceneRoot, "Camera", 47.92f, 1.0f, 0.01f, 1000.0f);
        Registry::AddItem(camera, false);
    }
    // The list is fetched again because the camera may just have been added. With several cameras
    // the first one drives the view.
    auto* camera = static_cast<CameraItem*>(Registry::GetItemsOfKind(ItemKind::Camera).front());
    const Range2D rect{Vector2{0.0f}, Vector2{float(available.width()), float(available.height())}};
    // Headless, the viewport has no GL objects and draws nothing; the interface runs on.
    mViewport = GLContext::IsCurrent()
                    ? new Viewport(camera, &mDefaultFramebuffer, rect, Color4{31.0f / 255.0f, 31.0f / 255.0f, 31.0f / 255.0f, 1.0f})
                    : new Viewport(NoCreate, camera, rect);
    MainViewport = mViewport;
    mViewportRegion = new ViewportRegion(mViewport);
    MainViewportRegion = mViewportRegion;
    // The outliner keeps ids of the old scene (anchor, rename): a new scene gets a new one.
    mItemList = std::make_unique<ItemList>();
    mAnimationEditor = std::make_unique<AnimationEditor>();
    // First run: the five tools; later runs: the active tool reconnected to the new region, and
    // every tool told of the new scene (falling back to the default tool).
    SetUpTools();
    return true;
}

void AppWindow::ReplaceScene(std::function<bool()> builder) { mPendingSceneBuilder = std::move(builder); }

void AppWindow::RequestNewScene() {
    ReplaceScene([] {
        CreateDefaultItems(Registry::NewScene("World"));
        return true;
    });
}

void AppWindow::RequestOpenScene(const std::string& path) {
    // The path is captured by value, since the builder runs later in the frame, when the caller's
    // string may be gone.
    ReplaceScene([path] {
        const Scene* before = Registry::SceneRoot;
        const std::string error = LoadScene(path);
        if (!error.empty()) {
            UserMessages::Report(error);
            return false;
        }
        // Both flags are raised before RunFrame reaches ApplyAnimationFrame and its SceneChanged
        // test, so the loaded values are processed in the same frame.
        GetAnimationPlayerController().SetFrameChanged(true);
        SceneChanged = true;
        // A file of item values only edits the scene in place: it keeps its viewport and view,
        // whose fresh defaults would overwrite the camera values just read.
        return Registry::SceneRoot != before;
    });
}

std::string AppWindow::SaveSceneFile(const std::string& path) {
    const std::string error = SaveScene(path);
    if (!error.empty()) UserMessages::Report(error);
    return error;
}

void AppWindow::mRunPendingSceneReplacement() {
    if (!mPendingSceneBuilder) return;
    // Moved out and cleared before the call, so a request made by the builder itself is kept for
    // the next frame instead of being wiped.
    const std::function<bool()> builder = std::move(mPendingSceneBuilder);
    mPendingSceneBuilder = nullptr;
    Viewport* oldViewport = mViewport;
    ViewportRegion* oldRegion = mViewportRegion;
    // A reader runs the set-up itself, after registering the items and before writing their
    // values (a new viewport writes its camera defaults, which the file's values then replace).
    mSetUpRan = false;
    SceneResourceSetUp = [this] {
        mSetUpRan = true;
        mInitializeResources();
    };
    const bool replaced = builder();
    SceneResourceSetUp = nullptr;
    // Returns when nothing was replaced, as after an unreadable file or an in-place edit. If the
    // set-up did run, the new viewport is already in use, so the old pair must go even when the
    // builder reports false.
    if (!replaced && !mSetUpRan) return;
    if (!mSetUpRan) mInitializeResources();
    if (mViewport != oldViewport) {
        delete oldRegion;
        delete oldViewport;
    }
    // Navigation begun in the old view must not carry over into the new one.
    AltNavigation = false;
}

void AppWindow::resizeGL(int w, int h) {
    if (!mInitialized) return;
    const float ratio = float(devicePixelRatio());
    // The stored ratio changes only when the difference exceeds float rounding, measured against
    // the smaller of the two.
    if (std::abs(ratio - mDevicePixelRatio) > 1.1920929e-7f * std::min(std::abs(ratio), std::abs(mDevicePixelRatio)))
        mDevicePixelRatio = ratio;
    // The product is cut to whole pixels: a width of 1001 at a ratio of 1.25 is 1251.25 and
    // becomes 1251.
    const Vector2i framebuffer{int(float(w) * mDevicePixelRatio), int(float(h) * mDevicePixelRatio)};
    mDefaultFramebuffer.SetViewport(Vector2i{0}, framebuffer);
    mImGuiContext.Relayout(Vector2{float(w), float(h)}, Vector2i{w, h}, framebuffer);
}

}  // namespace Plastivox
