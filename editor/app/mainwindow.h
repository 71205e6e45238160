// The editor's main window as the application core sees it: one object that lends the
// documents, the tab lists and the validation what lives in the window (the current document
// and editor view, the tab selection, the CSS colouring, the notices and the status text) and
// hears of the documents' results. The program's main form implements it and registers
// itself once it is built; a test registers a small stand-in of its own. Before a window is
// registered and after it went, the window is one that does nothing and has no documents, so
// the callers never ask whether there is one.
#pragma once

#include "editor/app/results.h"

#include <cstdint>
#include <string>

class fileinfoclass;
class TCustomZOVedu;
class TSimpleParser;
class TTabControl;

// Flags of MainWindow::ShowNotice.
const int NoticeError = 1;
const int NoticeInformation = 2;
const int NoticeQuestion = 4;
const int NoticeNoStatus = 0x100;
const int NoticeStatusOnly = 0x200;

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // ---- documents
    // The document of the current editor view (none when there is none).
    virtual fileinfoclass* GetCurrentDocument() = 0;
    // Selects document `Index` in a tab control and binds its buffer to the control's view.
    virtual int SelectTab(TTabControl* Tab, int Index, int Flags) = 0;
    // The window's CSS syntax scheme (none: style sheets are not coloured).
    virtual TSimpleParser* CssSyntaxParser() = 0;
    // A notice box or the status text, as the flags say.
    virtual int ShowNotice(const std::string& Text, const std::string& Caption, int Flags) = 0;
    virtual int SetStatusText(const std::string& Text) = 0;
    // Suspends (true) and resumes (false) the drawing of the editor views; see EditorDrawingPause.
    virtual void SuspendEditorDrawing(bool Suspend) = 0;

    // ---- results
    // The document's result changed: the results pages show it again.
    virtual void ResultChanged(fileinfoclass* Document, ResultsRefreshFlags Flags) = 0;
    // The document's message records are about to go: nothing shown may keep them.
    virtual void ResultGoing(fileinfoclass* Document) = 0;
    // The current document's counts on the status bar.
    virtual void ShowResultCounts() = 0;
    // The current editor view (none when there is none).
    virtual TCustomZOVedu* CurrentEditor() = 0;
    // Whether the results pane is shown (the View option), and showing it.
    virtual bool ResultsShown() = 0;
    virtual void ShowResults() = 0;
    // Whether the pane is collapsed to nothing (the messages are not read then).
    virtual bool ResultsCollapsed() = 0;
    // Sets a page's image (0 errors, 1 warnings, 2 messages, 3 comments, 4 none).
    virtual void SetPageImage(int Page, int Image) = 0;
};

// The window before the main form exists and after it went: no documents, no views, no status
// bar. A notice is still a box of its own, so that nothing a person must be told is lost. A test's
// stand-in starts from it and overrides what it records.
class NoMainWindow : public MainWindow {
public:
    fileinfoclass* GetCurrentDocument() override { return nullptr; }
    int SelectTab(TTabControl*, int, int) override { return 0; }
    TSimpleParser* CssSyntaxParser() override { return nullptr; }
    int ShowNotice(const std::string& Text, const std::string& Caption, int Flags) override;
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

// The box of a notice (none with NoticeStatusOnly; an empty caption is the product's name):
// the answer of a question, else 0.
int NoticeBox(uint32_t OwnerWindow, const std::string& Text, const std::string& Caption, int Flags);

// The window of the running program; null registers the window that does nothing.
void RegisterMainWindow(MainWindow* Window);
// The registered window, never null.
MainWindow& CurrentMainWindow();

// The editor views' drawing suspended for the life of a scope: an exception on the way
// (memory running out while a buffer is bound) still gives the drawing back.
class EditorDrawingPause {
public:
    explicit EditorDrawingPause(MainWindow& Window) : window_(&Window)
    {
        window_->SuspendEditorDrawing(true);
    }
    ~EditorDrawingPause() { End(); }
    EditorDrawingPause(const EditorDrawingPause&) = delete;
    EditorDrawingPause& operator=(const EditorDrawingPause&) = delete;
    // Resumes the drawing before the end of the scope.
    void End()
    {
        if (window_) window_->SuspendEditorDrawing(false);
        window_ = nullptr;
    }

private:
    MainWindow* window_;
};
