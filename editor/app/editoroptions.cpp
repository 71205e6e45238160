// The editor options dialog.
#include "editor/app/editoroptions.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zovedu_lineprops.h"
#include "editor/app/helppages.h"
#include "editor/app/prgclass.h"
#include "editor/app/winhelpers.h"
#include "platform/classes/modalresult.h"
#include "platform/classes/sysutils.h"
#include "platform/uiservice.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms_fit.h"
#include "platform/visual/graphics.h"

// Builds the editor options dialog and moves settings between the program's configuration and its
// controls. The constructor makes the controls once; every showing then takes fresh working copies
// of the settings and fills the fields from them. Clicks on check boxes and the font and colour
// choosers change those copies at once, while the text fields and the file type list are read only
// when OK is pressed. OK checks the right margin and the tab stops first, then writes the copies
// back to the program, so Cancel has nothing to undo. One table describes the check boxes and
// serves the layout, the loading and the saving alike.
TEditorOptionsForm* EditorOptionsForm = nullptr;

namespace {

using F = TEditorOptionsForm;

// Where a check box stands: a group of a page, one row below the last.
enum Group {
    // The values index the groups and next arrays in build(), so GroupCount has to stay last. A
    // new group also needs its parent control stored in groups[] there before the check boxes are
    // made.
    GroupStartUp,
    GroupMiscellaneous,
    GroupFont,
    GroupCheckBoxOptions,
    GroupHTML,
    GroupResults,
    GroupSyntax,
    GroupCount
};

// One row of the check box table. The word and the bit together say where the option is kept. The
// name becomes the component's name, by which CheckBoxNamed and showWhichTabOptionHolds look boxes
// up, so a renamed box must be renamed there too, and no two rows may share a name.
struct BoxSpec {
    const char* name;
    const char* caption;
    Group group;
    F::Word word;
    int bit;
    int flags;  // Hidden: hidden and disabled; AlwaysClear: shown unchecked and disabled
};
// The flags are single bits tested with &, so a further one must be 4, not 3.
const int Hidden = 1;
const int AlwaysClear = 2;

// The sample shows the editor font as large as its panel allows: a size too large for it is
// scaled down until the whole line fits, so that a large font never widens the dialog nor
// shows only the tops of its glyphs. The line stands in the middle of the panel.
void fitSample(TLabel* Sample)
{
    // Measures against the parent panel, so the label must already stand on it. A client area of
    // 400 by 44 leaves 396 by 40 for the text after the inset on both sides.
    TWinControl* panel = Sample->GetParent();
    if (!panel) return;
    const int inset = 2;
    const int width = panel->ClientWidth() - 2 * inset, height = panel->ClientHeight() - 2 * inset;
    TFont* font = Sample->GetFont();
    // The font pointer is the label's own font, so each call measures the size last set by the
    // loop below.
    auto fits = [&] {
        const QFont& q = font->GetQFont();
        return FittingTextWidth(q, Sample->GetText()) <= width && QFontMetrics(q).height() <= height;
    };
    // A panel with no room left is passed over, as no size would fit it and the font would go down
    // to one point for nothing.
    if (width > 0 && height > 0 && !fits()) {
        // Each step takes the size in proportion to what is too large, at least one point less.
        for (int size = font->GetSize(); size > 1 && !fits();) {
            // Both ratios are taken before SetSize changes the font. At 40 points, a text 792 wide
            // and 50 high in a room of 396 by 40 gives min(0.5, 0.8), so the next size is 20. The
            // size falls at every pass and stops at 1, so the loop ends even when the text never
            // fits.
            const QFont& q = font->GetQFont();
            const double scale = std::min(double(width) / std::max(1, FittingTextWidth(q, Sample->GetText())),
                                          double(height) / std::max(1, QFontMetrics(q).height()));
            size = std::min(size - 1, std::max(1, int(size * scale)));
            font->SetSize(size);
        }
    }
    // The label becomes exactly one line high, which is what centres it: a line of 20 in a panel
    // 44 high gets its top at 12. The height is capped for a font that is still too tall at one
    // point.
    const int line = std::min(height, QFontMetrics(font->GetQFont()).height());
    Sample->SetBounds(inset, (panel->ClientHeight() - line) / 2, width, line);
}

// The buffer keeps only one of Smart Tab and Use Tab Character, and Use Tab Character wins: while
// it is ticked, Smart Tab is shown as not in force and a note under the boxes says so. Smart
// Tab keeps its tick, which holds again once Use Tab Character is cleared.
const char SmartTabNote[] =
    "Smart Tab has no effect while Use Tab Character is ticked: TAB then inserts a tab character. "
    "Clear Use Tab Character for Smart Tab to hold.";

// Looks the controls up by name among the form's components. FormShow calls it once the boxes are
// filled and CheckBoxClick after every click, so the state follows both. Only the enabled state of
// Smart Tab changes; its tick and its stored bit are left alone. Without either box nothing
// happens, while a missing note is merely left out.
void showWhichTabOptionHolds(TComponent* Form)
{
    auto* useTab = dynamic_cast<TCheckBox*>(Form->FindComponent("UseTabCharacterCheckBox"));
    auto* smart = dynamic_cast<TCheckBox*>(Form->FindComponent("SmartTabCheckBox"));
    auto* note = dynamic_cast<TControl*>(Form->FindComponent("SmartTabNotePanel"));
    if (!useTab || !smart) return;
    smart->SetEnabled(!useTab->GetChecked());
    if (note) note->SetVisible(useTab->GetChecked());
}

const char TabStopsCaption[] = "ZEVE Rezevazev: Invalid Tab Stops";
const char RightMarginCaption[] = "ZEVE Rezevazev: Invalid Right Margin";

// clang-format off
const BoxSpec boxSpecs[] = {
    {"OpenLastCheckBox", "Automatically &open documents that were open at the last shutdown", GroupStartUp, F::WordOptions, prgconfigclass::OpenLast, 0},
    {"LoadScratchPadsCheckBox", "Au&tomatically load scratch pads at startup and save them at shutdown (scratch pads never saved if unchecked)", GroupStartUp, F::WordOptions, prgconfigclass::LoadScratchPads, 0},
    {"NewVersionCheckBox", "&Periodically ask to check for a new version of ZEVE Rezevazev at startup", GroupStartUp, F::WordOptions, prgconfigclass::NewVersion, 0},
    {"NewInstanceQueryCheckBox", "If an &instance of Qor is already running at startup then ask to run a separate instance", GroupStartUp, F::WordInterface2, interfaceclass::NewInstanceQuery, 0},
    {"AutoSaveBeforeViewingCheckBox", "&Automatically save document (don't ask to save) before viewing with an external viewer", GroupMiscellaneous, F::WordOptions, prgconfigclass::AutoSaveBeforeViewing, 0},
    {"AutoValidateWhenOpenedCheckBox", "A&utomatically validate documents when opened (recognized document types only)", GroupMiscellaneous, F::WordInterface2, interfaceclass::AutoValidateWhenOpened, 0},
    {"AutoValidateOnReload", "Automatically &revalidate documents when reloaded", GroupMiscellaneous, F::WordInterface2, interfaceclass::AutoValidateOnReload, 0},
    {"OfficeXPStyleMenusCheckBox", "Use Office &XP style menus and toolbars", GroupMiscellaneous, F::WordInterface3, interfaceclass::OfficeXPStyleMenus, 0},
    {"UseBoldItalicStylesCheckBox", "&Enable bold and italic font styles even if it increases character spacing", GroupFont, F::WordOptions, prgconfigclass::UseBoldItalicStyles, 0},
    {"SmartTabCheckBox", "&Smart Tab - pressing TAB tabs to the first non-whitespace character in the preceding line", GroupCheckBoxOptions, F::WordInterface, interfaceclass::SmartTab, 0},
    {"AutoIndentCheckBox", "&Auto Indent - pressing ENTER positions the cursor under the first non-whitespace character in the preceding line", GroupCheckBoxOptions, F::WordInterface, interfaceclass::AutoIndent, 0},
    {"LimitEOLCheckBox", "&Limit EOL - do not allow the cursor to be placed past the end of a line", GroupCheckBoxOptions, F::WordInterface, interfaceclass::LimitEOL, 0},
    {"BackUnindentsCheckBox", "&Back Unindents - align the cursor to the previous indentation level when backspace is pressed", GroupCheckBoxOptions, F::WordInterface, interfaceclass::BackUnindents, 0},
    {"DoubleClickLineCheckBox", "Double &Click Line - highlight the whole line (instead of only a word) when the line is double clicked", GroupCheckBoxOptions, F::WordInterface, interfaceclass::DoubleClickLine, 0},
    {"StreamedSelectionCheckBox", "Strea&med Selection - the common (normal) selection type, if not checked, a columnar selection type is used", GroupCheckBoxOptions, F::WordInterface, interfaceclass::StreamedSelection, Hidden},
    {"UseTabCharacterCheckBox", "&Use Tab Character - pressing TAB uses the actual tab character instead of converting it to spaces", GroupCheckBoxOptions, F::WordInterface, interfaceclass::UseTabCharacter, 0},
    {"CursorOnTabsCheckBox", "Cursor &On Tabs - cursor jumps to tabs when navigating using cursor keys", GroupCheckBoxOptions, F::WordInterface, interfaceclass::CursorOnTabs, 0},
    {"WrapAtMarginCheckBox", "&Wrap at Margin - if word wrap is on, wrap at the right margin instead of at the window width", GroupCheckBoxOptions, F::WordInterface, interfaceclass::WrapAtMargin, 0},
    {"PersistentBlocksCheckBox", "&Persistent Blocks - keep marked blocks selected even when the cursor is moved until new block selected", GroupCheckBoxOptions, F::WordInterface2, interfaceclass::PersistentBlocks, 0},
    {"OverwriteBlocksCheckBox", "O&verwrite Blocks - replace a marked block of text with whatever is typed next (or appends if above is checked)", GroupCheckBoxOptions, F::WordInterface2, interfaceclass::OverwriteBlocks, 0},
    {"SelectOnlyTextCheckBox", "Select Only &Text - When selecting text, highlight only text; do not highlight the entire line or blank lines", GroupCheckBoxOptions, F::WordInterface2, interfaceclass::SelectOnlyText, 0},
    {"InsertHTMLUppercase", "&Insert HTML tags in uppercase instead of lowercase (may not change case in XHTML documents)", GroupHTML, F::WordOptions, prgconfigclass::InsertHTMLUppercase, 0},
    {"HighlightErrorLinesCheckBox", "Highlight lines with validator &errors in maroon", GroupResults, F::WordOptions, prgconfigclass::HighlightErrorLines, 0},
    {"HighlightWarningLinesCheckBox", "Highlight lines with validator &warnings in yellow", GroupResults, F::WordOptions, prgconfigclass::HighlightWarningLines, 0},
    {"HighlightMessageLinesCheckBox", "Highlight lines with validator &messages (not errors or warnings) in blue", GroupResults, F::WordOptions, prgconfigclass::HighlightMessageLines, 0},
    {"IncludeGroupedMessagesCheckBox", "Include &grouped messages in the Messages tab (otherwise they only appear in the Grouped Messages tab)", GroupResults, F::WordInterface2, interfaceclass::IncludeGroupedMessages, AlwaysClear},
    {"SortByTypeCheckBox", "&Sort messages in the Messages tab by message type (errors then warnings then messages then comments)", GroupResults, F::WordInterface2, interfaceclass::SortByType, 0},
    {"AutoJumpCheckBox", "&Automatically jump to the first error or warning message after validating", GroupResults, F::WordInterface2, interfaceclass::AutoJump, 0},
    {"IncludeStyleMessagesCheckBox", "I&nclude style messages in the Messages tab (otherwise they only appear in the Styles tab)", GroupResults, F::WordInterface2, interfaceclass::IncludeStyleMessages, AlwaysClear},
    {"HTMLSyntaxHighlight", "&HTML", GroupSyntax, F::WordOptions, prgconfigclass::HTMLSyntaxHighlight, 0},
    {"CSyntaxHighlight", "&C/C++", GroupSyntax, F::WordOptions, prgconfigclass::CSyntaxHighlight, 0},
    {"PerlSyntaxHighlight", "&Perl", GroupSyntax, F::WordOptions, prgconfigclass::PerlSyntaxHighlight, 0},
    {"JavaSyntaxHighlight", "&Java", GroupSyntax, F::WordOptions, prgconfigclass::JavaSyntaxHighlight, 0},
    {"DelphiSyntaxHighlight", "&Delphi", GroupSyntax, F::WordOptions, prgconfigclass::DelphiSyntaxHighlight, 0},
    {"VBScriptSyntaxHighlight", "&VBScipt", GroupSyntax, F::WordOptions, prgconfigclass::VBScriptSyntaxHighlight, 0},
    {"SQLSyntaxHighlight", "&SQL", GroupSyntax, F::WordOptions, prgconfigclass::SQLSyntaxHighlight, 0},
    {"CSSSyntaxHighlight", "CSS", GroupSyntax, F::WordOptions, prgconfigclass::CSSSyntaxHighlight, 0},
};

// This array and the two after it run in step, indexed by the page's position, so a page added or
// moved must be changed in all of them. Both editor pages lead to the same help page.
const char* const pageCaptions[F::PageCount] = {"General 1", "Editor 1", "Editor 2", "HTML and Results", "File Types"};
const char* const pageNames[F::PageCount] = {"General1Sheet", "Editor1Sheet", "Editor2Sheet", "HTMLResultsSheet", "FileTypesSheet"};
const char* const helpPages[F::PageCount] = {"editorgeneraltab.html", "editoreditortab.html", "editoreditortab.html", "editorhtmltab.html", "editorfiletypestab.html"};
// The position in this list is used directly as an index into prg->vol->NoExtensionKinds, both
// when the dialog is filled and when it is stored. Reordering the entries alone would make each
// name stand for another kind.
const char* const noExtensionEntries[] = {"Unrecognized", "C/C++", "CSS", "Delphi", "HTML", "Java", "Perl", "VBScript", "SQL", "Text"};
// clang-format on

const int DialogWidth = 720;
// The layout is in fixed pixels inside the frame. The page control ends at 8 + 352 = 360 and the
// buttons start at 368, so a change here moves both, but not the groups on the pages.
const int DialogHeight = 404;
const int GroupWidth = 688;
const int RowHeight = 22;
const int BoxHeight = 17;
const int SyntaxColumnWidth = 160;
// Where a group's label panel starts inside it; the rows of controls start at its top. The
// panel paints its whole area, so it keeps clear of the group's frame and caption.
const int GroupInsetX = 3;
const int GroupInsetY = 20;
// Comes to 0: the panel already starts 20 below the group's top, so its first row lines up with
// the check boxes of other groups, which start at 20 directly on the group.
const int FirstRow = 20 - GroupInsetY;

const char SampleText[] = "1234567890 Aa Bb Cc Dd Ee";
const char FontColorNote[] =
    "NOTE: The font color has an effect only if syntax highlighting is disabled or not available for "
    "the file type.";

// A whole decimal number, spaces around it allowed; false when the text is not one or does not
// fit an int.
bool ParseNumber(const std::string& text, int& value)
{
    // Only spaces and tabs at the ends are dropped. " +80 " gives 80, while "- 5" and "8 0" are
    // refused, as a space inside is not a digit. The value is written only on success, so a
    // caller's default survives a refusal.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const size_t last = text.find_last_not_of(" \t");
    const std::string digits = text.substr(first, last - first + 1);
    const char* p = digits.c_str();
    if (*p == '+' || *p == '-') ++p;
    // A sign with nothing after it ends here; the digit loop below would find nothing to refuse in
    // it.
    if (!*p) return false;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9') return false;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE from
    // an earlier call would refuse a good number.
    errno = 0;
    const long long v = std::strtoll(digits.c_str(), nullptr, 10);
    // Two limits are needed: ERANGE catches what does not fit a long long, and the comparison
    // catches what does but would be cut by the cast, such as 3000000000.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// The font passed in is both the dialog's starting choice and its result. It is untouched when the
// user cancels, and only fixed-pitch faces are asked for.
bool platformFontDialog(TFont& Font)
{
    TFontDialog dialog(nullptr);
    dialog.FixedPitchOnly = true;
    dialog.SetFont(&Font);
    if (!dialog.Execute()) return false;
    Font.Assign(dialog.GetFont());
    return true;
}

// Works as the font chooser does: the colour starts the dialog and is replaced only when the user
// accepts.
bool platformColorDialog(int& Color)
{
    TColorDialog dialog(nullptr);
    dialog.Color = Color;
    if (!dialog.Execute()) return false;
    Color = dialog.Color;
    return true;
}

}  // namespace

EditorOptionsChoosers& EditorOptionsDialogs()
{
    // One object for the whole process, made at the first call and returned by reference, so a
    // chooser set here holds for later clicks. An empty one means the platform's own dialog.
    static EditorOptionsChoosers choosers;
    return choosers;
}

TEditorOptionsForm::TEditorOptionsForm(TComponent* AOwner)
    : TForm(AOwner), config_(std::make_unique<prgconfigclass>())
{
    // The controls exist after this but hold no settings until FormShow fills them. The first
    // dialog made becomes the global one; a second made while it lives leaves the pointer alone.
    build();
    if (!EditorOptionsForm) EditorOptionsForm = this;
}

TEditorOptionsForm::~TEditorOptionsForm()
{
    // Only the dialog the global pointer names clears it, so destroying a second one does not cut
    // off the first.
    if (EditorOptionsForm == this) EditorOptionsForm = nullptr;
}

// Makes a label and its edit side by side. LabelWidth is the distance from the label's left to the
// edit's left, with 4 pixels of it kept as a gap, and the label sits 4 lower so that its text
// lines up with the taller edit. The label's FocusControl lets its accelerator key lead to the
// edit.
TEdit* TEditorOptionsForm::addEdit(TWinControl* Parent, const char* Name, const char* Label, int X, int Y,
                                   int LabelWidth, int EditWidth)
{
    auto* l = new TLabel(this);
    l->SetParent(Parent);
    l->SetCaption(Label);
    l->SetBounds(X, Y + 4, LabelWidth - 4, 16);
    auto* e = new TEdit(this);
    e->SetName(Name);
    e->SetParent(Parent);
    e->SetText("");
    e->SetBounds(X + LabelWidth, Y, EditWidth, 21);
    l->FocusControl = e;
    return e;
}

TGroupBox* TEditorOptionsForm::addGroup(TWinControl* Parent, const char* Name, const char* Caption, int X,
                                        int Y, int Width, int Height)
{
    auto* g = new TGroupBox(this);
    g->SetName(Name);
    g->SetParent(Parent);
    g->SetCaption(Caption);
    g->SetBounds(X, Y, Width, Height);
    return g;
}

TWinControl* TEditorOptionsForm::addLabelHost(TGroupBox* Group)
{
    // The group's own window draws no labels: they stand on a plain panel inside it, whose
    // origin is the group's (GroupInsetX, GroupInsetY).
    auto* p = new TPanel(this);
    // The name and size are read from the group once, so the group must have both before this is
    // called. FontGroupBox gets FontGroupBoxPanel, and a group 688 by 80 gets a panel 682 by 56.
    // Children placed on it count their positions from the panel, not from the group.
    p->SetName(Group->GetName() + "Panel");
    p->SetParent(Group);
    p->BevelOuter = bvNone;
    p->SetCaption("");
    p->SetBounds(GroupInsetX, GroupInsetY, Group->GetWidth() - 2 * GroupInsetX,
                 Group->GetHeight() - GroupInsetY - 4);
    return p;
}

TButton* TEditorOptionsForm::addButton(TWinControl* Parent, const char* Name, const char* Caption, int X,
                                       int Y, int Width)
{
    auto* b = new TButton(this);
    b->SetName(Name);
    b->SetParent(Parent);
    b->SetCaption(Caption);
    b->SetBounds(X, Y, Width, 25);
    return b;
}

// The order matters: the pages come first, then the groups on them, and the check boxes last,
// because each box takes its parent from groups[] and its height from next[]. A group named in the
// table but not stored by then would leave its boxes without a parent.
void TEditorOptionsForm::build()
{
    SetName("EditorOptionsForm");
    SetCaption("Qor ZEVE Rezevazev Integrated Editor Options");
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu;
    Position = poScreenCenter;
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);
    // The inside of the window is sized, not its frame, since every position below is counted from
    // the inside.
    SetClientWidth(DialogWidth);
    SetClientHeight(DialogHeight);

