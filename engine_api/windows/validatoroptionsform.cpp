// The engine's options dialog.
#include "engine_api/windows/validatoroptionsform.h"

#include <QWidget>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine_api/optionswindowlock.h"
#include "platform/classes/modalresult.h"
#include "platform/folders.h"
#include "platform/uiservice.h"

using qor::platform::MB_ICONINFORMATION;

namespace {

// The spelling group on the "Validator 1" page holds its own boxes.
const int SpellGroupPlace = TValOptionsForm::PageCount;
// The values index the last dimension of `next` in build(), so Left, Right and Full must stay 0, 1
// and 2. Left and Right fill two independent columns, while a Full box takes the whole width and
// moves both columns below itself.
enum Column { Left, Right, Full };

// One check box tied to one option bit. build() turns each row into a control and a `boxes_`
// entry; from then on the box and its bit in `words_` are kept in step by CheckBoxClick.
struct BoxSpec {
    // Also the key for CheckBoxNamed and for the string tests in CheckBoxClick,
    // UpdateViewerOptions and HideSpellOptions. A name changed here must change there too, because
    // those callers use the found control without a null test.
    const char* name;
    const char* caption;
    int page;  // a page, or SpellGroupPlace
    TValOptionsForm::Word word;
    // A mask within `word`, not a bit index: 0x100 is tested and set as it stands. Two rows with
    // the same word and bit would overwrite each other's choice.
    uint32_t bit;
    // When false, LoadOptions leaves the box's check mark alone, yet the bit still travels through
    // `words_` and goes back unchanged unless the box is clicked. The network rows are the
    // exception: they are set when the dialog opens on the Network page.
    bool loaded;
    Column column;
};

using W = TValOptionsForm;

// clang-format off
const BoxSpec boxSpecs[] = {
    // General
    {"AutosaveHTMLConfig", "&Autosave configuration instead of asking", W::PageGeneral, W::WordGeneral, 0x20, false, Full},
    {"NeverShowProgressBar", "&Never show progress bar", W::PageGeneral, W::WordGeneral, 0x40, false, Full},
    // Classic
    {"IncludeHTML", "In&clude HTML document in output", W::PageClassic, W::WordOutput, 0x1, true, Left},
    {"ShowMessagesAtBottom", "Show messages at &bottom", W::PageClassic, W::WordOutput, 0x4, true, Left},
    {"ShowDocumentStructure", "Show &document structure", W::PageClassic, W::WordOutput, 0x40, true, Left},
    {"UseCompactForm", "&Use compact form", W::PageClassic, W::WordOutput, 0x80, true, Left},
    {"ShowEntities", "&Show entities", W::PageClassic, W::WordOutput, 0x100, true, Left},
    {"ShowLineNumbers", "Sh&ow line numbers", W::PageClassic, W::WordOutput, 0x200000, true, Left},
    {"UseVALFiles", "Do&n't use output file; use .val files", W::PageClassic, W::WordGeneral, 0x1, true, Right},
    {"NeverOpenVALFiles", "N&ever open viewer with .val files", W::PageClassic, W::WordGeneral, 0x2, true, Right},
    {"AlwaysOpenViewer", "&Always open viewer after check", W::PageClassic, W::WordGeneral, 0x4, true, Right},
    {"IfNoErrorsWarningsDontView", "If no e&rrors/warnings, don't view", W::PageClassic, W::WordGeneral, 0x8, true, Right},
    {"OpenViewerMaximized", "O&pen viewer maximized", W::PageClassic, W::WordGeneral, 0x10, true, Right},
    // Validator 1
    {"ShowMessages", "Show messages", W::PageValidator1, W::WordOutput, 0x400, true, Left},
    {"ShowWarnings", "Show wa&rnings", W::PageValidator1, W::WordOutput, 0x8, true, Left},
    {"ShowComments", "Sho&w comments", W::PageValidator1, W::WordOutput, 0x2, true, Left},
    {"ShowCommentWarnings", "Show comment warnin&gs", W::PageValidator1, W::WordOutput, 0x10, true, Left},
    {"ShowMissingAttWarnings", "Show missing &attribute warnings", W::PageValidator1, W::WordOutput, 0x20, true, Left},
    {"ShowExtendedInfo", "Show extended message info", W::PageValidator1, W::WordOutput, 0x200, true, Left},
    {"EnableMessageIDOverride", "Enable override by message ID", W::PageValidator1, W::WordOutput, 0x400000, true, Left},
    {"ChangeWarningsToErrors", "Change warning messages to &error messages", W::PageValidator1, W::WordValidator250, 0x1, true, Right},
    {"AllowDoubleQuote", "Allow double &quote in text", W::PageValidator1, W::WordEntity, 0x1, true, Right},
    {"ValidateEntities", "&Validate entities", W::PageValidator1, W::WordEntity, 0x2, true, Right},
    {"IncludeUnicode", "Nu&meric entities include Unicode", W::PageValidator1, W::WordEntity, 0x4, true, Right},
    {"AllowHexadecimalEntities", "Allow hexa&decimal numeric entities", W::PageValidator1, W::WordEntity, 0x8, true, Right},
    {"CheckEntitiesInAttValues", "Chec&k entities in attribute values", W::PageValidator1, W::WordEntity, 0x20000, true, Right},
    // Validator 1, the spelling group
    {"EnableSpellCheckingCheckBox", "Enable &spell checking", SpellGroupPlace, W::WordValidator, 0x2000000, false, Full},
    {"CheckCommentSpellingCheckBox", "Check spelling in &comments", SpellGroupPlace, W::WordValidator, 0x4000000, false, Full},
    {"WarningSpellingMessageCheckBox", "Display misspelled word list message as a warning instead of a comment", SpellGroupPlace, W::WordValidator, 0x8000000, false, Full},
    {"SpellingMessageWordCountBox", "Include the number of &times a word has been misspelled in the misspelled word list message", SpellGroupPlace, W::WordValidator, 0x10000000, false, Full},
    {"SpellingMessageSortNumber", "Sort misspelled word list by number of occurrences of the misspelled word instead of alphabetically", SpellGroupPlace, W::WordValidator, 0x20000000, false, Full},
    // Validator 2
    {"CheckNesting", "Check HTML tag &nesting", W::PageValidator2, W::WordValidator, 0x1, true, Left},
    {"AllowSpacesAroundEqual", "A&llow spaces around '='", W::PageValidator2, W::WordValidator, 0x2, true, Left},
    {"StrictComments", "<!-- ... --> Strict co&mment format", W::PageValidator2, W::WordValidator, 0x4, true, Left},
    {"AllowMultiLineQuotes", "Allow multi-line &quotes", W::PageValidator2, W::WordValidator, 0x8, true, Left},
    {"IgnoreTextInPercents", "Ignore text in <&% ... %>", W::PageValidator2, W::WordValidator, 0x10, true, Left},
    {"CheckHighASCII", "Chec&k for high ASCII characters", W::PageValidator2, W::WordValidator, 0x20, true, Left},
    {"RequireOptionalClosingTags", "Require o&ptional end tags", W::PageValidator2, W::WordValidator, 0x40, true, Left},
    {"TagRangeAlwaysValid", "Tag range alwa&ys valid", W::PageValidator2, W::WordValidator, 0x80, true, Left},
    {"CollapseASP", "Collapse <% ... %> in &tags to 'ASP'", W::PageValidator2, W::WordValidator, 0x100, true, Left},
    {"TreatAllQuotesEquivalent", "Treat all quotes as &equivalent", W::PageValidator2, W::WordValidator, 0x200, true, Left},
    {"IgnoreQuotationRequirements", "Ignore all quotation &requirements", W::PageValidator2, W::WordValidator, 0x400, true, Left},
    {"AllowSpacesAroundTags", "Allow spaces such as in &<b >", W::PageValidator2, W::WordValidator, 0x800, true, Right},
    {"FirstTagAnywhere", "&(first tag) can be anywhere", W::PageValidator2, W::WordValidator, 0x1000, true, Right},
    {"XMLCompatibility", "&XML compatibility", W::PageValidator2, W::WordValidator, 0x10000, true, Right},
    {"RequireQuotedAttValues", "Require quoted attribute &values", W::PageValidator2, W::WordValidator, 0x20000, true, Right},
    {"RequireQuickClose", "Require q&uick close (<br/>)", W::PageValidator2, W::WordValidator, 0x40000, true, Right},
    {"RequireLowercaseTags", "Require lo&wercase tags and attribs.", W::PageValidator2, W::WordValidator, 0x80000, true, Right},
    {"XMLNoSpaceWarningCheckBox", "Warn if no &space before / (<br/>)", W::PageValidator2, W::WordValidator, 0x100000, true, Right},
    {"RequireAttValuesCheckBox", "Require &attribute values", W::PageValidator2, W::WordValidator, 0x400000, true, Right},
    {"IgnoreTagsWithColons", "Ignore tag names with colons", W::PageValidator2, W::WordValidator250, 0x8000, true, Right},
    // Styles, Tag Name Program
    {"EnableStyleChecking", "&Enable CSS style checking", W::PageStyles, W::WordStyles, 0x1, true, Full},
    {"EnablePrograms", "Enable &programs (do not disable unless you know what you're doing)", W::PageTagNameProgram, W::WordValidator, 0x8000, false, Full},
    // Logging
    {"EnableLogging", "&Enable logging", W::PageLogging, W::WordLogging, 0x8, true, Full},
    {"LogErrorMessages", "Log e&rror messages", W::PageLogging, W::WordLogging, 0x1, true, Full},
    {"LogWarningMessages", "Log &warning messages", W::PageLogging, W::WordLogging, 0x2, true, Full},
    {"IncludeHTMLInLog", "I&nclude HTML lines containing errors and/or warnings (must also log error or warning messages to activate)", W::PageLogging, W::WordLogging, 0x4, true, Full},
    // Tools
    {"ToolsCreateBAKFiles", "&Tools leave .bak (backup) files on disk", W::PageTools, W::WordTools, 0x1, true, Full},
    // Network
    {"EnableProxy", "&Enable HTTP proxy", W::PageNetwork, W::WordNetwork, 0x1, false, Full},
    {"DisableEmailSyntaxCheck", "&Disable email address syntax checking (anything will pass the syntax check)", W::PageNetwork, W::WordNetwork, 0x8000, false, Full},
    {"RedirectedLinksOK", "Treat redirected links as &OK instead of giving them warning status", W::PageNetwork, W::WordNetwork, 0x10000, false, Full},
};

// Indexed by page number, as are `boxTop`, `Pages` and `sheetNames` in build(). A page added or
// moved in the page enum has to be added or moved in each of them.
const char* const pageCaptions[W::PageCount] = {
    "General", "Classic", "Validator 1", "Validator 2", "Styles", "Tag Name Program", "Logging", "Tools", "Network"};

// Where the first check box of a column stands, per page (and the spelling group).
const int boxTop[W::PageCount + 1] = {
    /* General */ 56, /* Classic */ 128, /* Validator 1 */ 40, /* Validator 2 */ 8, /* Styles */ 8,
    /* Tag Name Program */ 8, /* Logging */ 8, /* Tools */ 168, /* Network */ 8, /* spelling */ 20};

struct HelpPage {
    int page;
    const char* file;
};
// Both validator pages share one help file. The Tag Name Program page has no row, since its file
// depends on the flags and HelpFileOfPage picks it before it searches here.
const HelpPage helpPages[] = {
    {W::PageGeneral, "valenginegeneraltab.html"},     {W::PageClassic, "valengineclassictab.html"},
    {W::PageValidator1, "valenginevalidatortab.html"}, {W::PageValidator2, "valenginevalidatortab.html"},
    {W::PageLogging, "valengineloggingtab.html"},     {W::PageTools, "valenginetoolstab.html"},
    {W::PageNetwork, "valenginenetworktab.html"},     {W::PageStyles, "valenginestylestab.html"},
};
// clang-format on

const int DialogWidth = 592;
// Height of the client area. The page control covers 8 to 368 and the buttons start at 414 - 36 =
// 378, which leaves ten pixels between them.
const int DialogHeight = 414;
// Distance between the tops of two boxes, not the height of one: boxes are 17 high, so 5 pixels
// stay free between rows.
const int RowHeight = 22;
const int LeftX = 8;
// The left column runs from 8 to 8 + 276 = 284, so the right one starts six pixels after it.
// Widening ColumnWidth past 282 would make the columns overlap.
const int RightX = 290;
const int ColumnWidth = 276;
const int FullWidth = 552;
// The edits with a browse button start at 8 and are 444 wide, so they end at 452 and the button
// stands eight pixels to their right.
const int BrowseX = 460;
const int ChosenNameSize = 4096;

const char* const MultiLineQuotesNotice =
    "It is not recommended to allow multi-line quotes even though it is acceptable by HTML standards. "
    "This is because 1) some browsers may not properly handle quoted strings containing line breaks, "
    "and 2) if a value is improperly quoted (such as a missing quotation mark), it may be more difficult "
    "to find the location of the problem by examining the validator error messages.";

// The spell-check call that opens more spelling options.
const int MoreSpellingOptionsCall = 31000;

// applyOptions flags of the engine (windowsmodule.h).
const int ApplyShowProgressChecked = 4;

// A whole decimal number, as typed (spaces around it allowed); false when the text is not one
// or does not fit an int.
bool ConvertNumber(const std::string& text, int& value)
{
    // Finds the text without its outer blanks. For " 72 " first is 1 and last is 2, so the
    // substring has length 2 and gives "72". Blanks inside the number stay and are refused by the
    // digit test.
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    // Empty or blank text has no first character to keep. This must come before substr, which
    // throws when its start lies past the end.
    if (first == std::string::npos) return false;
    std::string digits = text.substr(first, last - first + 1);
    const char* p = digits.c_str();
    // One sign is allowed, but it needs a digit after it: "-5" passes, while "+" alone ends at the
    // next test.
    if (*p == '+' || *p == '-') ++p;
    if (!*p) return false;
    // strtol stops quietly at the first character it can't use, so "12a" would read as 12.
    // Checking each character first turns such text into a refusal.
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9') return false;
    // strtol sets errno when the number overflows but doesn't clear it on success, so a value left
    // by an earlier call would look like a failure here.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(digits.c_str(), &end, 10);
    // ERANGE covers what a long can't hold, and the bounds cover a long wider than an int:
    // 3000000000 fits a 64-bit long but is above INT_MAX. On a false return `value` is untouched,
    // and ApplyOptions counts on that to keep the old number.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

// Keeps the pointers it is given, so the callback table and the session must stay valid while the
// form uses them. The controls exist after construction, but they show no option values until
// LoadOptions has run.
TValOptionsForm::TValOptionsForm(const QorEngineCallbacks* engine, void* session)
    : TForm(nullptr), engine_(engine), session_(session)
{
    build();
}

TValOptionsForm::~TValOptionsForm() = default;

// Makes a label and its edit as a pair, in two layouts. With a labelWidth the edit stands beside
// the label: x 8 and labelWidth 220 put it at 228 on the same row. With labelWidth 0 the label
// goes on top, as wide as the edit, and the edit is placed 20 pixels lower.
TEdit* TValOptionsForm::addEdit(TWinControl* parent, const char* name, const char* label, int x, int y,
                                int labelWidth, int editWidth)
{
    // The label must be created just before the edit, with no component made in between or after:
    // build() finds the labels of the network page as the last component but one.
    auto* l = new TLabel(this);
    l->SetParent(parent);
    l->SetCaption(label);
    l->SetBounds(x, y + 4, labelWidth ? labelWidth - 4 : editWidth, 16);
    auto* e = new TEdit(this);
    e->SetName(name);
    e->SetParent(parent);
    e->SetText("");
    e->SetBounds(labelWidth ? x + labelWidth : x, labelWidth ? y : y + 20, editWidth, 21);
    // Lets the label's & shortcut key put the focus in the edit, since a label can't take it
    // itself.
    l->FocusControl = e;
    return e;
}

// Places a "..." button on the same row as `edit`. `y` counts only when no edit is passed; the
// callers in build() give an edit and pass 0 for it.
void TValOptionsForm::addBrowse(TWinControl* parent, const char* name, TEdit* edit, int y,
                                TNotifyEvent handler)
{
    auto* b = new TSpeedButton(this);
    b->SetName(name);
    b->SetParent(parent);
    b->SetCaption("...");
    b->SetBounds(BrowseX, edit ? edit->GetTop() : y, 25, 21);
    b->OnClick = handler;
}

// Creates the controls with the form as owner and the page or group as parent. It is meant to run
// once, from the constructor. Pages and groups come before the boxes because the table loop at the
// end uses them as parents.
void TValOptionsForm::build()
{
    SetName("ValOptionsForm");
    SetBorderStyle(bsDialog);
    BorderIcons = 0;
    Position = poScreenCenter;
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);
    SetBounds(0, 0, DialogWidth, DialogHeight);
    // SetBounds sized the window with its frame. Setting the client size afterwards makes the
    // inside exactly 592 by 414, the area the layout constants are counted in.
    SetClientWidth(DialogWidth);
    SetClientHeight(DialogHeight);

    PageControl1 = new TPageControl(this);
    PageControl1->SetName("PageControl1");
    PageControl1->SetParent(this);
    PageControl1->SetBounds(8, 8, DialogWidth - 16, DialogHeight - 54);
    // Component names in page order, separate from the captions the user sees. The loop below
    // pairs them by index with pageCaptions.
    static const char* const sheetNames[PageCount] = {"GeneralTab",    "ClassicTab", "Validator1Tab",
                                                      "Validator2Tab", "StylesTab",  "TagNameProgramTab",
                                                      "LoggingTab",    "ToolsTab",   "NetworkTab"};
    for (int i = 0; i < PageCount; ++i) {
        Pages[i] = new TTabSheet(this);
        Pages[i]->SetName(sheetNames[i]);
        Pages[i]->SetCaption(pageCaptions[i]);
        Pages[i]->SetPageControl(PageControl1);
    }

    // The result decides whether a click ends a modal dialog: mrOk and mrCancel do, while mrNone
    // leaves it open and only runs the handler.
    auto button = [this](const char* name, const char* caption, int x, TModalResult result) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(x, DialogHeight - 36, 90, 27);
        b->ModalResult = result;
        return b;
    };
    OKBtn = button("OKBtn", "OK", 200, mrOk);
    OKBtn->Default = true;
    // OK needs both halves: the handler applies the options, and mrOk ends the dialog. Cancel has
    // no handler, so what was changed stays in the form's own fields and is overwritten by the
    // next LoadOptions.
    OKBtn->OnClick = TNotifyEvent(this, &TValOptionsForm::OKBtnClick);
    CancelBtn = button("CancelBtn", "Cancel", 296, mrCancel);
    CancelBtn->Cancel = true;
    HelpBtn = button("HelpBtn", "Help", 392, mrNone);
    HelpBtn->OnClick = TNotifyEvent(this, &TValOptionsForm::HelpBtnClick);
    SaveBtn = button("SaveBtn", "Save Now", 488, mrNone);
    SaveBtn->OnClick = TNotifyEvent(this, &TValOptionsForm::SaveBtnClick);

