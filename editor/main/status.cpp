// The status bar, the check marks of the View and Options menus, the caption and the notice
// routine every command reports through.
#include "editor/main/mainform.h"

#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/tablist.h"
#include "editor/main/optioncmds.h"
#include "platform/controltext.h"
#include "platform/uiservice.h"
#include "platform/visual/xdisplay.h"
#include "toolbars/BarItem.h"

#include <QWidget>

namespace {

// Which state text panel 2 shows, kept in the status bar's tag.
enum : int {
    // UpdateStatusBar stores one of these at a time, since writing a state replaces the whole tag.
    // A zero tag matches none of them, so the first state asked for is written to the panel.
    ShowsReadOnly = 1,
    ShowsChanged = 2,
    ShowsUnchanged = 4,
};

// UpdateStatusBar flags.
enum : int {
    StatusChanged = 1,
    StatusUnchanged = 2,
    // This flag makes the Unchanged and ReadOnly arguments count; the results of the other flags
    // do not depend on them.
    StatusByState = 4,
    StatusInsert = 8,
    StatusPosition = 0x10,
    StatusReadOnly = 0x20,
    StatusByDocument = 0x40,
};

const char ProductVersionTitle[] = "Qor ZEVE Rezevazev Lite v3.50";

bool on(int Word, int Bit) { return (Word & Bit) != 0; }

// The one caption text of the process; BuildCaption hands out a reference to it.
std::string& captionText()
{
    static std::string text;
    return text;
}

}  // namespace

// ShowNotice sends its text here unless it carries NoticeNoStatus. While quietStatus_ is not zero
// the panel text is still set and only the immediate repaint is left out, so a run of messages
// does not force a repaint for each one.
int TQorQEForm::SetStatusText(const std::string& Text)
{
    // The texts name files: their control characters show escaped.
    StatusBar->SetPanelText(3, qor::platform::escapeControls(Text, qor::platform::KeepLineFeeds));
    if (quietStatus_ == 0) StatusBar->Repaint();
    return 1;
}

// Panel 0 holds the caret position, 1 the insert mode and 2 the document state; 3 belongs to
// SetStatusText. Flags may be combined. Several states in one call are applied in the order
// changed, unchanged, read-only, so the last one stays. Returns 1 while shutting down, when
// nothing is touched, and otherwise 0.
int TQorQEForm::UpdateStatusBar(int Flags, bool Unchanged, bool ReadOnly)
{
    if (shuttingDown()) return 1;
    int shows = StatusBar->GetTag();
    // The tag remembers what panel 2 shows, so asking for the same state again writes nothing.
    // Code that writes panel 2 elsewhere must set the tag too, or a later call here would take the
    // panel for up to date.
    auto state = [&](int bit, const char* text) {
        if (shows & bit) return;
        StatusBar->SetPanelText(2, text);
        shows = bit;
        StatusBar->SetTag(shows);
    };
    if (Flags & StatusChanged) state(ShowsChanged, "CHANGED");
    if (Flags & StatusUnchanged) state(ShowsUnchanged, "UNCHANGED");
    if (Flags & StatusReadOnly) state(ShowsReadOnly, "READ ONLY");
    // Read-only wins over the modified state: a changed buffer in a read-only document shows READ
    // ONLY. The nested call carries a single state flag, so it does not come back here.
    if (Flags & StatusByState)
        UpdateStatusBar(ReadOnly    ? StatusReadOnly
                        : Unchanged ? StatusUnchanged
                                    : StatusChanged,
                        Unchanged, ReadOnly);
    // Without an editor that has a buffer, the insert mode and position panels keep their last
    // text.
    if (CurrentMemo && CurrentMemo->GetSource()) {
        if (Flags & StatusInsert)
            StatusBar->SetPanelText(1, TCustomMemoSource::GetOverwrite() ? "OVR" : "INS");
        if (Flags & StatusPosition) {
            const TCustomMemoSource* s = CurrentMemo->GetSource();
            // Both numbers count from zero inside and from one on screen: line index 4 with
            // display column 0 reads "5: 1".
            StatusBar->SetPanelText(0,
                                    std::to_string(s->GetCurLine() + 1) + ": " +
                                        std::to_string(CurrentMemo->DisplayColumn(s->GetCaretPoint()) + 1));
        }
    }
    if (Flags & StatusByDocument) {
        // The current document's buffer is the current editor's.
        const TCustomMemoSource* s = CurrentMemo ? CurrentMemo->GetSource() : nullptr;
        UpdateStatusBar(!s || !s->GetModified() ? StatusUnchanged : StatusChanged, Unchanged, ReadOnly);
    }
    return 0;
}

