// Small services the editor's windows and commands share: the busy-cursor scope object, the
// internal-failure box, form placement and focus helpers, the editor views' font rule, and
// the go-to-line dialog.
#pragma once

#include <optional>
#include <string>

#include "platform/visual/forms.h"

class TStatusBar;
class TZOVedu;
class TTextStyles;
class TMemoFont;
class TLabel;
class TEdit;
class TButton;

// Held on the stack by a command around a long operation: shows the busy cursor, may write
// the caption and status panels, and puts back the cursor and caption it remembered.
class WindowControl {
public:
    enum : int {
        RestoreScreenCursor = 0x1,
        RestoreCaption = 0x2,
        WithStatusText = 0x4,  // says the command writes a status text; nothing to restore
        RestoreFormCursor = 0x8,
    };
    WindowControl(int flags, TCustomForm* form, TStatusBar* statusBar);
    ~WindowControl();
    WindowControl(const WindowControl&) = delete;
    WindowControl& operator=(const WindowControl&) = delete;

    // Sets the screen cursor when it differs from the one last set here. 1.
    int SetCursor(TCursor cursor);
    // A negative panel writes the bar's simple text. 1.
    int SetPanelText(int panel, const std::string& text);
    int SetCaption(const std::string& text);
    int SetStatus(const std::string& caption, int panel, const std::string& panelText);

private:
    TCustomForm* form_;
    TStatusBar* statusBar_;
    int flags_;
    TCursor savedScreenCursor_ = crDefault;
    TCursor currentCursor_ = crDefault;
    bool cursorSet_ = false;
    std::string savedCaption_;
    TCursor savedFormCursor_ = crDefault;
};

// The internal-failure box; both answer `code` unchanged.
int ReportFunctionError(int code, const std::string& function, const std::string& message);
// Kind 1: a needed argument was missing.
int QorError(int code, const std::string& function, int kind);

// Flags of BringFormToFront, applied in this order.
enum : int {
    FrontDefault = 0x1,       // shorthand, see below
    FrontRestoreApp = 0x40,   // un-minimize the application
    FrontRestoreForm = 0x20,  // a minimized form becomes normal
    FrontShow = 0x2,
    FrontForeground = 0x8,
    FrontFocus = 0x4,
    FrontActivate = 0x10,
    FrontKeepApp = 0x80,  // with FrontDefault: leave the application as it is
};
// -1 for no form, else 0. FrontDefault adds 0x6E, or with FrontKeepApp keeps only the bits
// 0x1, 0x10, 0x80 and adds 0x2E.
int BringFormToFront(TCustomForm* form, int flags);
// Brings a form whose stored place lies off the screen back onto it; absent values come from
// the form. A size larger than the screen is cut to it. 0.
int KeepFormOnScreen(TCustomForm* form, std::optional<int> left, std::optional<int> top,
                     std::optional<int> width, std::optional<int> height);
// 0 normal (only from minimized or maximized), 1 minimized, 2 maximized. -1 for no form; does
// nothing while the program shuts down. 0.
int SetFormWindowState(TCustomForm* form, int state);
// 0 nothing done, 1 focused, 2 focused the splash window.
int FocusControl(TWinControl* control);

// The configured editor font in the configured font colour (unchanged when none is set).
void ConfiguredEditorFont(TMemoFont& font);
// With flag 1: the view takes the configured font, colours and text-style rule. The main
// window's styles are copied when bold and italic styles are allowed.
void ApplyEditorFont(TZOVedu* view, int flags, TTextStyles* mainStyles);

// The go-to-line dialog; its command reads GoToLineEdit.
class TGoToLineForm : public TForm {
    QOR_CLASS(TGoToLineForm)
public:
    explicit TGoToLineForm(TComponent* AOwner);

    TLabel* GoToLineLabel;
    TEdit* GoToLineEdit;
    TButton* OKBitBtn;
    TButton* CancelBitBtn;
};