    // General
    TTabSheet* p = Pages[PageGeneral];
    DefaultHTMLConfigEdit =
        addEdit(p, "DefaultHTMLConfigEdit", "Default configuration file:", LeftX, 8, 0, 444);
    addBrowse(p, "BrowseDefaultHTMLConfigSpeedBtn", DefaultHTMLConfigEdit, 0,
              TNotifyEvent(this, &TValOptionsForm::BrowseDefaultHTMLConfigSpeedBtnClick));
    // Built by hand and not from boxSpecs because it stands for no option bit. It has its own
    // click handler, and its state reaches the engine as a flag of applyOptions.
    ShowProgressBarNow = new TCheckBox(this);
    ShowProgressBarNow->SetName("ShowProgressBarNow");
    ShowProgressBarNow->SetParent(p);
    ShowProgressBarNow->SetCaption("&Show progress bar now (to position it)");
    // Two rows below the page's first box: 56 + 2 * 22 = 100, under the two General boxes from the
    // table at 56 and 78. Another General row in the table would need this box moved down.
    ShowProgressBarNow->SetBounds(LeftX, boxTop[PageGeneral] + 2 * RowHeight, FullWidth, 17);
    ShowProgressBarNow->OnClick = TNotifyEvent(this, &TValOptionsForm::ShowProgressBarNowClick);

