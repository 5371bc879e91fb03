// PanelWindowGLTest.cpp: the panels in a shown main window with its GL context under Xvfb: a
// real Qt file dialog opened from the queue while the window goes on repainting, and the
// pictures and glyphs the panels draw, read back from the framebuffer.
// epoxy before any Qt OpenGL header.
#include <epoxy/gl.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "App.h"
#include "AppWindow.h"
#include "Core/Resource.h"
#include "IconTable.h"
#include "Items/MeshItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Panels/FileActions.h"
#include "Panels/FileDialogs.h"
#include "Panels/SceneCommands.h"
#include "Settings.h"
#include "Support/WaitUntil.h"
#include "Tools/DeraroTool.h"
#include "Tools/ToolManager.h"
#include "UiFontSet.h"

namespace Plastivox::PanelTesting {
namespace {

// A rectangle in framebuffer pixels.
struct PixelRect {
    float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    float Width() const { return X1 - X0; }
    float Height() const { return Y1 - Y0; }
};

// How well the screen inside `rect` matches `picture` scaled onto it: the normalised
// cross-correlation of the screen's brightness with the picture's brightness times its alpha (a
// picture blended over any flat background correlates fully). 1 is a perfect match.
double Match(const QImage& screen, const PixelRect& rect, const QImage& picture) {
    const int x0 = int(std::lround(rect.X0));
    const int y0 = int(std::lround(rect.Y0));
    const int w = int(std::lround(rect.Width()));
    const int h = int(std::lround(rect.Height()));
    if (w < 4 || h < 4) return 0.0;
    const QImage scaled = picture.convertToFormat(QImage::Format_ARGB32).scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    const int n = w * h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb s = screen.pixel(std::clamp(x0 + x, 0, screen.width() - 1), std::clamp(y0 + y, 0, screen.height() - 1));
            const QRgb p = scaled.pixel(x, y);
            const double a = qGray(s);
            const double b = qGray(p) * qAlpha(p) / 255.0;
            sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
        }
    }
    const double va = saa - sa * sa / n;
    const double vb = sbb - sb * sb / n;
    if (va <= 0.0 || vb <= 0.0) return 0.0;
    return (sab - sa * sb / n) / std::sqrt(va * vb);
}

// The picture as it shows over black, for comparing a picture with itself.
QImage OverBlack(const QImage& picture) {
    QImage flat{picture.size(), QImage::Format_RGB32};
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            const int v = qGray(p) * qAlpha(p) / 255;
            flat.setPixel(x, y, qRgb(v, v, v));
        }
    return flat;
}

// How much the picture looks like its own mirror image (1: symmetric top to bottom).
double SelfMirrorMatch(const QImage& picture) {
    return Match(OverBlack(picture), PixelRect{0, 0, float(picture.width()), float(picture.height())}, picture.mirrored(false, true));
}

// Called by ImGui as each frame starts; counts frames begun while another is still open.
void CountNestedFrames(ImGuiContext* context, ImGuiContextHook* hook) {
    if (context->WithinFrameScope) ++*static_cast<int*>(hook->UserData);
}

class PanelWindowGLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        static int argc = 1;
        static char name[] = "PanelsGLTests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new App(argc, argv);
    }

    void SetUp() override {
        ASSERT_TRUE(QDir::setCurrent(PLASTIVOX_RUN_DIR));
        QSettings{"VELM", "Plastivox"}.clear();
        FileDialogs::SetProvider(nullptr);
        Window = std::make_unique<AppWindow>();
        Window->show();
        ASSERT_TRUE(WaitUntil([&] { return Window->IsInitialized() && Window->FrameCount() >= 2; }));
        mNestedHook.Type = ImGuiContextHookType_NewFramePre;
        mNestedHook.Callback = CountNestedFrames;
        mNestedHook.UserData = &NestedFrames;
        ImGui::AddContextHook(Window->Integration().Context(), &mNestedHook);
    }

    void TearDown() override {
        EXPECT_EQ(NestedFrames, 0) << "a frame began inside another";
        Window.reset();
        FileDialogs::ClearPending();
    }

    template <class Condition>
    static bool WaitUntil(Condition&& condition, int timeoutMs = 60'000) {
        return ::Plastivox::Test::WaitUntil(std::forward<Condition>(condition), timeoutMs);
    }
    bool Frames(int n) {
        const std::uint64_t target = Window->FrameCount() + std::uint64_t(n);
        return WaitUntil([&] { return Window->FrameCount() >= target; });
    }
    ImGuiContext& Context() { return *Window->Integration().Context(); }

    void MoveMouse(ImVec2 at) {
        QMouseEvent move{QEvent::MouseMove, QPointF{at.x, at.y}, Qt::NoButton, Qt::NoButton, Qt::NoModifier};
        QCoreApplication::sendEvent(Window.get(), &move);
        Frames(1);
    }
    void Click(ImVec2 at) {
        MoveMouse(at);
        QMouseEvent press{QEvent::MouseButtonPress, QPointF{at.x, at.y}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier};
        QCoreApplication::sendEvent(Window.get(), &press);
        Frames(2);
        QMouseEvent release{QEvent::MouseButtonRelease, QPointF{at.x, at.y}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier};
        QCoreApplication::sendEvent(Window.get(), &release);
        Frames(2);
    }

    // The last frame and its draw data, read together between two frames.
    QImage Grab() { return Window->grabFramebuffer(); }

    // Where the last frame drew the texture: the box of every vertex drawn with it, in
    // framebuffer pixels.
    std::optional<PixelRect> DrawnRectOfTexture(unsigned texture) {
        const ImDrawData* data = ImGui::GetDrawData();
        if (!data || texture == 0) return std::nullopt;
        const ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
        std::optional<PixelRect> box;
        const float scale = Window->FramebufferScale();
        for (int list = 0; list < data->CmdListsCount; ++list) {
            const ImDrawList* drawList = data->CmdLists[list];
            for (const ImDrawCmd& command : drawList->CmdBuffer) {
                if (command.TextureId != id || command.UserCallback) continue;
                for (unsigned i = 0; i < command.ElemCount; ++i) {
                    const ImDrawVert& v = drawList->VtxBuffer[int(command.VtxOffset + drawList->IdxBuffer[int(command.IdxOffset + i)])];
                    if (!box) box = PixelRect{v.pos.x, v.pos.y, v.pos.x, v.pos.y};
                    box->X0 = std::min(box->X0, v.pos.x), box->Y0 = std::min(box->Y0, v.pos.y);
                    box->X1 = std::max(box->X1, v.pos.x), box->Y1 = std::max(box->Y1, v.pos.y);
                }
            }
        }
        if (box) *box = PixelRect{box->X0 * scale, box->Y0 * scale, box->X1 * scale, box->Y1 * scale};
        return box;
    }

    // Checks that the picture is on screen upright: it matches far better than its mirror image.
    void ExpectUpright(const QImage& screen, const PixelRect& rect, const QImage& picture, const char* what) {
        const double upright = Match(screen, rect, picture);
        const double flipped = Match(screen, rect, picture.mirrored(false, true));
        // A picture that looks alike both ways round could not tell the two apart.
        ASSERT_LT(SelfMirrorMatch(picture), 0.95) << what << " is about symmetric";
        // Upright it matches closely; mirrored no better than the picture matches its own mirror
        // image, with a margin.
        EXPECT_GT(upright, 0.9) << what;
        EXPECT_GT(upright - flipped, 0.5 * (1.0 - SelfMirrorMatch(picture))) << what << ": upright " << upright << ", flipped " << flipped;
    }

    std::unique_ptr<AppWindow> Window;
    int NestedFrames = 0;

private:
    ImGuiContextHook mNestedHook{};
};