    PageControl1 = new TPageControl(this);
    PageControl1->SetName("PageControl1");
    PageControl1->SetParent(this);
    PageControl1->SetBounds(8, 8, DialogWidth - 16, DialogHeight - 52);
    // Ctrl+Tab turns the pages also while OK, Cancel or Help has the focus.
    PageControl1->TurnsFromWholeForm = true;
    for (int i = 0; i < PageCount; ++i) {
        Pages[i] = new TTabSheet(this);
        Pages[i]->SetName(pageNames[i]);
        Pages[i]->SetCaption(pageCaptions[i]);
        Pages[i]->SetPageControl(PageControl1);
    }

    // The groups that hold check boxes, and where their next box goes.
    TWinControl* groups[GroupCount] = {};
    int next[GroupCount];
    // The next free row of each group. Four boxes in the StartUp group stand at 20, 42, 64 and 86,
    // and the last ends at 103 inside a group 114 high. The group heights are fixed, so another
    // row may need a taller group.
    for (int& y : next) y = 20;

    // General 1
    groups[GroupStartUp] = addGroup(Pages[PageGeneral1], "StartUpGroupBox", "StartUp and ShutDown Options", 8,
                                    8, GroupWidth, 114);
    groups[GroupMiscellaneous] = addGroup(Pages[PageGeneral1], "MiscellaneousGroupBox",
                                          "Miscellaneous Options", 8, 130, GroupWidth, 114);