    // Classic
    p = Pages[PageClassic];
    OutputViewerEdit = addEdit(p, "OutputViewerEdit", "Output viewer:", LeftX, 8, 0, 444);
    addBrowse(p, "BrowseOutputViewerSpeedBtn", OutputViewerEdit, 0,
              TNotifyEvent(this, &TValOptionsForm::BrowseOutputViewerSpeedBtnClick));
    OutputFileEdit = addEdit(p, "OutputFileEdit", "Output file:", LeftX, 52, 0, 444);
    addBrowse(p, "BrowseOutputFileSpeedBtn", OutputFileEdit, 0,
              TNotifyEvent(this, &TValOptionsForm::BrowseOutputFileSpeedBtnClick));
    MaxLineLengthEdit =
        addEdit(p, "MaxLineLengthEdit", "&Maximum line length (for word wrap):", LeftX, 98, 220, 60);

    // Validator 1
    p = Pages[PageValidator1];
    MaxErrorsEdit = addEdit(p, "MaxErrorsEdit", "Ma&ximum errors:", LeftX, 8, 110, 60);
    MaxWarningsEdit = addEdit(p, "MaxWarningsEdit", "Maxim&um warnings:", RightX, 8, 120, 60);
    SpellGroup = new TGroupBox(this);
    SpellGroup->SetName("SpellGroup");
    SpellGroup->SetParent(p);
    SpellGroup->SetCaption("Spell Checking Options");
    // Starts under the longer, left column of this page: seven boxes from 40 put the last one at
    // 172, ending at 189. An eighth box there would run into the group.
    SpellGroup->SetBounds(LeftX, 198, FullWidth + 4, 148);
    auto* more = new TButton(this);
    more->SetName("MoreSpellingOptionsBitBtn");
    more->SetParent(SpellGroup);
    more->SetCaption("More Spelling Options...");
    more->SetBounds(LeftX, 20 + 5 * RowHeight, 170, 21);
    more->OnClick = TNotifyEvent(this, &TValOptionsForm::MoreSpellingOptionsBitBtnClick);