// Drives Qt's own file dialog while it is open: waits until the window behind it has painted a
// few frames, then answers it through key events, as a user at the keyboard would.
class DialogDriver {
public:
    DialogDriver(AppWindow& window, std::optional<QString> answer) : mWindow{window}, mAnswer{std::move(answer)} {
        QObject::connect(&mTimer, &QTimer::timeout, [this] { mPoll(); });
        mTimer.start(20);
    }
    bool Seen = false;
    bool Closed = false;
    // Whether an ImGui frame was open while the dialog showed (it must open between frames).
    bool OpenedInsideAFrame = false;
    std::uint64_t FramesWhileOpen = 0;

private:
    void mPoll() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || Closed) return;
        if (!Seen) {
            Seen = true;
            mFirstFrame = mWindow.FrameCount();
            OpenedInsideAFrame = mWindow.Integration().Context()->WithinFrameScope;
            mTimer.setInterval(50);
            return;
        }
        FramesWhileOpen = mWindow.FrameCount() - mFirstFrame;
        if (FramesWhileOpen < 5 && ++mPolls < 400) return;
        Closed = true;
        if (!mAnswer) {
            QKeyEvent escape{QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier};
            QCoreApplication::sendEvent(dialog, &escape);
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!edit) {
            dialog->reject();
            return;
        }
        edit->setFocus();
        for (const QChar c : *mAnswer) {
            QKeyEvent key{QEvent::KeyPress, 0, Qt::NoModifier, QString{c}};
            QCoreApplication::sendEvent(edit, &key);
        }
        QKeyEvent enter{QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier};
        QCoreApplication::sendEvent(edit, &enter);
    }

    AppWindow& mWindow;
    std::optional<QString> mAnswer;
    QTimer mTimer;
    std::uint64_t mFirstFrame = 0;
    int mPolls = 0;
};

// Asks for a dialog from inside the next frame, as a menu entry or a button does.
struct FrameRequest {
    int Calls = 0;
    std::string Path;
    bool ContextCurrent = false;
    AppWindow* Window = nullptr;
    bool Asked = false;
    bool QueuedInFrame = false;
};

void AskInFrame(ImGuiContext*, ImGuiContextHook* hook) {
    auto* request = static_cast<FrameRequest*>(hook->UserData);
    if (request->Asked) return;
    request->Asked = true;
    OpenFileDialog(
        [request](const char* path) {
            ++request->Calls;
            request->Path = path;
            request->ContextCurrent = QOpenGLContext::currentContext() == request->Window->context();
            FileActions::ImportObj(path);
        },
        "Import Object", "Object Files (*.obj)");
    request->QueuedInFrame = FileDialogs::PendingCount() == 1;
}

TEST_F(PanelWindowGLTest, QtsFileDialogOpensBetweenFramesWhileTheWindowRepaints) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString obj = folder.filePath("Plane.obj");
    ASSERT_TRUE(QFile::copy(QString{PLASTIVOX_TEST_DATA} + "/QuadPlane.obj", obj));
    ASSERT_TRUE(Settings);
    Settings->setValue("OpenFileDialogDirectory", folder.path());

    // Cancelled, then accepted.
    for (const std::optional<QString>& answer : {std::optional<QString>{}, std::optional<QString>{obj}}) {
        SCOPED_TRACE(answer ? "accepted" : "cancelled");
        const std::size_t items = Registry::Items.size();
        FrameRequest request;
        request.Window = Window.get();
        ImGuiContextHook hook{};
        hook.Type = ImGuiContextHookType_NewFramePost;
        hook.Callback = AskInFrame;
        hook.UserData = &request;
        const ImGuiID hookId = ImGui::AddContextHook(&Context(), &hook);
        DialogDriver driver{*Window, answer};
        const bool done = WaitUntil([&] { return driver.Closed && request.Asked && FileDialogs::PendingCount() == 0; });
        ImGui::RemoveContextHook(&Context(), hookId);
        ASSERT_TRUE(done) << "the dialog never closed (seen: " << driver.Seen << ")";
        EXPECT_TRUE(request.QueuedInFrame) << "the request waits for the end of its frame";
        EXPECT_TRUE(driver.Seen);
        EXPECT_FALSE(driver.OpenedInsideAFrame);
        EXPECT_GE(driver.FramesWhileOpen, 5u) << "the window went on painting behind the dialog";
        ASSERT_TRUE(Frames(2));
        if (!answer) {
            EXPECT_EQ(request.Calls, 0);
            EXPECT_EQ(Registry::Items.size(), items);
            EXPECT_EQ(Settings->value("OpenFileDialogDirectory").toString(), folder.path()) << "a cancel keeps the path";
            continue;
        }
        EXPECT_EQ(request.Calls, 1);
        EXPECT_EQ(QString::fromStdString(request.Path), obj);
        EXPECT_TRUE(request.ContextCurrent) << "actions run with the window's context current";
        EXPECT_EQ(Settings->value("OpenFileDialogDirectory").toString(), obj);
        auto* mesh = dynamic_cast<MeshItem*>(Registry::FindByName("Plane.obj (1)"));
        ASSERT_TRUE(mesh);
        EXPECT_GT(mesh->VertexCount(), 0u);
    }
}

