/*
 * Supplies the process-wide Qt application, the headless start of a window and the font atlas that
 * a window benchmark needs, used in that order around the window's construction.
 */
#include "BenchApplication.h"

#include <memory>

#include <QByteArray>

#include <imgui.h>

#include "App.h"
#include "AppWindow.h"

namespace Plastivox {

App& BenchApplication() {
    static int argc = 1;
    static char name[] = "plastivox-bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<App> application = [] {
        // Qt picks its platform plugin while the application is constructed, so the variable must
        // be set first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<App>(argc, argv);
    }();
    return *application;
}

bool StartHeadlessWindow(AppWindow& window, benchmark::State& state) {
    window.SetDataDirectory(PLASTIVOX_RUN_DIR "/");
    window.resize(1280, 720);
    if (window.InitializeHeadless()) return true;
    state.SkipWithError("the window did not start (data folder missing?)");
    return false;
}

void BuildFontAtlas() {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

}  // namespace Plastivox
