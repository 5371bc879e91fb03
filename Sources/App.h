// App.h: App, the program's Qt application object.
#pragma once

#include <QApplication>

namespace Plastivox {

class App : public QApplication {
    Q_OBJECT

public:
    App(int& argc, char** argv) : QApplication(argc, argv) {}
};

}  // namespace Plastivox