    // Editor 1
    TGroupBox* textGroup =
        addGroup(Pages[PageEditor1], "TextEditGroupBox", "Text Edit Options", 8, 8, GroupWidth, 80);
    TWinControl* text = addLabelHost(textGroup);
    RightMarginEdit = addEdit(text, "RightMarginEdit", "&Right margin:", 10, FirstRow, 90, 60);
    TabStopsEdit = addEdit(text, "TabStopsEdit", "&Tab stops:", 198, FirstRow, 80, 200);
    DelimitersEdit = addEdit(text, "DelimitersEdit", "&Delimiters:", 10, FirstRow + 28, 90, 300);

    TGroupBox* fontGroup =
        addGroup(Pages[PageEditor1], "FontGroupBox", "Font and Background Color", 8, 96, GroupWidth, 196);
    TWinControl* font = addLabelHost(fontGroup);
    groups[GroupFont] = font;
    // These boxes stand on the panel instead of the group, so the row is counted from the panel's
    // top: 168 - 20 = 148.
    next[GroupFont] = 168 - GroupInsetY;
    FontNameLabel = new TLabel(this);
    FontNameLabel->SetName("FontNameLabel");
    FontNameLabel->SetParent(font);
    FontNameLabel->SetAutoSize(false);
    FontNameLabel->SetBounds(10, FirstRow + 2, 400, 16);
    FontSizeLabel = new TLabel(this);
    FontSizeLabel->SetName("FontSizeLabel");
    FontSizeLabel->SetParent(font);
    FontSizeLabel->SetAutoSize(false);
    FontSizeLabel->SetBounds(10, FirstRow + 20, 400, 16);
    // The sample stands on a panel of the background colour.
    auto* sample = new TPanel(this);
    sample->SetName("FontExamplePanel");
    sample->SetParent(font);
    sample->BevelOuter = bvLowered;
    sample->SetCaption("");
    sample->SetBounds(10, FirstRow + 42, 400, 44);
    FontExampleLabel = new TLabel(this);
    FontExampleLabel->SetName("FontExampleLabel");
    FontExampleLabel->SetParent(sample);
    FontExampleLabel->SetAutoSize(false);
    FontExampleLabel->Alignment = taCenter;
    FontExampleLabel->ShowAccelChar = false;
    // The sample must not follow the dialog's font, because UpdateFontLabels gives it the
    // editor's.
    FontExampleLabel->SetParentFont(false);
    // These bounds last only until fitSample sets new ones from the panel's size.
    FontExampleLabel->SetBounds(2, 12, 396, 22);
    FontExampleLabel->SetCaption(SampleText);
    auto* note = new TLabel(this);
    note->SetName("FontColorNoteLabel");
    note->SetParent(font);
    note->SetAutoSize(false);
    note->WordWrap = true;
    note->SetBounds(10, FirstRow + 94, 400, 32);
    note->SetCaption(FontColorNote);
    ChangeFontBtn = addButton(font, "ChangeFontBtn", "Choose &Font...", 438, FirstRow, 180);
    ChangeFontBtn->OnClick = TNotifyEvent(this, &TEditorOptionsForm::ChangeFontBtnClick);
    ChangeColorBtn = addButton(font, "ChangeColorBtn", "Font &Color...", 438, FirstRow + 30, 180);
    ChangeColorBtn->OnClick = TNotifyEvent(this, &TEditorOptionsForm::ChangeColorBtnClick);
    BackgroundColorBtn =
        addButton(font, "BackgroundColorBtn", "&Background Color...", 438, FirstRow + 60, 180);
    BackgroundColorBtn->OnClick = TNotifyEvent(this, &TEditorOptionsForm::BackgroundColorBtnClick);
    LineNumberColorBtn =
        addButton(font, "LineNumberColorBtn", "&Line Number Color...", 438, FirstRow + 90, 180);
    LineNumberColorBtn->OnClick = TNotifyEvent(this, &TEditorOptionsForm::LineNumberColorBtnClick);

