// Small services the editor's windows and commands share: the busy-cursor scope, the failure
// box, form placement and focus, the views' font rule and the go-to-line dialog.
#include "editor/app/winhelpers.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

#include "components/editor/view/zovedu.h"
#include "editor/app/prgclass.h"
#include "platform/uiservice.h"
#include "platform/visual/stdctrls_qt.h"

using namespace qor::platform;

// ---- WindowControl

WindowControl::WindowControl(int flags, TCustomForm* form, TStatusBar* statusBar)
    : form_(form), statusBar_(statusBar), flags_(flags)
{
    // The destructor tests the same flags against the unchanged flags_, so each value saved here
    // has its matching restore. Without RestoreScreenCursor, cursorSet_ stays false and the first
    // SetCursor call reaches the screen whatever cursor it names.
    if (flags & RestoreScreenCursor) {
        savedScreenCursor_ = Screen->GetCursor();
        currentCursor_ = savedScreenCursor_;
        cursorSet_ = true;
    }
    if ((flags & RestoreCaption) && form) savedCaption_ = form->GetCaption();
    if ((flags & RestoreFormCursor) && form) savedFormCursor_ = form->GetCursor();
}

// The form is used again here through a plain pointer, so it must outlive this object. Text
// written to the status bar is not put back.
WindowControl::~WindowControl()
{
    if (flags_ & RestoreScreenCursor) Screen->SetCursor(savedScreenCursor_);
    if ((flags_ & RestoreCaption) && form_) form_->SetCaption(savedCaption_);
    if ((flags_ & RestoreFormCursor) && form_) form_->SetCursor(savedFormCursor_);
}

int WindowControl::SetCursor(TCursor cursor)
{
    if (!cursorSet_ || cursor != currentCursor_) Screen->SetCursor(cursor);
    currentCursor_ = cursor;
    cursorSet_ = true;
    return 1;
}

int WindowControl::SetPanelText(int panel, const std::string& text)
{
    // A missing status bar or a panel index past the end is ignored and still answers 1, so
    // callers need not check whether the bar exists.
    if (!statusBar_) return 1;
    if (panel < 0) {
        statusBar_->SetSimpleText(text);
    } else if (panel < statusBar_->GetPanels()->Count()) {
        statusBar_->GetPanels()->Items(panel)->SetText(text);
    }
    return 1;
}

int WindowControl::SetCaption(const std::string& text)
{
    if (form_) form_->SetCaption(text);
    return 1;
}

int WindowControl::SetStatus(const std::string& caption, int panel, const std::string& panelText)
{
    const int a = SetCaption(caption);
    const int b = SetPanelText(panel, panelText);
    return a == 1 && b == 1 ? 1 : 0;
}

// ---- error reports

