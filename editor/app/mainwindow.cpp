// The registered main window of the program, and the one that stands in while there is none.
#include "editor/app/mainwindow.h"

#include "platform/uiservice.h"

namespace {

// Before the main form exists and after it went: no documents, no views, no status bar. A
// notice is still a box of its own, so that nothing a person must be told is lost.
class NoMainWindow : public MainWindow {
public:
    fileinfoclass* GetCurrentDocument() override { return nullptr; }
    int SelectTab(TTabControl*, int, int) override { return 0; }
    TSimpleParser* CssSyntaxParser() override { return nullptr; }
    int ShowNotice(const std::string& Text, const std::string& Caption, int Flags) override
    {
        return NoticeBox(0, Text, Caption, Flags);
    }
    int SetStatusText(const std::string&) override { return 0; }
    void SuspendEditorDrawing(bool) override {}
    void ResultChanged(fileinfoclass*, ResultsRefreshFlags) override {}
    void ResultGoing(fileinfoclass*) override {}
    void ShowResultCounts() override {}
    TCustomZOVedu* CurrentEditor() override { return nullptr; }
    bool ResultsShown() override { return false; }
    void ShowResults() override {}
    bool ResultsCollapsed() override { return false; }
    void SetPageImage(int, int) override {}
};

NoMainWindow nobody;
MainWindow* registered = &nobody;

}  // namespace

int NoticeBox(uint32_t OwnerWindow, const std::string& Text, const std::string& Caption, int Flags)
{
    using namespace qor::platform;
    if (Flags & NoticeStatusOnly) return 0;
    unsigned type = MB_SETFOREGROUND;
    if (Flags & NoticeQuestion)
        type |= MB_YESNO | MB_ICONQUESTION;
    else if (Flags & NoticeInformation)
        type |= MB_ICONINFORMATION;
    else if (Flags & NoticeError)
        type |= MB_ICONERROR;
    const int answer = uiService().messageBox(
        OwnerWindow, Caption.empty() ? "Qor ZEVE Rezevazev Lite" : Caption, Text, type);
    return (Flags & NoticeQuestion) ? answer : 0;
}

void RegisterMainWindow(MainWindow* Window) { registered = Window ? Window : &nobody; }

MainWindow& CurrentMainWindow() { return *registered; }