    // Editor 2
    TGroupBox* boxGroup =
        addGroup(Pages[PageEditor2], "CheckBoxOptionsGroupBox", "CheckBox Options", 8, 8, GroupWidth, 304);
    groups[GroupCheckBoxOptions] = boxGroup;
    // The note under the boxes stands on a panel of its own: the group draws no labels.
    auto* notePanel = new TPanel(this);
    notePanel->SetName("SmartTabNotePanel");
    notePanel->SetParent(boxGroup);
    notePanel->BevelOuter = bvNone;
    notePanel->SetCaption("");
    // The eleven visible boxes above end at 20 + 10 * 22 + 17 = 257, just clear of this panel. One
    // more box would start at 262 and run into the note, so the panel and the group would have to
    // move and grow with it.
    notePanel->SetBounds(12, 266, GroupWidth - 24, 32);
    notePanel->SetVisible(false);
    auto* smartNote = new TLabel(this);
    smartNote->SetName("SmartTabNoteLabel");
    smartNote->SetParent(notePanel);
    smartNote->SetAutoSize(false);
    smartNote->WordWrap = true;
    smartNote->SetBounds(0, 0, GroupWidth - 24, 32);
    smartNote->SetCaption(SmartTabNote);

    // HTML and Results
    groups[GroupHTML] =
        addGroup(Pages[PageHTMLResults], "HTMLOptionsGroupBox", "HTML Options", 8, 8, GroupWidth, 46);
    groups[GroupResults] =
        addGroup(Pages[PageHTMLResults], "ResultsOptionsGroupBox", "Results Options", 8, 62, GroupWidth, 184);