// One call may carry several changes. A modified change refreshes the state panel and the mark of
// the current document; insert mode and position changes are gathered into one UpdateStatusBar
// call.
void TQorQEForm::ZOVeduStateChange(TObject* Sender, uint32_t State)
{
    if (shuttingDown()) return;
    auto* view = dynamic_cast<TZOVedu*>(Sender);
    if (State & MemoStateBit(msModifiedChanged)) {
        fileinfoclass* doc = GetCurrentDocument();
        const TCustomMemoSource* s = doc ? doc->source : nullptr;
        // With no current document the arguments say unchanged and not read-only, so the panel
        // reads UNCHANGED.
        UpdateStatusBar(StatusByState, !s || !s->GetModified(), doc && doc->ShowsReadOnly());
        if (doc) doc->RefreshModifiedMark();
    }
    int flags = 0;
    if (State & MemoStateBit(msInsState)) flags |= StatusInsert;
    if (State & MemoStateBit(msPositionChanged)) flags |= StatusPosition;
    // The panels describe the editor whose state changed: in split view either one may.
    if (flags && view && view != CurrentMemo && (flags & StatusInsert)) {
        // UpdateStatusBar reads CurrentMemo, so the sending view takes its place for this one
        // call. It must be put back before returning, because other methods, such as
        // UpdateViewChecks, read it too.
        TZOVedu* keep = CurrentMemo;
        CurrentMemo = view;
        UpdateStatusBar(flags, false, false);
        CurrentMemo = keep;
        return;
    }
    if (flags) UpdateStatusBar(flags, false, false);
}

// A name that Item does not find is skipped, so callers can list names without testing for them.
void TQorQEForm::setCheck(const char* Name, bool Checked)
{
    if (TBarCustomItem* i = Item(Name)) i->SetChecked(Checked);
}

void TQorQEForm::setEnabled(const char* Name, bool Enabled)
{
    if (TBarCustomItem* i = Item(Name)) i->SetEnabled(Enabled);
}

// Copies flags into check marks and changes no flag itself, so code that changes a flag calls this
// afterwards, as the inserter commands do. The names in one list are items of the same setting and
// are set together, or they would disagree.
void TQorQEForm::UpdateViewChecks()
{
    if (!prg || !prg->intf) return;
    const int f = prg->intf->Flags40, f2 = prg->intf->Flags2V45;
    using I = interfaceclass;
    for (const char* n : {"ViewSplitView", "ViewSplitViewBtn"}) setCheck(n, on(f, I::SplitView));
    // The direction button can be used only while the view is split, but its check mark follows
    // its own bit even when it is disabled.
    setEnabled("ViewHorzSplitBtn", on(f, I::SplitView));
    setCheck("ViewHorzSplitBtn", on(f, I::HorzSplit));
    for (const char* n : {"ViewWebBrowser", "ViewBrowserBtn"}) setCheck(n, on(f, I::WebBrowser));
    setEnabled("WBHorzSplitBtn", on(f, I::WebBrowser));
    setCheck("WBHorzSplitBtn", on(f2, I::BrowserHorzSplit));
    setCheck("WBPreviewBtn", on(f2, I::BrowserPreview));
    // The gutter mark follows the current editor's own option instead of a bit in the view flags,
    // and is off when there is no editor.
    const bool gutter = CurrentMemo && CurrentMemo->HasOption(moDrawGutter);
    for (const char* n : {"ViewGutter", "ViewGutterBtn"}) setCheck(n, gutter);
    for (const char* n : {"ViewLineNumbers", "ViewLineNumbersBtn"}) setCheck(n, on(f, I::LineNumbers));
    setCheck("ViewLineSeparators", on(f, I::LineSeparators));
    setCheck("ViewRightMargin", on(f, I::RightMargin));
    setCheck("ViewToolbar", on(f, I::MainToolbar));
    setCheck("ViewSmallToolbar", on(f2, I::SmallToolbar));
    setCheck("ViewStatusBar", on(f, I::StatusBar));
    setCheck("ViewResults", on(f, I::ResultsWindow));
    for (const char* n : {"ViewResource", "ViewResourceBtn"}) setCheck(n, on(f, I::ResourceWindow));
    setCheck("ViewCSSInserter", on(f2, I::CSSInserter));
    setCheck("ViewTagInserter", on(f2, I::TagInserter));
    setCheck("ViewUserInserter", on(f2, I::UserInserter));
    for (const char* n : {"ViewFullScreen", "ViewFullScreenBtn"}) setCheck(n, on(f, I::FullScreen));
    for (const char* n : {"OptionsWordWrap", "OptionsWordWrapBtn"}) setCheck(n, on(f, I::WordWrap));
    // Without a configuration these three marks keep their last state.
    if (prg->cfg) {
        const int c = prg->cfg->Flags40;
        setCheck("OptionsSyntaxHighlighting", on(c, prgconfigclass::SyntaxHighlighting));
        setCheck("DragDropUseValidator", on(c, prgconfigclass::DragDropUseValidator));
        setCheck("DragDropUseTool", on(c, prgconfigclass::DragDropUseTool));
    }
    setCheck("DragDropViewDragDropWindow", on(f, I::DragDropWindow));
    setCheck("ViewLinkInfoPanel", on(f2, I::LinkInfoPanel));
    for (const char* n : {"ViewSpecialSymbols", "ViewSymbolsBtn"}) setCheck(n, on(f2, I::SpecialSymbols));
    setCheck("OptionsLoggingEnable", EngineLoggingEnabled());
}