    // Styles and Tag Name Program: the flags help.
    for (int page : {int(PageStyles), int(PageTagNameProgram)}) {
        auto* b = new TButton(this);
        // The two buttons differ only in name and page. They share one handler, which works out
        // the page from the active tab and not from the button that was pressed.
        b->SetName(page == PageStyles ? "BitBtn1" : "BitBtn2");
        b->SetParent(Pages[page]);
        b->SetCaption("Help with &Flags");
        b->SetBounds(LeftX, 40, 120, 25);
        b->OnClick = TNotifyEvent(this, &TValOptionsForm::BitBtn1Click);
    }

    // Logging
    p = Pages[PageLogging];
    LogFileNameEdit = addEdit(p, "LogFileNameEdit", "&Log reports to filename:", LeftX, 100, 0, 444);
    addBrowse(p, "BrowseLogFileNameSpeedBtn", LogFileNameEdit, 0,
              TNotifyEvent(this, &TValOptionsForm::BrowseLogFileNameSpeedBtnClick));

    // Tools
    p = Pages[PageTools];
    // A plain group box in spite of its name. The three radio buttons have it as their parent,
    // which makes them one set where checking one clears the others.
    ConvertToToolRadioGroup = new TGroupBox(this);
    ConvertToToolRadioGroup->SetName("ConvertToToolRadioGroup");
    ConvertToToolRadioGroup->SetParent(p);
    ConvertToToolRadioGroup->SetCaption("Convert Text File Format Tool Converts to");
    ConvertToToolRadioGroup->SetBounds(LeftX, 8, 300, 92);
    static const char* const kinds[3] = {"&DOS/Windows (CR/LF)", "&Macintosh (CR)", "UNI&X (LF)"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new TRadioButton(this);
        // Names run from ConvertToToolItem1 to ConvertToToolItem3. Their digit equals the stored
        // line-end kind, which is the array index plus one.
        r->SetName(std::string("ConvertToToolItem") + char('1' + i));
        r->SetParent(ConvertToToolRadioGroup);
        r->SetCaption(kinds[i]);
        r->SetBounds(12, 20 + i * RowHeight, 270, 17);
        r->OnClick = TNotifyEvent(this, &TValOptionsForm::ConvertToToolRadioGroupClick);
        ConvertToToolItems[i] = r;
    }
    DateFormatEdit = addEdit(p, "DateFormatEdit", "Default d&ate format:", LeftX, 110, 130, 200);
    TimeFormatEdit = addEdit(p, "TimeFormatEdit", "Default t&ime format:", LeftX, 138, 130, 200);