    // File Types
    TGroupBox* extGroup =
        addGroup(Pages[PageFileTypes], "ExtensionsGroupBox",
                 "File Type Extensions (separate with commas; used to determine what syntax "
                 "highlighting parser to use)",
                 8, 8, GroupWidth, 136);
    TWinControl* ext = addLabelHost(extGroup);
    // Points at the form's member for each edit, so that the loop below can store the control it
    // has just made.
    struct ExtSpec {
        TEdit** edit;
        const char* name;
        const char* label;
    };
    const ExtSpec extSpecs[] = {
        {&HTMLExtensionsEdit, "HTMLExtensionsEdit", "H&TML:"},
        {&CExtensionsEdit, "CExtensionsEdit", "C/C&++:"},
        {&DelphiExtensionsEdit, "DelphiExtensionsEdit", "D&elphi:"},
        {&PerlExtensionsEdit, "PerlExtensionsEdit", "Pe&rl:"},
        {&JavaExtensionsEdit, "JavaExtensionsEdit", "J&ava:"},
        {&VBScriptExtensionsEdit, "VBScriptExtensionsEdit", "V&BScipt:"},
        {&TextExtensionsEdit, "TextExtensionsEdit", "Te&xt:"},
        {&SQLExtensionsEdit, "SQLExtensionsEdit", "S&QL:"},
        {&CSSExtensionsEdit, "CSSExtensionsEdit", "CSS:"},
    };
    // Lays the nine edits out three to a row: number 4 goes to column 1, row 1, at x 234 and y 26.
    // The count is written out and must follow the table. A fourth row would start at y 78 and
    // collide with the file type list at 82.
    for (int i = 0; i < 9; ++i) {
        const int column = i % 3, row = i / 3;
        *extSpecs[i].edit = addEdit(ext, extSpecs[i].name, extSpecs[i].label, 10 + column * 224,
                                    FirstRow + row * 26, 64, 150);
    }
    auto* noExt = new TLabel(this);
    noExt->SetName("NoExtensionLabel");
    noExt->SetParent(ext);
    noExt->SetCaption("If a file has no extension, assume that it is of type:");
    noExt->SetBounds(10, FirstRow + 86, 320, 16);
    NoExtensionFileTypeComboBox = new TComboBox(this);
    NoExtensionFileTypeComboBox->SetName("NoExtensionFileTypeComboBox");
    NoExtensionFileTypeComboBox->SetParent(ext);
    // A list without free text, so the choice is always an index into the entries, or -1 for none.
    NoExtensionFileTypeComboBox->Style = csDropDownList;
    NoExtensionFileTypeComboBox->DropDownCount = 10;
    NoExtensionFileTypeComboBox->SetBounds(338, FirstRow + 82, 150, 21);
    for (const char* entry : noExtensionEntries) NoExtensionFileTypeComboBox->Items()->Add(entry);
    noExt->FocusControl = NoExtensionFileTypeComboBox;