TEST_F(PanelWindowGLTest, AStarterThumbnailIsDrawnUprightInTheMenu) {
    ASSERT_FALSE(Window->StarterObjects().empty());
    const StarterObject& box = Window->StarterObjects().front();
    const QImage thumbnail{QString::fromStdString("ContentObjects/" + box.Name + ".png")};
    ASSERT_FALSE(thumbnail.isNull());

    // Open "Starter Objects" by a click on its title, found by hovering along the bar.
    ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
    ASSERT_TRUE(bar);
    const ImGuiID implicit = ImGui::FindWindowByName("Debug##Default")->ID;
    const std::string label = fmt::format("Starter Objects##{:X}", ImHashStr("Main Viewport", 0, implicit));
    const ImGuiID title = ImHashStr(label.c_str(), 0, ImHashStr("##menubar", 0, bar->ID));
    std::optional<ImVec2> at;
    for (float x = 2.0f; x < 400.0f && !at; x += 6.0f) {
        MoveMouse(ImVec2{x, bar->Size.y * 0.5f});
        if (Context().HoveredId == title) at = ImVec2{x, bar->Size.y * 0.5f};
    }
    ASSERT_TRUE(at);
    Click(*at);
    // Off the menu's rows, so no row is highlighted.
    MoveMouse(ImVec2{at->x, bar->Size.y * 0.5f});
    ASSERT_TRUE(Frames(2));
    const QImage screen = Grab();
    const std::optional<PixelRect> rect = DrawnRectOfTexture(box.Thumbnail.Id());
    ASSERT_TRUE(rect) << "the thumbnail was not drawn";
    EXPECT_NEAR(rect->Width(), rect->Height(), 0.5f);
    ExpectUpright(screen, *rect, thumbnail, "the thumbnail");
}

TEST_F(PanelWindowGLTest, ABrushIconIsDrawnUprightInTheDeraroToolbox) {
    ASSERT_EQ(SceneCommands::AddStarterObject("Box_A"), "");
    ASSERT_TRUE(Frames(2));
    DeraroTool* deraro = nullptr;
    for (const auto& [id, tool] : ToolMap)
        if (auto* candidate = dynamic_cast<DeraroTool*>(tool)) deraro = candidate;
    ASSERT_TRUE(deraro);
    ASSERT_TRUE(deraro->CanActivate());
    SetActiveTool(deraro->Id);
    ASSERT_TRUE(Frames(3));
    const QImage screen = Grab();

    // The brush whose icon differs most from its mirror image.
    const Resource icons{DeraroTool::IconGroup};
    const DeraroBrush* chosen = nullptr;
    QImage picture;
    double least = 2.0;
    for (const DeraroBrush& brush : deraro->Brushes()) {
        const std::vector<std::uint8_t> bytes = icons.GetRaw(fmt::format("Icons/{}.png", brush.IconName));
        const QImage image = QImage::fromData(bytes.data(), int(bytes.size()));
        if (image.isNull()) continue;
        const double self = SelfMirrorMatch(image);
        if (self < least) least = self, chosen = &brush, picture = image;
    }
    ASSERT_TRUE(chosen);
    const std::optional<PixelRect> rect = DrawnRectOfTexture(chosen->Icon.Id());
    ASSERT_TRUE(rect) << "the icon was not drawn (texture " << chosen->Icon.Id() << ")";
    ExpectUpright(screen, *rect, picture, chosen->IconName.c_str());
}