    // Network
    p = Pages[PageNetwork];
    // Makes a proxy field, then gives its label a name and hands it back through `l`, so that the
    // label can later be hidden or disabled together with its edit.
    auto networkEdit = [&](const char* name, const char* labelName, const char* label, int y, TLabel*& l) {
        TEdit* e = addEdit(p, name, label, LeftX + 20, y, 110, 200);
        // After addEdit the edit is the last component and its label the one before it, hence
        // count minus 2. The cast gives null if something else stands there, which is why users of
        // these label pointers test them.
        l = dynamic_cast<TLabel*>(Components(ComponentCount() - 2));
        if (l) l->SetName(labelName);
        return e;
    };
    // The four fields stand at 30, 56, 82 and 108, between the "EnableProxy" box at 8 and the
    // boxes that resume at 138. The table loop below holds that gap open.
    ProxyNameEdit = networkEdit("ProxyNameEdit", "ProxyLabel", "Proxy:", 30, ProxyLabel);
    ProxyPortEdit = networkEdit("ProxyPortEdit", "ProxyPortLabel", "Port:", 56, ProxyPortLabel);
    ProxyUsernameEdit =
        networkEdit("ProxyUsernameEdit", "ProxyUsernameLabel", "User name:", 82, ProxyUsernameLabel);
    ProxyPasswordEdit =
        networkEdit("ProxyPasswordEdit", "ProxyPasswordLabel", "Password:", 108, ProxyPasswordLabel);
    ProxyPasswordEdit->PasswordChar = '*';
    LinkCacheGroup = new TGroupBox(this);
    LinkCacheGroup->SetName("LinkCacheGroup");
    LinkCacheGroup->SetParent(p);
    LinkCacheGroup->SetCaption("Link Cache");
    LinkCacheGroup->SetBounds(LeftX, 190, FullWidth + 4, 100);
    HTTPTimeoutEdit = addEdit(LinkCacheGroup, "HTTPTimeoutEdit", "HTTP timeout:", 12, 20, 130, 60);
    MaxLinkChecksEdit = addEdit(LinkCacheGroup, "MaxLinkChecksEdit", "Maximum link checks:", 12, 46, 130, 60);
    auto* reset = new TButton(this);
    reset->SetName("ResetLinkCacheBtn");
    reset->SetParent(LinkCacheGroup);
    reset->SetCaption("Reset Link Cache");
    reset->SetBounds(260, 20, 130, 25);
    reset->OnClick = TNotifyEvent(this, &TValOptionsForm::ResetLinkCacheBtnClick);

    // The check boxes, column by column.
    int next[PageCount + 1][3];
    // Both columns and the full-width rows of a page start at the same height. Index PageCount is
    // the spelling group, whose heights count from the top of the group.
    for (int i = 0; i <= PageCount; ++i)
        for (int c = 0; c < 3; ++c) next[i][c] = boxTop[i];
    // The network page's boxes stand around its edits.
    for (const BoxSpec& s : boxSpecs) {
        // SpellGroupPlace equals PageCount, one past the last element of `Pages`, so it has to be
        // sorted out before the array is indexed.
        TWinControl* parent =
            s.page == SpellGroupPlace ? static_cast<TWinControl*>(SpellGroup) : Pages[s.page];
        auto* box = new TCheckBox(this);
        box->SetName(s.name);
        box->SetParent(parent);
        box->SetCaption(s.caption);
        // A reference, so the additions below move the stored position for the next box of this
        // page and column.
        int& y = next[s.page][s.column];
        const int x = s.column == Right ? RightX : (s.page == SpellGroupPlace ? 12 : LeftX);
        // A full-width box gives up what its indent takes: in the spelling group x is 12, so the
        // width is 552 - 4 = 548.
        box->SetBounds(x, y, s.column == Full ? FullWidth - (x - LeftX) : ColumnWidth, 17);
        y += RowHeight;
        // Skips the space taken by the proxy fields, so the page's second box lands at 138 and not
        // at 30. It depends on "EnableProxy" being the first network row in the table.
        if (s.page == PageNetwork && std::strcmp(s.name, "EnableProxy") == 0) y = 138;
        // Carries the row below a full-width box to both columns, after the jump above so that it
        // is included. The reverse isn't done: Left and Right boxes don't move the Full position,
        // so on a page that mixes them the Full rows must come first in the table.
        if (s.column == Full) next[s.page][Left] = next[s.page][Right] = y;
        box->OnClick = TNotifyEvent(this, &TValOptionsForm::CheckBoxClick);
        boxes_.push_back({box, s.word, s.bit, s.loaded});
    }
}