    groups[GroupSyntax] = addGroup(Pages[PageFileTypes], "SyntaxGroupBox",
                                   "Enable Syntax Highlighting for the Following File Types (syntax "
                                   "highlighting must be enabled from the Options menu)",
                                   8, 150, GroupWidth, 70);
    TWinControl* other = addLabelHost(addGroup(Pages[PageFileTypes], "OtherOptionsGroupBox",
                                               "Other Text Edit Options", 8, 226, GroupWidth, 52));
    DefaultExtEdit = addEdit(other, "DefaultExtEdit", "Default file extension:", 10, FirstRow, 150, 100);

    // The check boxes, group by group in the order of the table.
    int syntaxIndex = 0;
    for (const BoxSpec& s : boxSpecs) {
        auto* box = new TCheckBox(this);
        box->SetName(s.name);
        box->SetParent(groups[s.group]);
        box->SetCaption(s.caption);
        // The syntax boxes are short and run four to a row, with a counter of their own instead of
        // next[]. Number 5 stands in column 1, row 1, at x 172 and y 42.
        if (s.group == GroupSyntax) {
            box->SetBounds(12 + (syntaxIndex % 4) * SyntaxColumnWidth, 20 + (syntaxIndex / 4) * RowHeight,
                           SyntaxColumnWidth - 8, BoxHeight);
            ++syntaxIndex;
        } else {
            box->SetBounds(12, next[s.group], GroupWidth - 24, BoxHeight);
            // A hidden box uses up no row, so the next visible one takes its place: Streamed
            // Selection and Use Tab Character are both set at 130.
            if (!(s.flags & Hidden)) next[s.group] += RowHeight;
        }
        if (s.flags & Hidden) {
            box->SetVisible(false);
            box->SetEnabled(false);
        }
        box->OnClick = TNotifyEvent(this, &TEditorOptionsForm::CheckBoxClick);
        // Hidden boxes are recorded too, so they are filled like the others. Their bits go through
        // the working word unchanged, as nobody can click them.
        boxes_.push_back({box, s.word, s.bit, (s.flags & AlwaysClear) != 0});
    }

    OKBtn = addButton(this, "OKBtn", "OK", DialogWidth - 272, DialogHeight - 36, 84);
    OKBtn->Default = true;
    // The button carries mrOk by itself; OKBtnClick sets the form's result back to mrNone when it
    // refuses a field.
    OKBtn->ModalResult = mrOk;
    OKBtn->OnClick = TNotifyEvent(this, &TEditorOptionsForm::OKBtnClick);
    CancelBtn = addButton(this, "CancelBtn", "Cancel", DialogWidth - 180, DialogHeight - 36, 84);
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;
    HelpBtn = addButton(this, "HelpBtn", "Help", DialogWidth - 88, DialogHeight - 36, 80);
    HelpBtn->OnClick = TNotifyEvent(this, &TEditorOptionsForm::HelpBtnClick);
    PageControl1->SetActivePage(Pages[PageGeneral1]);
}

TCheckBox* TEditorOptionsForm::CheckBoxNamed(const std::string& Name) const
{
    // Compares the component names given in the table; null when no box has the name.
    for (const Box& b : boxes_)
        if (b.control->GetName() == Name) return b.control;
    return nullptr;
}

// The reverse lookup, from a box to its place in the settings. Both outputs are left as they were
// when the box is not one of the table's.
bool TEditorOptionsForm::BoxBit(const TCheckBox* CheckBox, Word& BoxWord, int& Bit) const
{
    for (const Box& b : boxes_)
        if (b.control == CheckBox) {
            BoxWord = b.word;
            Bit = b.bit;
            return true;
        }
    return false;
}

// Returns a reference into the working copies, so callers change the word in place. The two
// Flags40 are different words: the one in config_ belongs to the program configuration, while
// flags40_ is the copy of the interface settings' word of that name.
int& TEditorOptionsForm::word(Word Which)
{
    switch (Which) {
        case WordOptions: return config_->Flags40;
        case WordInterface: return flags40_;
        case WordInterface2: return flags2V45_;
        case WordInterface3: return flags3_;
    }
    return flags3_;
}

int TEditorOptionsForm::WorkingWord(Word Which) const
{
    // The cast only lets this const method share the switch in word(); the value is returned by
    // copy and nothing is changed.
    return const_cast<TEditorOptionsForm*>(this)->word(Which);
}

void TEditorOptionsForm::SetOptionBit(int& Value, int Bit, bool On)
{
    if (On)
        Value |= Bit;
    else
        Value &= ~Bit;
}

void TEditorOptionsForm::fitToRoom()
{
    // How far the row of buttons stands past the inside's right edge and foot, with the margin
    // the design gives it.
    const int dx = ClientWidth() - (HelpBtn->BoundsRect().Right + 8);
    const int dy = ClientHeight() - (HelpBtn->BoundsRect().Bottom + 11);
    if (dx >= 0 && dy >= 0) return;
    // Each direction is handled separately, and spare room in one never moves anything outwards.
    // After a move the differences are 0 again, so the next showing does not shift the controls a
    // second time.
    const int moveX = std::min(dx, 0), moveY = std::min(dy, 0);
    for (TButton* b : {OKBtn, CancelBtn, HelpBtn})
        b->SetBounds(b->GetLeft() + moveX, b->GetTop() + moveY, b->GetWidth(), b->GetHeight());
    const TRect pages = PageControl1->BoundsRect();
    PageControl1->SetBounds(pages.Left, pages.Top, pages.Width() + moveX, pages.Height() + moveY);
    for (TTabSheet* page : Pages) ScrollChildrenWhenCut(page);
    // The form scrolls no more: everything is inside it now.
    ScrollChildrenWhenCut(this);
}