// Puts the caption together from the product title, the file name and the read-only mark, for
// example the title followed by " - a.html - [READ-ONLY]". A null Tab means the current tab
// control; when no document is found the title stands alone. The application title is set as well,
// except while shutting down. The caller gets a copy of the shared text.
std::string TQorQEForm::BuildCaption(TTabControl* Tab)
{
    std::string& text = captionText();
    if (shuttingDown()) {
        text = "[shutting down]";
        return text;
    }
    text = ProductVersionTitle;
    if (!Tab) Tab = GetCurrentTabControl();
    tabinfoclass* record = Tab ? TabInfoOfControl(Tab) : nullptr;
    if (fileinfoclass* doc = record ? record->GetFileInfo(-1) : nullptr) {
        const char* name = doc->GetName(NameFullAndEmpty);
        if (name && *name) text += " - " + qor::platform::escapeControls(name, qor::platform::KeepLineFeeds);
        if (doc->ShowsReadOnly()) text += " - [READ-ONLY]";
    }
    Application->SetTitle(text);
    return text;
}

// Bit 2 of Flags skips BuildCaption altogether, so the application title stays as it is too. The
// result is 1 either way.
int TQorQEForm::UpdateCaption(int Flags)
{
    if (!(Flags & 2)) SetCaption(BuildCaption(nullptr));
    return 1;
}

// The status bar gets its text before the box is opened. The result is whatever NoticeBox returns.
int TQorQEForm::ShowNotice(const std::string& Text, const std::string& Caption, int Flags)
{
    if (!(Flags & NoticeNoStatus)) SetStatusText(Text);
    return NoticeBox(GetMainWindowHandle(1), Text, Caption, Flags);
}

// The two bits are tested separately, so a value of 3 shows both notices one after the other.
int TQorQEForm::ShowStandardNotice(int Flags)
{
    if (Flags & 1) ShowNotice("There are no messages available.", "ZEVE Rezevazev: No Messages", 0);
    if (Flags & 2)
        ShowNotice("This feature is not yet implemented.", "ZEVE Rezevazev: Feature Not Available", 0);
    return 0;
}

void TQorQEForm::BringToFront()
{
    if (shuttingDown()) return;
    // A minimized window comes back in the state it had before (maximized stays maximized).
    if (QWidget* w = WidgetIfAllocated(); w && w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    if (activationToken_.empty()) {
        BringToFrontAndActivate();
        return;
    }
    // A launch handed over brings the right to take the foreground with it.
    Show();
    ActivateWithToken(Widget(), activationToken_);
    // A token serves one activation. Once it is cleared, the next call takes the ordinary path
    // until TakeActivationToken stores another.
    activationToken_.clear();
}

// The token is only stored here, for the next BringToFront; a second one replaces a token not yet
// used.
void TQorQEForm::TakeActivationToken(const std::string& Token) { activationToken_ = Token; }
