// The registered main window of the program, and the one that stands in while there is none.
#include "editor/app/mainwindow.h"

#include "platform/uiservice.h"

namespace {

NoMainWindow nobody;
MainWindow* registered = &nobody;

}  // namespace

int NoticeBox(uint32_t OwnerWindow, const std::string& Text, const std::string& Caption, int Flags)
{
    using namespace qor::platform;
    if (Flags & NoticeStatusOnly) return 0;
    unsigned type = MB_SETFOREGROUND;
    // One icon is chosen: a question wins over information, and information over an error, when
    // several flags are set.
    if (Flags & NoticeQuestion)
        type |= MB_YESNO | MB_ICONQUESTION;
    else if (Flags & NoticeInformation)
        type |= MB_ICONINFORMATION;
    else if (Flags & NoticeError)
        type |= MB_ICONERROR;
    const int answer = uiService().messageBox(
        OwnerWindow, Caption.empty() ? "Qor ZEVE Rezevazev Lite" : Caption, Text, type);
    // The button pressed in a plain notice is dropped.
    return (Flags & NoticeQuestion) ? answer : 0;
}

int NoMainWindow::ShowNotice(const std::string& Text, const std::string& Caption, int Flags)
{
    return NoticeBox(0, Text, Caption, Flags);
}

void RegisterMainWindow(MainWindow* Window) { registered = Window ? Window : &nobody; }

MainWindow& CurrentMainWindow() { return *registered; }