// An exact, case-sensitive search through the table boxes, with the hand-made progress box as a
// last resort. An unknown name gives null.
TCheckBox* TValOptionsForm::CheckBoxNamed(const std::string& name) const
{
    for (const Box& b : boxes_)
        if (b.control->GetName() == name) return b.control;
    return name == "ShowProgressBarNow" ? ShowProgressBarNow : nullptr;
}

// Brings the dialog to the front and asks for the focus, once the base class has done its part of
// showing. Without a widget there is nothing to raise.
void TValOptionsForm::DoShow()
{
    TForm::DoShow();
    if (QWidget* w = WidgetIfAllocated()) {
        w->raise();
        w->activateWindow();
    }
}

std::string TValOptionsForm::readText(TEdit* edit) const { return edit->GetText(); }

int TValOptionsForm::messageBox(const char* caption, const char* text, unsigned flags)
{
    // The engine's box service when the host set one, else a box of this library.
    int answer = engine_ && engine_->messageBox ? engine_->messageBox(0, caption, text, flags) : -1;
    // Zero or more counts as the host's answer. A negative one, which is also the value used when
    // the host gave no service, leads to the library's own box, so the message still appears.
    if (answer >= 0) return answer;
    return qor::platform::uiService().messageBox(GetHandle(), caption, text, flags);
}

// Copies the caller's values into the form's fields, then fills the controls from those fields.
// Bit 0 of `flags` opens the dialog on the Network page; otherwise it opens on Validator 1. Run it
// before ApplyOptions, which sends back these same fields.
void TValOptionsForm::LoadOptions(const QorOptionValues& values, int flags)
{
    // Filling the controls can reach the click handlers. While this is set they still record bits
    // but show no notice and don't call the engine, so loading a stored choice doesn't act like a
    // person's click.
    loading_ = true;
    SetCaption(OptionsWindowTitle);
    // Four of the nine pages are hidden first, on each load, so a form used again doesn't keep the
    // Network tab from an earlier opening. That tab is brought back below when it is asked for.
    for (int page : {int(PageGeneral), int(PageTagNameProgram), int(PageNetwork), int(PageStyles)}) {
        Pages[page]->SetEnabled(false);
        Pages[page]->TabVisible = false;
    }
    LinkCacheGroup->SetEnabled(false);
    LinkCacheGroup->SetVisible(false);

    // Words are taken whole, including bits that have no check box. CheckBoxClick changes single
    // bits, so the others return to the engine as they came.
    words_[WordValidator] = values.validatorWord;
    words_[WordOutput] = values.outputWord;
    words_[WordEntity] = values.entityWord;
    words_[WordGeneral] = values.generalWord;
    words_[WordNetwork] = values.networkWord;
    words_[WordTools] = values.toolsWord;
    words_[WordLogging] = values.loggingWord;
    words_[WordValidator250] = values.validator250Word;
    words_[WordStyles] = values.validator1022Word;
    lineLength_ = values.lineLength;
    maximumErrors_ = values.maximumErrors;
    maximumWarnings_ = values.maximumWarnings;
    lineEndKind_ = values.lineEndKind;
    // A null pointer becomes an empty string, because building a std::string from null is
    // undefined. The text is copied, so the caller's buffers needn't outlive this call.
    auto text = [](const char* t) { return std::string(t ? t : ""); };
    outputViewer_ = text(values.outputViewer);
    outputFile_ = text(values.outputFile);
    logFile_ = text(values.logFile);
    defaultConfig_ = text(values.defaultConfig);
    dateFormat_ = text(values.dateFormat);
    timeFormat_ = text(values.timeFormat);

    // Opened on the Network page, its tab shows too: a page shown under a hidden tab would leave
    // another tab marked as chosen, and that tab could not be chosen. Of the page only what the
    // dialog carries shows: the check boxes, set from the word they change; the proxy's name,
    // port and account are neither loaded nor applied here, so they stay out of sight.
    const bool network = (flags & 1) != 0;
    if (network) {
        Pages[PageNetwork]->SetEnabled(true);
        Pages[PageNetwork]->TabVisible = true;
        for (TControl* c : std::initializer_list<TControl*>{
                 ProxyLabel, ProxyNameEdit, ProxyPortLabel, ProxyPortEdit, ProxyUsernameLabel,
                 ProxyUsernameEdit, ProxyPasswordLabel, ProxyPasswordEdit})
            if (c) c->SetVisible(false);
    }
    // Selecting the first page also lays out the row of tabs without the hidden ones.
    PageControl1->SetActivePage(Pages[network ? PageNetwork : PageValidator1]);

    OutputViewerEdit->SetText(outputViewer_);
    OutputFileEdit->SetText(outputFile_);
    DefaultHTMLConfigEdit->SetText(defaultConfig_);
    // Each box is set from the very bit it controls, so a click handler run by SetChecked writes
    // the same value back and leaves the word as it was.
    for (const Box& b : boxes_)
        if (b.loaded || (network && b.word == WordNetwork))
            b.control->SetChecked((words_[b.word] & b.bit) != 0);
    // Numbers are shown as they came, even outside the limits; ApplyOptions is where they are
    // brought into range.
    MaxLineLengthEdit->SetText(std::to_string(lineLength_));
    MaxErrorsEdit->SetText(std::to_string(maximumErrors_));
    MaxWarningsEdit->SetText(std::to_string(maximumWarnings_));
    HideSpellOptions(1);
    LogFileNameEdit->SetText(logFile_);
    // Kind 2, for example, checks the middle button alone. A value outside 1 to 3 checks none, and
    // ApplyOptions then keeps that value.
    for (int i = 0; i < 3; ++i) ConvertToToolItems[i]->SetChecked(lineEndKind_ == i + 1);
    DateFormatEdit->SetText(dateFormat_);
    TimeFormatEdit->SetText(timeFormat_);
    // CheckBoxClick skips this update during loading, so it is done here once, after the boxes
    // have their final state.
    UpdateViewerOptions();
    loading_ = false;
}

// Both limits are allowed values, and `minimum` must not be above `maximum`.
int TValOptionsForm::ClampValue(int value, int minimum, int maximum)
{
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return value;
}

