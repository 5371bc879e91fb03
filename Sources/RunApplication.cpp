#include "RunApplication.h"

#include <memory>

#include "Animation/AnimationPlayerController.h"
#include "App.h"
#include "AppWindow.h"

namespace Plastivox {

int RunApplication(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    int result = 0;
    {
        App app(argc, argv);
        GetAnimationPlayerController().Thread.Start();
        {
            AppWindow window;
            window.show();
            // A failed start-up asks the loop to exit before it runs; exec() returns that code.
            result = app.exec();
        }
        // The clock thread ends before the application object goes, also after a failed
        // start-up: a thread still running at exit would abort the process.
        GetAnimationPlayerController().Thread.Stop();
    }
    return result;
}

}  // namespace Plastivox
