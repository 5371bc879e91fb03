#include "BenchApplication.h"

#include <memory>

#include <QByteArray>

#include "App.h"

namespace Plastivox {

App& BenchApplication() {
    static int argc = 1;
    static char name[] = "plastivox-bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<App> application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<App>(argc, argv);
    }();
    return *application;
}

}  // namespace Plastivox