// Runs at each showing and starts again from the program's settings, which drops whatever was
// changed and then cancelled before. Without the program's configuration or interface settings the
// controls stay as they are.
void TEditorOptionsForm::FormShow(TObject*)
{
    if (!prg || !prg->cfg || !prg->intf) return;
    filling_ = true;
    config_->Assign(*prg->cfg);
    flags40_ = prg->intf->Flags40;
    flags2V45_ = prg->intf->Flags2V45;
    flags3_ = prg->intf->Flags3;

    fitToRoom();
    PageControl1->SetActivePage(Pages[PageGeneral1]);
    for (const Box& b : boxes_) b.control->SetChecked((word(b.word) & b.bit) != 0);
    // Such a box is cleared in the working word as well as on the screen, so OK stores the option
    // as off even when it was on. This must come after the loop above, which ticks boxes from the
    // stored bits.
    for (const Box& b : boxes_) {
        if (!b.alwaysClear) continue;
        b.control->SetChecked(false);
        b.control->SetEnabled(false);
        SetOptionBit(word(b.word), b.bit, false);
    }

    // Long lists show from their start.
    auto show = [](TEdit* Edit, const std::string& Text) {
        Edit->SetText(Text);
        Edit->SetSelStart(0);
    };
    show(RightMarginEdit, std::to_string(config_->RightMargin));
    show(TabStopsEdit, config_->TabStops.getString());
    show(DelimitersEdit, config_->Delimiters.getString());
    show(HTMLExtensionsEdit, config_->HTMLExtensions.getString());
    show(CExtensionsEdit, config_->CExtensions.getString());
    show(DelphiExtensionsEdit, config_->DelphiExtensions.getString());
    show(PerlExtensionsEdit, config_->PerlExtensions.getString());
    show(JavaExtensionsEdit, config_->JAVAExtensions.getString());
    show(VBScriptExtensionsEdit, config_->VBScriptExtensions.getString());
    show(TextExtensionsEdit, config_->TextExtensions.getString());
    show(SQLExtensionsEdit, config_->SQLExtensions.getString());
    show(CSSExtensionsEdit, config_->CSSExtensions.getString());
    show(DefaultExtEdit, config_->DefaultFileExtension.getString());

    // The first matching kind gives the list position. A kind that is not found, or a missing
    // table, leaves 0, the "Unrecognized" entry.
    int position = 0;
    if (prg->vol)
        for (int i = 0; i < volatileclass::NoExtensionKindCount; ++i)
            if (prg->vol->NoExtensionKinds[i] == config_->NoExtensionFileType) {
                position = i;
                break;
            }
    // The eleventh kind has no entry of its own: it is "Unrecognized" as the first is.
    if (position >= NoExtensionFileTypeComboBox->Items()->GetCount()) position = 0;
    NoExtensionFileTypeComboBox->SetItemIndex(position);

    UpdateFontLabels();
    showWhichTabOptionHolds(this);
    filling_ = false;
}

void TEditorOptionsForm::DoShow()
{
    // The fields are filled and the layout is fitted before the inherited step, and the focus is
    // chosen after it.
    FormShow(this);
    TForm::DoShow();
    // The keyboard starts on the page shown, not where the last showing left it (on a page now
    // hidden, or on a button), so that Ctrl+Tab turns the pages and Space ticks at once.
    if (TWinControl* first = Pages[PageGeneral1]->FindNextControl(nullptr, true, true, false)) {
        // The control becomes the form's active one in any case, but the real focus is asked for
        // only when the control can take it.
        SetActiveControl(first);
        if (first->CanFocus()) first->SetFocus();
    }
    if (QWidget* w = WidgetIfAllocated()) {
        w->raise();
        w->activateWindow();
    }
}

// Stores the whole dialog in the program's settings. OKBtnClick calls it after its checks, but it
// checks the margin and the tab stops again for itself; a refused one leaves the value loaded at
// the showing.
void TEditorOptionsForm::ApplyDialog()
{
    if (!prg || !prg->cfg || !prg->intf) return;
    // A margin the editor would refuse is never stored (OK says why and keeps the dialog up).
    int margin = 0;
    if (RightMarginAccepted(RightMarginEdit->GetText()) && ParseNumber(RightMarginEdit->GetText(), margin))
        config_->RightMargin = margin;
    // A list the editor would refuse is never stored (OK says why and keeps the dialog up).
    if (TabStopsAccepted(TabStopsEdit->GetText())) config_->TabStops = TabStopsEdit->GetText().c_str();
    // From here the texts are taken as typed, with no check and no trimming.
    config_->Delimiters = DelimitersEdit->GetText().c_str();
    config_->HTMLExtensions = HTMLExtensionsEdit->GetText().c_str();
    config_->CExtensions = CExtensionsEdit->GetText().c_str();
    config_->DelphiExtensions = DelphiExtensionsEdit->GetText().c_str();
    config_->PerlExtensions = PerlExtensionsEdit->GetText().c_str();
    config_->JAVAExtensions = JavaExtensionsEdit->GetText().c_str();
    config_->VBScriptExtensions = VBScriptExtensionsEdit->GetText().c_str();
    config_->TextExtensions = TextExtensionsEdit->GetText().c_str();
    config_->SQLExtensions = SQLExtensionsEdit->GetText().c_str();
    config_->CSSExtensions = CSSExtensionsEdit->GetText().c_str();
    config_->DefaultFileExtension = DefaultExtEdit->GetText().c_str();

    const int position = NoExtensionFileTypeComboBox->GetItemIndex();
    // With no entry chosen or no table of kinds the setting becomes -1; otherwise this is the same
    // index lookup that FormShow does in reverse.
    config_->NoExtensionFileType =
        (prg->vol && position >= 0 && position < volatileclass::NoExtensionKindCount)
            ? prg->vol->NoExtensionKinds[position]
            : -1;

    // Only the three interface words are copied one by one. The bits of WordOptions live in
    // config_ and go with the Assign below, as do the chosen font and colours.
    prg->intf->Flags40 = flags40_;
    prg->intf->Flags2V45 = flags2V45_;
    prg->intf->Flags3 = flags3_;
    prg->cfg->Assign(*config_);
}