// Reads the edits and radio buttons into the fields, then hands the whole set to the engine. The
// check boxes aren't read here because CheckBoxClick has already kept `words_` current.
void TValOptionsForm::ApplyOptions(int flags)
{
    outputViewer_ = readText(OutputViewerEdit);
    outputFile_ = readText(OutputFileEdit);
    defaultConfig_ = readText(DefaultHTMLConfigEdit);
    int v = lineLength_;
    if (ConvertNumber(readText(MaxLineLengthEdit), v)) lineLength_ = v;
    // Runs whether or not the text converted. "5" becomes 20, "abc" keeps the earlier length, and
    // an earlier length outside the limits is corrected as well.
    lineLength_ = ClampValue(lineLength_, 20, 9999);
    // A maximum-errors text that does not convert leaves both maximums as they were.
    v = maximumErrors_;
    if (ConvertNumber(readText(MaxErrorsEdit), v)) {
        maximumErrors_ = v;
        v = maximumWarnings_;
        if (ConvertNumber(readText(MaxWarningsEdit), v)) maximumWarnings_ = v;
    }
    maximumErrors_ = ClampValue(maximumErrors_, 1, 9999);
    maximumWarnings_ = ClampValue(maximumWarnings_, 1, 9999);
    logFile_ = readText(LogFileNameEdit);
    dateFormat_ = readText(DateFormatEdit);
    timeFormat_ = readText(TimeFormatEdit);
    for (int i = 0; i < 3; ++i)
        if (ConvertToToolItems[i]->GetChecked()) lineEndKind_ = i + 1;

    // Comes after the fields are updated, so without an engine or session the form still remembers
    // the entries and only the hand-over is left out.
    if (!session_ || !engine_ || !engine_->applyOptions) return;
    QorOptionValues values{};
    values.validatorWord = words_[WordValidator];
    values.outputWord = words_[WordOutput];
    values.entityWord = words_[WordEntity];
    values.generalWord = words_[WordGeneral];
    values.networkWord = words_[WordNetwork];
    values.toolsWord = words_[WordTools];
    values.loggingWord = words_[WordLogging];
    values.validator250Word = words_[WordValidator250];
    values.validator1022Word = words_[WordStyles];
    values.lineLength = lineLength_;
    values.maximumErrors = maximumErrors_;
    values.maximumWarnings = maximumWarnings_;
    values.lineEndKind = lineEndKind_;
    // These point into the form's own strings. They hold for the call below and become stale once
    // a later load, apply or browse changes the strings.
    values.outputViewer = outputViewer_.c_str();
    values.outputFile = outputFile_.c_str();
    values.logFile = logFile_.c_str();
    values.defaultConfig = defaultConfig_.c_str();
    values.dateFormat = dateFormat_.c_str();
    values.timeFormat = timeFormat_.c_str();
    // The progress flag is 4, apart from the 0 and 3 the buttons pass: Save Now with the progress
    // box checked sends 3 | 4 = 7, and OK with it clear sends 0.
    engine_->applyOptions(session_, &values,
                          flags | (ShowProgressBarNow->GetChecked() ? ApplyShowProgressChecked : 0));
}

// Greys out choices that have no effect beside the others; the bits themselves stay as they are.
// With both .val boxes checked, "AlwaysOpenViewer" is disabled and "IfNoErrorsWarningsDontView"
// enabled. Otherwise "AlwaysOpenViewer" is enabled, and checking it disables the other.
void TValOptionsForm::UpdateViewerOptions()
{
    auto checked = [this](const char* name) { return CheckBoxNamed(name)->GetChecked(); };
    const bool valOnly = checked("UseVALFiles") && checked("NeverOpenVALFiles");
    CheckBoxNamed("IfNoErrorsWarningsDontView")->SetEnabled(!checked("AlwaysOpenViewer") || valOnly);
    CheckBoxNamed("AlwaysOpenViewer")->SetEnabled(!valOnly);
}

// Works one way: with bit 0 set it hides the group and disables four of its boxes, and nothing
// here shows them again. The spelling bits in `words_` aren't touched and go back to the engine.
void TValOptionsForm::HideSpellOptions(int flags)
{
    if (!(flags & 1)) return;
    SpellGroup->SetVisible(false);
    for (const char* name : {"CheckCommentSpellingCheckBox", "WarningSpellingMessageCheckBox",
                             "SpellingMessageWordCountBox", "SpellingMessageSortNumber"})
        CheckBoxNamed(name)->SetEnabled(false);
}

const char* TValOptionsForm::HelpFileOfPage(int page, int flags)
{
    // Only this page looks at the flags: bit 0 picks the general configuration help, and without
    // it the page's own file is used. Other pages give the same file either way, and a page with
    // no entry, such as -1, gives null.
    if (page == PageTagNameProgram)
        return (flags & 1) ? "configuration.html" : "valenginetagnameprogramtab.html";
    for (const HelpPage& h : helpPages)
        if (h.page == page) return h.file;
    return nullptr;
}

void TValOptionsForm::ShowHelpPage(int flags)
{
    TTabSheet* active = PageControl1->GetActivePage();
    // Stays -1 when the active sheet is none of the form's pages, for which HelpFileOfPage has no
    // file.
    int page = -1;
    for (int i = 0; i < PageCount; ++i)
        if (Pages[i] == active) page = i;
    if (engine_ && engine_->showHelp) engine_->showHelp(HelpFileOfPage(page, flags));
}

// ---- Handlers --------------------------------------------------------------------------------