// The quad of a glyph in the window's last draw list, found by its place in the font atlas.
std::vector<PixelRect> GlyphQuads(const ImDrawList& list, const ImFontGlyph& glyph, float scale) {
    std::vector<PixelRect> quads;
    for (int i = 0; i + 2 < list.VtxBuffer.Size; ++i) {
        const ImDrawVert& a = list.VtxBuffer[i];
        const ImDrawVert& c = list.VtxBuffer[i + 2];
        if (a.uv.x == glyph.U0 && a.uv.y == glyph.V0 && c.uv.x == glyph.U1 && c.uv.y == glyph.V1)
            quads.push_back(PixelRect{a.pos.x * scale, a.pos.y * scale, c.pos.x * scale, c.pos.y * scale});
    }
    return quads;
}

// The glyph's coverage in the atlas as a white picture with that alpha.
QImage GlyphPicture(const ImFontGlyph& glyph) {
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const int x0 = int(std::lround(glyph.U0 * atlas.TexWidth));
    const int y0 = int(std::lround(glyph.V0 * atlas.TexHeight));
    const int w = int(std::lround((glyph.U1 - glyph.U0) * atlas.TexWidth));
    const int h = int(std::lround((glyph.V1 - glyph.V0) * atlas.TexHeight));
    QImage picture{std::max(1, w), std::max(1, h), QImage::Format_ARGB32};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned alpha = atlas.TexPixelsRGBA32 ? (atlas.TexPixelsRGBA32[(y0 + y) * atlas.TexWidth + x0 + x] >> IM_COL32_A_SHIFT) & 0xFFu : 0u;
            picture.setPixel(x, y, qRgba(255, 255, 255, int(alpha)));
        }
    return picture;
}

TEST_F(PanelWindowGLTest, DragHandlesAndKeyTogglesShowTheirGlyphsFromTheIconTable) {
    auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    ImGui::SetCurrentContext(&Context());
    ImGui::SetWindowFocus("Attribute Editor");
    ASSERT_TRUE(Frames(3));
    const QImage screen = Grab();
    ImGuiWindow* editor = ImGui::FindWindowByName("Attribute Editor");
    ASSERT_TRUE(editor && editor->DrawList);
    ImFont* font = UiFonts.IconRegular17;
    ASSERT_TRUE(font);

    for (const char32_t codePoint : {U'\uF047', U'\uF899'}) {
        SCOPED_TRACE(testing::Message() << std::hex << unsigned(codePoint));
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(ImWchar(IconTable::Drawn(codePoint)));
        ASSERT_TRUE(glyph);
        const std::vector<PixelRect> quads = GlyphQuads(*editor->DrawList, *glyph, Window->FramebufferScale());
        // One per Float row of the null, at least.
        ASSERT_GE(quads.size(), 3u) << "the glyph is not drawn";
        const QImage picture = GlyphPicture(*glyph);
        EXPECT_GT(Match(screen, quads.front(), picture), 0.8) << "on screen as in the atlas";
    }
    // The fallback glyph stands for a code point the font lacks: none may be drawn in the rows.
    const ImFontGlyph* fallback = font->FallbackGlyph;
    if (fallback && fallback->Visible && fallback->Codepoint != ImWchar(IconTable::Drawn(U'\uF047')) &&
        fallback->Codepoint != ImWchar(IconTable::Drawn(U'\uF899'))) {
        EXPECT_TRUE(GlyphQuads(*editor->DrawList, *fallback, 1.0f).empty());
    }
}

}  // namespace
}  // namespace Plastivox::PanelTesting
