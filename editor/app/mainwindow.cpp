// The registered main window of the program.
#include "editor/app/mainwindow.h"

namespace {
MainWindow* registered = nullptr;
}  // namespace

void RegisterMainWindow(MainWindow* Window) { registered = Window; }

MainWindow* CurrentMainWindow() { return registered; }