void TValOptionsForm::CheckBoxClick(TObject* Sender)
{
    // One handler serves the boxes from the table. It finds the sender by address, records its
    // bit, and then does what that particular box calls for.
    for (const Box& b : boxes_) {
        if (b.control != Sender) continue;
        // Changes this one bit and leaves its neighbours: with mask 0x100 a word of 0x8 becomes
        // 0x108 when checked and 0x8 again when cleared. It must stand before the loading test, so
        // that word and box agree during a load too.
        if (b.control->GetChecked())
            words_[b.word] |= b.bit;
        else
            words_[b.word] &= ~b.bit;
        if (loading_) return;
        const std::string& name = b.control->GetName();
        if (name == "UseVALFiles" || name == "NeverOpenVALFiles" || name == "AlwaysOpenViewer")
            UpdateViewerOptions();
        else if (name == "EnableSpellCheckingCheckBox")
            HideSpellOptions(1);
        else if (name == "AllowMultiLineQuotes" && b.control->GetChecked())
            messageBox("ZEVE Rezevazev: Allowing Multi-Line Quotes", MultiLineQuotesNotice,
                       MB_ICONINFORMATION);
        else if (name == "EnableProxy") {
            // Only makes the proxy fields usable or not. Their text stays in place, so turning the
            // proxy off and on again loses nothing typed.
            const bool on = b.control->GetChecked();
            for (TControl* c : std::initializer_list<TControl*>{
                     ProxyLabel, ProxyNameEdit, ProxyPortLabel, ProxyPortEdit, ProxyUsernameLabel,
                     ProxyUsernameEdit, ProxyPasswordLabel, ProxyPasswordEdit})
                if (c) c->SetEnabled(on);
        }
        return;
    }
}

void TValOptionsForm::OKBtnClick(TObject*) { ApplyOptions(0); }

// Flags 3 let the engine tell this from OK, which passes 0. The button's result is mrNone, so the
// dialog stays open and can be applied again.
void TValOptionsForm::SaveBtnClick(TObject*) { ApplyOptions(3); }

void TValOptionsForm::HelpBtnClick(TObject*) { ShowHelpPage(0); }

// Passes flag 1, which matters on the Tag Name Program page: it opens the configuration help,
// where the Help button opens the page's own file. On the Styles page both buttons lead to the
// same file.
void TValOptionsForm::BitBtn1Click(TObject*) { ShowHelpPage(1); }

void TValOptionsForm::ConvertToToolRadioGroupClick(TObject* Sender)
{
    // Records the kind at the click. ApplyOptions reads the buttons again, by the same
    // index-plus-one rule, so the two must be changed together.
    for (int i = 0; i < 3; ++i)
        if (ConvertToToolItems[i] == Sender) lineEndKind_ = i + 1;
}

namespace {

// Where a chooser opens for a field naming `named`: at that file, so that the person meets it in
// its folder (a name without a folder is in the working folder); at `otherwise` when the field
// is empty or its folder is gone.
std::string chooserStart(const std::string& named, const std::string& otherwise)
{
    if (named.empty()) return otherwise;
    const size_t slash = named.rfind('/');
    // "log.txt" gives the working folder, "/log.txt" gives the root, and "/a/b/log.txt" gives
    // "/a/b". The root needs its own case because cutting at position 0 would leave an empty path.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : named.substr(0, slash);
    struct stat st;
    // Tests the folder and not the file, so a file still to be created is a good start. What is
    // returned is the full name as typed, which lets the chooser point at the file itself.
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? named : otherwise;
}

}  // namespace

// Asks the host's chooser first and the library's own if the host has none or answers below zero.
// A chosen name goes both to the edit and to `value`; a cancelled choice changes neither.
void TValOptionsForm::browse(TEdit* edit, const char* filter, const char* title, std::string& value,
                             const std::string& emptyStart)
{
    const std::string start = chooserStart(edit->GetText(), emptyStart);
    std::string chosen;
    int got = -1;
    if (engine_ && engine_->chooseOpenFile) {
        // Starts filled with zeros, so it reads as an empty string if the callback reports success
        // without writing a name.
        std::vector<char> buffer(ChosenNameSize);
        got = engine_->chooseOpenFile(0, title, filter, start.c_str(), buffer.data(), ChosenNameSize);
        // Only 1 means a name was chosen. Zero and other positive answers leave `chosen` empty and
        // end as a cancel, without opening a second chooser.
        if (got == 1) chosen = buffer.data();
    }
    if (got < 0) chosen = qor::platform::uiService().chooseOpenFile(GetHandle(), title, filter, start);
    if (chosen.empty()) return;
    value = chosen;
    edit->SetText(chosen);
}

void TValOptionsForm::BrowseOutputFileSpeedBtnClick(TObject*)
{
    // The filter is a row of description and pattern pairs split by '|'. The user's data folder is
    // where the chooser opens when the field is empty or its folder is gone.
    browse(OutputFileEdit, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*",
           "Specify Output File and Click Open", outputFile_, qor::platform::userDataDir());
}

void TValOptionsForm::BrowseOutputViewerSpeedBtnClick(TObject*)
{
    browse(OutputViewerEdit, "Application (*.exe)|*.exe|All Files (*.*)|*.*",
           "Specify Output Viewer and Click Open", outputViewer_);
}

void TValOptionsForm::BrowseLogFileNameSpeedBtnClick(TObject*)
{
    // The engine's files, the log among them, are kept in the user's data folder by default.
    browse(LogFileNameEdit, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*", "Specify Log File and Click Open",
           logFile_, qor::platform::userDataDir());
}

void TValOptionsForm::BrowseDefaultHTMLConfigSpeedBtnClick(TObject*)
{
    browse(DefaultHTMLConfigEdit, "ZEVE Rezevazev Config Files (*.cfg)|*.cfg|All Files (*.*)|*.*",
           "Specify Default Configuration File", defaultConfig_);
}

void TValOptionsForm::ShowProgressBarNowClick(TObject*)
{
    // Acts at once, unlike the option boxes, whose changes wait for OK or Save Now. The loading
    // test keeps a change made while the form is being filled from showing or hiding the window.
    if (loading_ || !session_ || !engine_ || !engine_->showProgressNow) return;
    engine_->showProgressNow(session_, ShowProgressBarNow->GetChecked() ? 1 : 0);
}

void TValOptionsForm::MoreSpellingOptionsBitBtnClick(TObject*)
{
    if (engine_ && engine_->spellCheck) engine_->spellCheck(MoreSpellingOptionsCall);
}
QOR_IMPLEMENT_CLASS(TValOptionsForm, TForm, "validatoroptionsform") {}