// Shows the working font and colours, so every change to them that the sample displays must be
// followed by a call to this.
void TEditorOptionsForm::UpdateFontLabels()
{
    TFont* font = config_->EditorFont;
    if (!font) return;
    FontNameLabel->SetCaption("Font name: " + font->GetName());
    FontSizeLabel->SetCaption("Font size: " + std::to_string(font->GetSize()) + "pt");
    // The sample gets a fresh copy of the font each time, because fitSample may shrink it. The
    // shrinking touches only the label's font: a 40 point font may be drawn at 20 while the line
    // above still says 40pt and 40 is what is stored.
    FontExampleLabel->GetFont()->Assign(font);
    // Set after the Assign, which brings the font's own colour with it; the editor's font colour
    // is a separate setting.
    FontExampleLabel->GetFont()->SetColor(config_->EditorFontColor);
    fitSample(FontExampleLabel);
    FontExampleLabel->Transparent = true;
    if (TWinControl* sample = FontExampleLabel->GetParent()) {
        sample->SetColor(config_->EditorBackgroundColor);
        sample->Invalidate();
    }
    FontExampleLabel->Invalidate();
}

void TEditorOptionsForm::CheckBoxClick(TObject* Sender)
{
    for (const Box& b : boxes_) {
        if (b.control != Sender) continue;
        // Writes the tick into the working word only; the program's own word changes in
        // ApplyDialog. An always-clear box never writes its bit.
        if (!b.alwaysClear) SetOptionBit(word(b.word), b.bit, b.control->GetChecked());
        showWhichTabOptionHolds(this);
        return;
    }
}

void TEditorOptionsForm::ChangeFontBtnClick(TObject*)
{
    TFont* working = config_->EditorFont;
    if (!working) return;
    // The chooser works on a copy, so a cancelled dialog leaves the working font as it was.
    TFont chosen;
    chosen.Assign(working);
    auto& choose = EditorOptionsDialogs().font;
    if (!(choose ? choose(chosen) : platformFontDialog(chosen))) return;
    // The face and size are taken; the editor draws its own styles.
    const TColor color = working->GetColor();
    working->Assign(&chosen);
    working->SetStyle(0);
    working->SetColor(color);
    // A size typed into the dialog beyond its list is brought within it, as a stored one is
    // read.
    const int size = working->GetSize();
    if (size < prgconfigclass::EditorFontSizeMin || size > prgconfigclass::EditorFontSizeMax)
        working->SetSize(
            std::clamp(size, prgconfigclass::EditorFontSizeMin, prgconfigclass::EditorFontSizeMax));
    UpdateFontLabels();
}

// Returns true only when a colour was accepted, and changes Color only then, so callers redraw the
// sample just when there is something new to show.
bool TEditorOptionsForm::chooseColor(int& Color)
{
    auto& choose = EditorOptionsDialogs().color;
    int chosen = Color;
    if (!(choose ? choose(chosen) : platformColorDialog(chosen))) return false;
    Color = chosen;
    return true;
}

void TEditorOptionsForm::ChangeColorBtnClick(TObject*)
{
    if (chooseColor(config_->EditorFontColor)) UpdateFontLabels();
}

void TEditorOptionsForm::BackgroundColorBtnClick(TObject*)
{
    if (chooseColor(config_->EditorBackgroundColor)) UpdateFontLabels();
}

// No redraw follows, since the sample does not show line numbers.
void TEditorOptionsForm::LineNumberColorBtnClick(TObject*) { chooseColor(config_->EditorLineNumberColor); }

const char* TEditorOptionsForm::HelpPageOf(int PageIndex)
{
    // Null for an index outside the pages, such as -1 for no active page, which HelpBtnClick
    // reports instead of opening a page.
    return PageIndex >= 0 && PageIndex < PageCount ? helpPages[PageIndex] : nullptr;
}

void TEditorOptionsForm::HelpBtnClick(TObject*)
{
    const char* page = HelpPageOf(PageControl1->GetActivePageIndex());
    if (!page) {
        ReportFunctionError(0, "HelpBtnClick", "can't get help file");
        return;
    }
    OpenHelpPage(page);
}

bool TEditorOptionsForm::TabStopsAccepted(const std::string& Stops)
{
    // The rule is the editor component's own, so the dialog and the editor cannot come to differ
    // on which lists are valid.
    return TCustomMemoSource::TabStopsValid(Stops);
}

bool TEditorOptionsForm::RightMarginAccepted(const std::string& Margin)
{
    int value = 0;
    // The order matters: the value is compared only once the parse has succeeded. Both limits are
    // themselves allowed.
    return ParseNumber(Margin, value) && value >= TMemoEnvOptions::MarginPosMin &&
           value <= TMemoEnvOptions::MarginPosMax;
}

// The margin is checked before the tab stops and the first refusal ends the click, so only one
// message appears at a time. ApplyDialog is reached only when both are accepted.
void TEditorOptionsForm::OKBtnClick(TObject*)
{
    // A field the editor would refuse keeps the dialog up with the field to mend, says why,
    // and nothing is taken.
    auto refuse = [this](TEdit* field, const char* caption, const std::string& text) {
        // Takes back the mrOk that the button carries, which would otherwise close the dialog.
        SetModalResult(mrNone);
        qor::platform::uiService().messageBox(uint32_t(GetHandle()), caption, text,
                                              qor::platform::MB_ICONERROR | qor::platform::MB_OK);
        // Both checked fields stand on this page. It has to be shown before the focus is set,
        // because a field on a hidden page cannot take it. Selecting the text then lets the user
        // type straight over the refused value.
        PageControl1->SetActivePage(Pages[PageEditor1]);
        if (field->CanFocus()) field->SetFocus();
        field->SelectAll();
    };
    const std::string margin = RightMarginEdit->GetText();
    if (!RightMarginAccepted(margin)) {
        refuse(RightMarginEdit, RightMarginCaption,
               "The right margin \"" + margin +
                   "\" cannot be used. The right margin is a whole number from " +
                   std::to_string(TMemoEnvOptions::MarginPosMin) + " to " +
                   std::to_string(TMemoEnvOptions::MarginPosMax) + ".");
        return;
    }
    const std::string stops = TabStopsEdit->GetText();
    if (!TabStopsAccepted(stops)) {
        refuse(TabStopsEdit, TabStopsCaption,
               "The tab stops \"" + stops + "\" cannot be used. Tab stops are whole numbers from 1 to " +
                   std::to_string(TCustomMemoSource::MaxTabStop) +
                   ", separated by commas, each greater than the one before it (for example 9,17).");
        return;
    }
    ApplyDialog();
}

QOR_IMPLEMENT_CLASS(TEditorOptionsForm, TForm, "editoroptions") {}