int ReportFunctionError(int code, const std::string& function, const std::string& message)
{
    uiService().messageBox(
        0, "Qor ZEVE Rezevazev Error",
        "Qor ZEVE Rezevazev error in function or function call for " + function + "(): " + message,
        MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return code;
}

int QorError(int code, const std::string& function, int kind)
{
    // For any other kind the box names QorError itself and the caller's function name is dropped,
    // but the code still comes back unchanged.
    if (kind == 1) return ReportFunctionError(code, function, "NULL passed for needed parameter");
    return ReportFunctionError(code, "QorError",
                               "internal error in QorError(); an error generated another error");
}

// ---- form helpers

int BringFormToFront(TCustomForm* form, int flags)
{
    if (!form) return -1;
    // The shorthand is expanded before any step runs. Flags 0x1 become 0x6F, which is every step
    // except activation. Flags 0x81 become 0xAF, the same without FrontRestoreApp; the mask also
    // drops a 0x40 the caller passed, so FrontKeepApp wins over it.
    if (flags & FrontDefault) {
        if (flags & FrontKeepApp)
            flags = (flags & (FrontDefault | FrontActivate | FrontKeepApp)) | 0x2E;
        else
            flags |= 0x6E;
    }
    // The main form stands for the application, and it is restored before the requested form is
    // shown and focused.
    if (flags & FrontRestoreApp) {
        if (TCustomForm* main = Application->MainForm(); main && main->GetWindowState() == wsMinimized)
            main->SetWindowState(wsNormal);
    }
    if ((flags & FrontRestoreForm) && form->GetWindowState() == wsMinimized) SetFormWindowState(form, 0);
    if (flags & FrontShow) form->Show();
    // Raising changes only the stacking order; activation is a separate flag below. A form that
    // has no widget yet is skipped.
    if (flags & FrontForeground) {
        if (QWidget* w = form->WidgetIfAllocated()) w->raise();
    }
    // This follows Show because a hidden form cannot take the focus.
    if ((flags & FrontFocus) && form->CanFocus()) form->SetFocus();
    if (flags & FrontActivate) {
        if (QWidget* w = form->WidgetIfAllocated()) w->activateWindow();
    }
    return 0;
}

int KeepFormOnScreen(TCustomForm* form, std::optional<int> left, std::optional<int> top,
                     std::optional<int> width, std::optional<int> height)
{
    // Only the top left corner decides whether the form moves. On a screen 1920 wide, a form 800
    // wide stored at left 2000 moves to 1120, while one at 1500 stays there with its right part
    // over the edge. If the screen size reads 0, the size is left uncut and the position becomes
    // 0, 0.
    if (!form) return 0;
    const int screenWidth = Screen->Width();
    const int screenHeight = Screen->Height();
    int w = width.value_or(form->GetWidth());
    int h = height.value_or(form->GetHeight());
    // A stored size larger than the screen would put the far edge's correction off screen.
    if (screenWidth > 0) w = std::min(w, screenWidth);
    if (screenHeight > 0) h = std::min(h, screenHeight);
    int l = left.value_or(form->GetLeft());
    int t = top.value_or(form->GetTop());
    if (t < 0) t = 0;
    if (t >= screenHeight) t = std::max(0, screenHeight - h);
    if (l < 0) l = 0;
    if (l >= screenWidth) l = std::max(0, screenWidth - w);
    form->SetBounds(l, t, w, h);
    return 0;
}

int SetFormWindowState(TCustomForm* form, int state)
{
    if (!form) return -1;
    if (shuttingDown()) return 0;
    switch (state) {
        case 2: form->SetWindowState(wsMaximized); break;
        case 1: form->SetWindowState(wsMinimized); break;
        case 0:
            if (form->GetWindowState() != wsNormal) form->SetWindowState(wsNormal);
            break;
        default: form->SetWindowState(static_cast<TWindowState>(state)); break;
    }
    return 0;
}

int FocusControl(TWinControl* control)
{
    if (!control || shuttingDown()) return 0;
    // Only the control's own state is tested, so SetFocus may still throw, for example over a
    // hidden parent. The exception is swallowed, and the answer then says that focus was
    // requested, not that it arrived.
    if (!control->GetVisible() || !control->GetEnabled()) return 0;
    try {
        control->SetFocus();
    } catch (...) {}
    return control->ClassName() == "TSplashForm" ? 2 : 1;
}

// ---- editor views

namespace {

// The mean advance of the printable ASCII characters, in hundredths of a pixel: two faces
// with the same value keep the same character grid.
int averageWidth(const TMemoFont& font)
{
    TFont f;
    f.SetName(font.GetName());
    f.SetHeight(font.GetHeight());
    f.SetStyle(font.GetStyle());
    QString sample;
    for (char c = ' '; c <= '~'; ++c) sample += QChar(c);
    // Multiplying before the integer division keeps two decimals. The sample has 95 characters, so
    // a total advance of 765 pixels gives 805, or 8.05 pixels each.
    return QFontMetrics(f.GetQFont()).horizontalAdvance(sample) * 100 / static_cast<int>(sample.size());
}

}  // namespace

void ConfiguredEditorFont(TMemoFont& font)
{
    if (!prg || !prg->cfg || !prg->cfg->EditorFont) return;
    const TFont& f = *prg->cfg->EditorFont;
    font.SetName(f.GetName());
    font.SetHeight(f.GetHeight());
    // The colour comes from its own configuration field, not from the configured font object.
    font.SetColor(prg->cfg->EditorFontColor);
    font.SetStyle(f.GetStyle());
    font.SetCharset(f.GetCharset());
}

void ApplyEditorFont(TZOVedu* view, int flags, TTextStyles* mainStyles)
{
    if (!(flags & 1) || !view || !prg || !prg->cfg) return;
    prgconfigclass& cfg = *prg->cfg;
    // The grid measurement and the change call below use this pointer after SetFont has run, so
    // they depend on it still naming the view's font.
    TMemoFont* font = view->GetFont();
    if (cfg.EditorFont) {
        // This writes to the shared configuration, keeping the font object's colour in step with
        // the separate colour field.
        cfg.EditorFont->SetColor(cfg.EditorFontColor);
        TMemoFont configured;
        ConfiguredEditorFont(configured);
        view->SetFont(&configured);
    }
    view->SetColor(cfg.EditorBackgroundColor);
    view->SetLineNumBackColor(cfg.EditorBackgroundColor);
    view->SetLineNumColor(cfg.EditorLineNumberColor);

    TTextStyles* styles = view->GetTextStyles();
    if (cfg.Flags40 & prgconfigclass::UseBoldItalicStyles) {
        if (styles && styles->Count() > 0 && mainStyles) view->SetTextStyles(mainStyles);
    } else if (styles) {
        // Every style keeps the view's character grid.
        const int gridWidth = averageWidth(*font);
        for (int i = 0; i < styles->Count(); ++i) {
            TTextStyle* style = styles->GetItem(i);
            // Widths are compared exactly. With a grid of 800, a bold style measuring 850 loses
            // its bold, while one measuring 800 keeps it. Only the style bits are cleared; face
            // and height stay as they are.
            if (style && style->GetFont() && averageWidth(*style->GetFont()) != gridWidth)
                style->GetFont()->SetStyle(0);
        }
    }
    // The handler is called by hand once font, colours and styles are settled, even when no editor
    // font is configured.
    if (font->OnChange) font->OnChange(font);

    // The options are read, changed in one bit and written back so the view's other options
    // survive. Without an interface object the bit is cleared.
    TMemoOptions options = view->GetOptions();
    const TMemoOptions selectOnlyText = MemoOptionBit(moSelectOnlyText);
    const bool on = prg->intf && (prg->intf->Flags2V45 & interfaceclass::SelectOnlyText);
    view->SetOptions(on ? options | selectOnlyText : options & ~selectOnlyText);
}

// ---- the go-to-line dialog

QOR_IMPLEMENT_CLASS(TGoToLineForm, TForm, "QorEditor") {}

TGoToLineForm::TGoToLineForm(TComponent* AOwner) : TForm(AOwner)
{
    SetName("GoToLineForm");
    SetCaption("Go To Line");
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu;
    Position = poScreenCenter;
    SetClientWidth(217);
    SetClientHeight(77);

    // Each control gets the form twice: as owner, which frees it, and as parent, which displays
    // it.
    GoToLineLabel = new TLabel(this);
    GoToLineLabel->SetName("GoToLineLabel");
    GoToLineLabel->SetParent(this);
    GoToLineLabel->Alignment = taRightJustify;
    // With automatic sizing off, the label keeps its fixed box and the right-aligned text ends at
    // 128, 6 pixels before the edit field.
    GoToLineLabel->SetAutoSize(false);
    GoToLineLabel->SetBounds(8, 14, 120, 16);
    GoToLineLabel->SetCaption("Go to line (1-1000):");

    GoToLineEdit = new TEdit(this);
    GoToLineEdit->SetName("GoToLineEdit");
    GoToLineEdit->SetParent(this);
    GoToLineEdit->SetBounds(134, 10, 75, 21);
    GoToLineEdit->SetTabOrder(0);

    OKBitBtn = new TButton(this);
    OKBitBtn->SetName("OKBitBtn");
    OKBitBtn->SetParent(this);
    OKBitBtn->SetCaption("OK");
    OKBitBtn->SetBounds(30, 44, 75, 25);
    // Enter triggers this button and Escape the Cancel button; their ModalResult values close the
    // modal dialog and tell its caller which was chosen.
    OKBitBtn->Default = true;
    OKBitBtn->ModalResult = mrOk;
    OKBitBtn->SetTabOrder(1);

    CancelBitBtn = new TButton(this);
    CancelBitBtn->SetName("CancelBitBtn");
    CancelBitBtn->SetParent(this);
    CancelBitBtn->SetCaption("Cancel");
    CancelBitBtn->SetBounds(112, 44, 75, 25);
    CancelBitBtn->Cancel = true;
    CancelBitBtn->ModalResult = mrCancel;
    CancelBitBtn->SetTabOrder(2);
    // This comes last because the edit field must already exist and belong to the form.
    SetActiveControl(GoToLineEdit);
}
