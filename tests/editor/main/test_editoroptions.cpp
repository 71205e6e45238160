// The editor options dialog: every check box edits its own bit of its own word, the dialog
// works on copies (Cancel leaves no trace, OK writes back what was shown), the right margin,
// the no-extension kind and the text fields as typed, the font and colour choices, and the
// help page of each page.
#include "editor/app/editoroptions.h"

#include "editor/app/prgclass.h"
#include "platform/classes/modalresult.h"
#include "platform/uiservice.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms_fit.h"
#include "platform/visual/screenshot.h"
#include "tests/form_texts.h"
#include "tests/test_files.h"
#include "tests/visual_app.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using F = TEditorOptionsForm;
using I = interfaceclass;
using P = prgconfigclass;

// One row ties a check box, by component name, to the word that holds its option and to the single
// bit in it. The masks are written out as numbers, so a box that starts editing another bit or
// another word fails the first test.
struct BoxCase {
    const char* name;
    F::Word word;
    int bit;
};
// clang-format off
const BoxCase boxCases[] = {
    {"OpenLastCheckBox", F::WordOptions, 0x400000},
    {"LoadScratchPadsCheckBox", F::WordOptions, 0x800000},
    {"NewVersionCheckBox", F::WordOptions, 0x8000000},
    {"NewInstanceQueryCheckBox", F::WordInterface2, 0x10000000},
    {"AutoSaveBeforeViewingCheckBox", F::WordOptions, 0x800},
    {"AutoValidateWhenOpenedCheckBox", F::WordInterface2, 0x2},
    {"AutoValidateOnReload", F::WordInterface2, 0x20000000},
    {"OfficeXPStyleMenusCheckBox", F::WordInterface3, 0x10},
    {"UseBoldItalicStylesCheckBox", F::WordOptions, 0x4000000},
    {"SmartTabCheckBox", F::WordInterface, 0x1000000},
    {"AutoIndentCheckBox", F::WordInterface, 0x800000},
    {"LimitEOLCheckBox", F::WordInterface, 0x2000000},
    {"BackUnindentsCheckBox", F::WordInterface, 0x4000000},
    {"DoubleClickLineCheckBox", F::WordInterface, 0x10000},
    {"UseTabCharacterCheckBox", F::WordInterface, 0x20000000},
    {"CursorOnTabsCheckBox", F::WordInterface, 0x20000},
    {"WrapAtMarginCheckBox", F::WordInterface, 0x200000},
    {"PersistentBlocksCheckBox", F::WordInterface2, 0x4},
    {"OverwriteBlocksCheckBox", F::WordInterface2, 0x20000},
    {"SelectOnlyTextCheckBox", F::WordInterface2, 0x1000000},
    {"InsertHTMLUppercase", F::WordOptions, 0x400},
    {"HighlightErrorLinesCheckBox", F::WordOptions, 0x1000000},
    {"HighlightWarningLinesCheckBox", F::WordOptions, 0x2000000},
    {"HighlightMessageLinesCheckBox", F::WordOptions, 0x100000},
    {"SortByTypeCheckBox", F::WordInterface2, 0x20},
    {"AutoJumpCheckBox", F::WordInterface2, 0x2000000},
    {"HTMLSyntaxHighlight", F::WordOptions, 0x8},
    {"CSyntaxHighlight", F::WordOptions, 0x20},
    {"PerlSyntaxHighlight", F::WordOptions, 0x200},
    {"JavaSyntaxHighlight", F::WordOptions, 0x10},
    {"DelphiSyntaxHighlight", F::WordOptions, 0x80},
    {"VBScriptSyntaxHighlight", F::WordOptions, 0x40},
    {"SQLSyntaxHighlight", F::WordOptions, 0x4},
    {"CSSSyntaxHighlight", F::WordOptions, 0x10000000},
};
// clang-format on
const int AlwaysClearBits = I::IncludeGroupedMessages | I::IncludeStyleMessages;

// Gives each test a fresh set of options in the global prg, a dialog over them that is not yet
// shown, and a UI service that records calls. Tests load the dialog with FormShow, act on its
// controls, and either call ApplyDialog directly or press OK; what reached the options is then
// read from prg.
struct EditorOptionsTest : VisualTest {
    // Message boxes and opened documents end up here as recorded calls, so tests count them and
    // read their captions. The record grows until clear(), which is why tests that count calls
    // clear it before each click.
    qor::platform::ScriptedUiService ui;
    // The service that was in force before SetUp, put back by TearDown so that nothing keeps
    // pointing at this fixture's ui.
    qor::platform::UiService* oldUi = nullptr;
    std::unique_ptr<TEditorOptionsForm> dialog;

    void SetUp() override
    {
        VisualTest::SetUp();
        // The recording service goes in before prg and the dialog are built, so it is already in
        // force while they are constructed.
        oldUi = qor::platform::setUiService(&ui);
        prg = new prgclass();
        dialog = std::make_unique<TEditorOptionsForm>(nullptr);
    }
    void TearDown() override
    {
        // The dialog goes first, while the options it was built over still exist; prg is then
        // deleted and set to null so that no dangling global is left for the next test.
        dialog.reset();
        delete prg;
        prg = nullptr;
        // The choosers are shared state outside the fixture, and some tests install lambdas that
        // capture their own locals by reference. Emptying them here keeps a later test from
        // calling into a finished one.
        EditorOptionsDialogs() = EditorOptionsChoosers{};
        qor::platform::setUiService(oldUi);
    }
    // Maps the dialog's word names to the options in force. Flags40 exists in both cfg and intf,
    // so WordOptions and WordInterface are different integers. It returns a reference, which lets
    // setAllWords write through it as well as tests read through it.
    int& live(F::Word w)
    {
        switch (w) {
            case F::WordOptions: return prg->cfg->Flags40;
            case F::WordInterface: return prg->intf->Flags40;
            case F::WordInterface2: return prg->intf->Flags2V45;
            case F::WordInterface3: return prg->intf->Flags3;
        }
        return prg->intf->Flags3;
    }
    // Writes the options in force, not the dialog's copies, so a FormShow has to follow before the
    // boxes reflect it. 0 clears all the bits of a word and -1 sets them all.
    void setAllWords(int value)
    {
        for (F::Word w : {F::WordOptions, F::WordInterface, F::WordInterface2, F::WordInterface3})
            live(w) = value;
    }
    TCheckBox* box(const char* name)
    {
        // ASSERT_NE cannot be used in a function that returns a value, so an unknown name is
        // recorded as a failure and null is still returned.
        TCheckBox* b = dialog->CheckBoxNamed(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // Every option the dialog can change, one per line, so that a difference reads as a diff.
    static std::string liveOptions()
    {
        std::ostringstream s;
        const P& c = *prg->cfg;
        // std::hex stays in force until std::dec, so the four flag words read as masks while the
        // margin, the kind and the colours after them read as decimal numbers.
        s << std::hex << "Flags40 " << prg->intf->Flags40 << "\nFlags2V45 " << prg->intf->Flags2V45
          << "\nFlags3 " << prg->intf->Flags3 << "\nOptions " << c.Flags40 << std::dec << "\nRightMargin "
          << c.RightMargin << "\nNoExtension " << c.NoExtensionFileType << "\nColors " << c.EditorFontColor
          << " " << c.EditorBackgroundColor << " " << c.EditorLineNumberColor << "\nFont "
          << c.EditorFont->GetName() << " " << c.EditorFont->GetSize() << " "
          << int(c.EditorFont->GetStyle());
        // The list holds pointers so that the stores are not copied into it. The brackets round
        // each text make blanks at its ends visible, which matters because fields are kept as
        // typed.
        for (const StrStore* t :
             {&c.TabStops, &c.Delimiters, &c.HTMLExtensions, &c.CExtensions, &c.DelphiExtensions,
              &c.PerlExtensions, &c.JAVAExtensions, &c.VBScriptExtensions, &c.TextExtensions,
              &c.SQLExtensions, &c.CSSExtensions, &c.DefaultFileExtension})
            s << "\n[" << t->getString() << "]";
        return s.str();
    }
    // The thirteen text fields, matching the right margin and the twelve stored texts that
    // liveOptions prints. A new text field belongs in both places, or the Cancel test will not
    // notice a change leaking through it.
    std::vector<TEdit*> edits()
    {
        F& d = *dialog;
        return {d.RightMarginEdit,        d.TabStopsEdit,         d.DelimitersEdit,     d.HTMLExtensionsEdit,
                d.CExtensionsEdit,        d.DelphiExtensionsEdit, d.PerlExtensionsEdit, d.JavaExtensionsEdit,
                d.VBScriptExtensionsEdit, d.TextExtensionsEdit,   d.SQLExtensionsEdit,  d.CSSExtensionsEdit,
                d.DefaultExtEdit};
    }
};

}  // namespace

TEST_F(EditorOptionsTest, EachCheckBoxShowsAndEditsOnlyItsOwnBit)
{
    // Each box is tried from both ends. For OpenLastCheckBox, 0x400000, ticking from all clear
    // must give 0x400000 in its word and 0 in the other three; clearing from all set must give
    // 0xFFBFFFFF.
    for (const BoxCase& c : boxCases) {
        TCheckBox* b = box(c.name);
        ASSERT_NE(b, nullptr);
        F::Word word;
        int bit = 0;
        // This only establishes that the dialog knows a bit for the box. The word and bit it hands
        // back are not compared; the checks below use the table's values against what the dialog
        // really changes.
        ASSERT_TRUE(dialog->BoxBit(b, word, bit));

        // All clear: the box shows clear; ticking it sets exactly its bit, and OK writes it.
        setAllWords(0);
        // Called directly, FormShow loads the dialog's copies from the options in force without
        // the window having to appear.
        dialog->FormShow(dialog.get());
        EXPECT_FALSE(b->GetChecked()) << c.name;
        b->SetChecked(true);
        EXPECT_EQ(dialog->WorkingWord(c.word), c.bit) << c.name;
        EXPECT_EQ(live(c.word), 0) << c.name << ": nothing reaches the options before OK";
        dialog->ApplyDialog();
        for (F::Word w : {F::WordOptions, F::WordInterface, F::WordInterface2, F::WordInterface3})
            EXPECT_EQ(live(w), w == c.word ? c.bit : 0) << c.name;

        // All set: the box shows set; clearing it clears exactly its bit.
        setAllWords(-1);
        dialog->FormShow(dialog.get());
        EXPECT_TRUE(b->GetChecked()) << c.name;
        b->SetChecked(false);
        dialog->ApplyDialog();
        // OK clears the grouped and style message bits whatever they were, and both live in
        // WordInterface2. A box of that word, such as SortByTypeCheckBox with 0x20, is therefore
        // expected to leave ~0x20 without those two bits as well; the other words lose just the
        // box's own bit.
        const int expected = ~c.bit & (c.word == F::WordInterface2 ? ~AlwaysClearBits : -1);
        EXPECT_EQ(live(c.word), expected) << c.name;
    }
}

// The buffer keeps only one of Smart Tab and Use Tab Character, and Use Tab Character wins: while
// it is ticked the dialog shows Smart Tab greyed out, and it comes back when it is cleared.
TEST_F(EditorOptionsTest, SmartTabIsShownOutOfForceWhileUseTabCharacterIsTicked)
{
    setAllWords(0);
    prg->intf->Flags40 = I::SmartTab | I::UseTabCharacter;
    dialog->FormShow(dialog.get());
    TCheckBox* smart = box("SmartTabCheckBox");
    TCheckBox* useTab = box("UseTabCharacterCheckBox");
    // The tick stays although the box is greyed out: the option is out of force, not cleared, so
    // its bit survives an OK.
    EXPECT_TRUE(smart->GetChecked());
    EXPECT_FALSE(smart->GetEnabled());
    useTab->SetChecked(false);
    EXPECT_TRUE(smart->GetEnabled());
    useTab->SetChecked(true);
    EXPECT_FALSE(smart->GetEnabled());
    // The box was left greyed out by the click above. Loading options without Use Tab Character
    // must enable it again, so the state has to be worked out at each FormShow and not just when
    // the other box is clicked.
    prg->intf->Flags40 = I::SmartTab;
    dialog->FormShow(dialog.get());
    EXPECT_TRUE(smart->GetEnabled());
}

// While both are ticked the dialog says in words which holds, and the note goes with Use Tab
// Character.
TEST_F(EditorOptionsTest, ANoteSaysSmartTabHasNoEffectWhileUseTabCharacterIsTicked)
{
    auto* note = dynamic_cast<TControl*>(dialog->FindComponent("SmartTabNotePanel"));
    ASSERT_NE(note, nullptr);
    setAllWords(0);
    prg->intf->Flags40 = I::SmartTab | I::UseTabCharacter;
    dialog->Show();
    dialog->FormShow(dialog.get());
    // The note belongs to this page, so the page is brought forward for the screenshot below.
    dialog->PageControl1->SetActivePage(dialog->Pages[F::PageEditor2]);
    EXPECT_TRUE(note->GetVisible());
    auto* label = dynamic_cast<TLabel*>(dialog->FindComponent("SmartTabNoteLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->GetCaption().find("Smart Tab has no effect while Use Tab Character is ticked"),
              std::string::npos);
    SaveScreenshot(dialog.get(), "EditorOptionsForm_SmartTabNote");
    box("UseTabCharacterCheckBox")->SetChecked(false);
    EXPECT_FALSE(note->GetVisible());
    // Clearing Use Tab Character takes the note away but leaves Smart Tab's own tick as it was.
    EXPECT_TRUE(box("SmartTabCheckBox")->GetChecked());
    dialog->Hide();
}

// Tab stops the editor would refuse are said to be so at OK, which keeps the dialog up with the
// field to mend and stores nothing; a stop beyond the farthest column is one of them.
TEST_F(EditorOptionsTest, TabStopsTheEditorWouldRefuseAreSaidAndNotStored)
{
    // The cases sit on both sides of each rule: 1000 is taken and 1001 is not, stops must rise
    // (8,4 is refused), an empty list is fine but an empty item between commas is not. The
    // twenty-digit number is too large even for a 64-bit integer, so it must be refused and not
    // wrap round to something small.
    const struct {
        const char* typed;
        bool taken;
    } cases[] = {
        {"9,17", true},
        {"4", true},
        {"", true},
        {" 2 , 4 ", true},
        {"1000", true},
        {"1001", false},
        {"9,1000000000", false},
        {"9,99999999999999999999", false},
        {"8,4", false},
        {"0", false},
        {"-3", false},
        {"abc", false},
        {"9,,17", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        // A known list is put in force before each case, so that a refusal can be told by its
        // still being there.
        prg->cfg->TabStops = "9,17";
        dialog->FormShow(dialog.get());
        dialog->TabStopsEdit->SetText(c.typed);
        // The dialog is not running modally here, so the modal result is the only sign of whether
        // OK would close it. It has to be reset, or the mrOk of an earlier case would pass for
        // this one's.
        dialog->SetModalResult(mrNone);
        ui.clear();
        dialog->OKBtn->Click();
        if (c.taken) {
            EXPECT_EQ(dialog->GetModalResult(), mrOk);
            EXPECT_EQ(ui.callCount(), 0u);
            // An accepted list is stored exactly as typed: " 2 , 4 " keeps its blanks and is not
            // rewritten as 2,4.
            EXPECT_STREQ(prg->cfg->TabStops.getString(), c.typed);
        } else {
            EXPECT_EQ(dialog->GetModalResult(), mrNone) << "the dialog stays up";
            ASSERT_EQ(ui.callCount(), 1u);
            EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Invalid Tab Stops");
            EXPECT_NE(ui.calls()[0].text.find("whole numbers from 1 to 1000"), std::string::npos);
            EXPECT_STREQ(prg->cfg->TabStops.getString(), "9,17");
            // The refusal also brings forward the page with the field, since OK can be pressed
            // from any page.
            EXPECT_EQ(dialog->PageControl1->GetActivePage(), dialog->Pages[F::PageEditor1]);
            // Applied without OK (as a test may), the list in force stays as well.
            dialog->ApplyDialog();
            EXPECT_STREQ(prg->cfg->TabStops.getString(), "9,17");
        }
    }
}

TEST_F(EditorOptionsTest, GroupedAndStyleMessageBoxesAreAlwaysClearAndStreamedSelectionIsKept)
{
    // Running from all clear and from all set separates a bit that is forced to a value from one
    // that is carried through.
    for (int start : {0, -1}) {
        setAllWords(start);
        dialog->FormShow(dialog.get());
        for (const char* name : {"IncludeGroupedMessagesCheckBox", "IncludeStyleMessagesCheckBox"}) {
            TCheckBox* b = box(name);
            EXPECT_FALSE(b->GetChecked()) << name;
            EXPECT_FALSE(b->GetEnabled()) << name;
            b->SetChecked(true);  // its click does nothing
        }
        // This box is hidden and disabled, so nobody can change its option in the dialog. Its bit
        // must come out of ApplyDialog as it went in, unlike the two message bits, which come out
        // clear even when they started set.
        TCheckBox* streamed = box("StreamedSelectionCheckBox");
        EXPECT_FALSE(streamed->GetVisible());
        EXPECT_FALSE(streamed->GetEnabled());
        dialog->ApplyDialog();
        EXPECT_EQ(prg->intf->Flags2V45 & AlwaysClearBits, 0);
        EXPECT_EQ(prg->intf->Flags40 & I::StreamedSelection, start & I::StreamedSelection);
    }
}

TEST_F(EditorOptionsTest, OkWithoutChangesWritesBackWhatWasShown)
{
    // Kind 5 is one the combo box lists, so it survives being shown and stored. A kind it does not
    // list would come back as -1 and spoil the comparison.
    prg->cfg->NoExtensionFileType = 5;
    prg->cfg->TabStops = " 4, 8 ";
    // The expected text is taken with the two message bits off and the bits are then switched on,
    // because clearing them is the one change OK makes by itself. The blanks in the tab stops must
    // survive as well.
    prg->intf->Flags2V45 &= ~AlwaysClearBits;
    const std::string expected = liveOptions();
    prg->intf->Flags2V45 |= AlwaysClearBits;
    dialog->FormShow(dialog.get());
    dialog->ApplyDialog();
    EXPECT_EQ(liveOptions(), expected);
}

TEST_F(EditorOptionsTest, CancelAfterEveryChangeAppliesNothing)
{
    // These two answer in place of the font and colour dialogs. They change the value passed in
    // and return true for accepted, so each of the four buttons below makes a real change.
    EditorOptionsDialogs().font = [](TFont& f) {
        f.SetName("DejaVu Sans Mono");
        f.SetSize(20);
        return true;
    };
    EditorOptionsDialogs().color = [](int& c) {
        c = 0x123456;
        return true;
    };
    const std::string before = liveOptions();
    bool stepRan = false;
    // ShowModal does not return until the dialog is closed, so the steps are queued first and run
    // from its event loop. stepRan shows afterwards that they did run, since an early close would
    // also leave the options unchanged.
    QTimer::singleShot(0, [&] {
        stepRan = true;
        // Flipping each box, rather than ticking it, guarantees a change whatever the default
        // options are.
        for (const BoxCase& c : boxCases) box(c.name)->SetChecked(!box(c.name)->GetChecked());
        for (TEdit* e : edits()) e->SetText("42");
        dialog->NoExtensionFileTypeComboBox->SetItemIndex(7);
        for (TButton* b : {dialog->ChangeFontBtn, dialog->ChangeColorBtn, dialog->BackgroundColorBtn,
                           dialog->LineNumberColorBtn})
            b->Click();
        // Proves that the chosen font reached the dialog's copy; without this, unchanged options
        // after Cancel could simply mean that the button did nothing.
        EXPECT_EQ(dialog->WorkingConfig().EditorFont->GetSize(), 20);
        dialog->CancelBtn->Click();
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    ASSERT_TRUE(stepRan);
    EXPECT_EQ(liveOptions(), before);

    // The next showing starts again from the live options.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(box("OpenLastCheckBox")->GetChecked(), (prg->cfg->Flags40 & P::OpenLast) != 0);
        // The field held 42 when the dialog was cancelled. Seeing the default margin of 80 shows
        // that the copies were loaded afresh.
        EXPECT_EQ(dialog->RightMarginEdit->GetText(), "80");
        EXPECT_EQ(dialog->PageControl1->GetActivePageIndex(), F::PageGeneral1);
        dialog->OKBtn->Click();
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    // OK with nothing changed has to be neutral. As OK clears the AlwaysClearBits, this equality
    // also relies on the default options having them off.
    EXPECT_EQ(liveOptions(), before);
}

// A margin the editor would refuse gets the tab stops' rule: a box, the dialog stays up on the
// field, and the old margin stays.
TEST_F(EditorOptionsTest, RightMarginTakesOnlyNumbersFromTwoToTheFarthestMargin)
{
    struct Case {
        const char* typed;
        int stored;
    };
    // The stored value of 80 marks a refused entry, because 80 is the margin in force before each
    // case. That works as long as no accepted case types 80 itself. Blanks round the number and a
    // plus sign are allowed, trailing letters are not; 99999999999 does not fit a 32-bit integer,
    // while 2147483647 does but lies beyond the limit of 32767.
    const Case cases[] = {{"abc", 80},   {"0", 80},           {"1", 80},        {"", 80},
                          {"-5", 80},    {"12x", 80},         {"2", 2},         {" 120 ", 120},
                          {"+90", 90},   {"99999999999", 80}, {"32767", 32767}, {"32768", 80},
                          {"40000", 80}, {"2147483647", 80}};
    dialog->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        prg->cfg->RightMargin = 80;
        dialog->FormShow(dialog.get());
        // The keyboard is put on OK first, so that finding it on the margin field later can only
        // come from the refusal.
        dialog->OKBtn->SetFocus();
        EXPECT_EQ(dialog->RightMarginEdit->GetText(), "80");
        dialog->RightMarginEdit->SetText(c.typed);
        dialog->SetModalResult(mrNone);
        ui.clear();
        dialog->OKBtn->Click();
        EXPECT_EQ(prg->cfg->RightMargin, c.stored);
        const bool taken = c.stored != 80;
        EXPECT_EQ(dialog->GetModalResult(), taken ? mrOk : mrNone);
        if (taken) {
            EXPECT_EQ(ui.callCount(), 0u);
            continue;
        }
        ASSERT_EQ(ui.callCount(), 1u);
        EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Invalid Right Margin");
        EXPECT_NE(ui.calls()[0].text.find("whole number from 2 to 32767"), std::string::npos);
        EXPECT_EQ(dialog->PageControl1->GetActivePage(), dialog->Pages[F::PageEditor1]);
        // The field to mend has the keyboard, its text selected to be typed over.
        EXPECT_EQ(dialog->GetActiveControl(), dialog->RightMarginEdit);
        // The selection covers the whole text as typed; for the empty entry the expected length is
        // 0.
        EXPECT_EQ(dialog->RightMarginEdit->GetSelLength(), int(std::string(c.typed).size()));
        // Applied without OK (as a test may), the margin in force stays as well.
        dialog->ApplyDialog();
        EXPECT_EQ(prg->cfg->RightMargin, 80);
    }
}

TEST_F(EditorOptionsTest, NoExtensionKindIsShownAndStoredByItsPosition)
{
    struct Case {
        int stored;
        int shown;
        int after;
    };
    // An unknown kind (10) and -1 show "Unrecognized", which stores -1.
    const Case cases[] = {{-1, 0, -1}, {2, 1, 2}, {11, 2, 11}, {3, 3, 3},
                          {1, 4, 1},   {8, 9, 8}, {10, 0, -1}, {7, 0, -1}};
    TComboBox* combo = dialog->NoExtensionFileTypeComboBox;
    // The kinds below are matched to the items by position, so inserting or reordering items
    // changes what gets stored. The count and the first and last texts are checked to catch that.
    ASSERT_EQ(combo->Items()->GetCount(), 10);
    EXPECT_EQ(combo->Items()->Get(0), "Unrecognized");
    EXPECT_EQ(combo->Items()->Get(9), "Text");
    for (const Case& c : cases) {
        // A kind that is not in the list is lost on OK even if nobody touches the box: 7 is shown
        // at position 0 and comes back as -1.
        prg->cfg->NoExtensionFileType = c.stored;
        dialog->FormShow(dialog.get());
        EXPECT_EQ(combo->GetItemIndex(), c.shown) << c.stored;
        dialog->ApplyDialog();
        EXPECT_EQ(prg->cfg->NoExtensionFileType, c.after) << c.stored;
    }
    // The kind expected for each position in the list. The numbers follow no order, so the
    // position cannot be stored directly: position 2 stands for 11 and position 9 for 8.
    const int kinds[] = {-1, 2, 11, 3, 1, 5, 4, 6, 9, 8};
    for (int i = 0; i < 10; ++i) {
        dialog->FormShow(dialog.get());
        combo->SetItemIndex(i);
        dialog->ApplyDialog();
        EXPECT_EQ(prg->cfg->NoExtensionFileType, kinds[i]) << combo->Items()->Get(i);
    }
    dialog->FormShow(dialog.get());
    // No selection at all is stored like "Unrecognized", as -1, and must not be used as an index
    // into the kinds.
    combo->SetItemIndex(-1);
    dialog->ApplyDialog();
    EXPECT_EQ(prg->cfg->NoExtensionFileType, -1);
}

TEST_F(EditorOptionsTest, TextFieldsAreStoredAsTyped)
{
    dialog->FormShow(dialog.get());
    EXPECT_EQ(dialog->HTMLExtensionsEdit->GetText(), prg->cfg->HTMLExtensions.getString());
    dialog->HTMLExtensionsEdit->SetText("");
    // Blanks and capitals come through untouched, so whoever reads these lists has to deal with
    // both.
    dialog->CSSExtensionsEdit->SetText(" css , Less ");
    // This has to be a list the tab stop check accepts; ApplyDialog would otherwise keep the old
    // one.
    dialog->TabStopsEdit->SetText("2,4");
    dialog->DelimitersEdit->SetText("{}");
    dialog->DefaultExtEdit->SetText("HTM");
    dialog->ApplyDialog();
    EXPECT_STREQ(prg->cfg->HTMLExtensions.getString(), "");
    EXPECT_STREQ(prg->cfg->CSSExtensions.getString(), " css , Less ");
    EXPECT_STREQ(prg->cfg->TabStops.getString(), "2,4");
    EXPECT_STREQ(prg->cfg->Delimiters.getString(), "{}");
    EXPECT_STREQ(prg->cfg->DefaultFileExtension.getString(), "HTM");
}

TEST_F(EditorOptionsTest, FontTakesFaceAndSizeWithoutStyleAndColoursFollowTheSample)
{
    std::string presetFace;
    // The lambda first notes the face it was given, which shows what the chooser opens with, and
    // then answers with a bold italic font to see that the style is dropped.
    EditorOptionsDialogs().font = [&](TFont& f) {
        presetFace = f.GetName();
        f.SetName("Courier New");
        f.SetSize(12);
        f.SetStyle(TFontStyles(fsBold | fsItalic));
        return true;
    };
    dialog->FormShow(dialog.get());
    EXPECT_EQ(dialog->FontNameLabel->GetText(), "Font name: " + prg->cfg->EditorFont->GetName());
    dialog->ChangeFontBtn->Click();
    // Nothing has been applied yet, so prg still holds the old font, and that is the face the
    // chooser must have been offered.
    EXPECT_EQ(presetFace, prg->cfg->EditorFont->GetName());
    EXPECT_EQ(dialog->FontNameLabel->GetText(), "Font name: Courier New");
    EXPECT_EQ(dialog->FontSizeLabel->GetText(), "Font size: 12pt");
    EXPECT_EQ(dialog->FontExampleLabel->GetFont()->GetName(), "Courier New");

    int preset = -1;
    // Colours keep red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue. Each button
    // gets a different answer, so a colour stored in the wrong field would show at the end.
    int answer = 0x0000FF;
    bool accept = true;
    EditorOptionsDialogs().color = [&](int& c) {
        preset = c;
        if (accept) c = answer;
        return accept;
    };
    dialog->ChangeColorBtn->Click();
    EXPECT_EQ(preset, prg->cfg->EditorFontColor);
    EXPECT_EQ(dialog->FontExampleLabel->GetFont()->GetColor(), 0x0000FF);
    answer = 0x00FF00;
    dialog->BackgroundColorBtn->Click();
    // The background is painted by the panel behind the sample, so its colour is read from the
    // label's parent and not from the label.
    EXPECT_EQ(dialog->FontExampleLabel->GetParent()->GetColor(), 0x00FF00);
    answer = 0xFF0000;
    // No sample is checked for the line number colour; its value is confirmed after ApplyDialog.
    dialog->LineNumberColorBtn->Click();
    accept = false;  // cancelled choosers change nothing
    dialog->ChangeColorBtn->Click();
    dialog->BackgroundColorBtn->Click();
    // This chooser changes the font and still returns false. The dialog must therefore drop what
    // it handed out, not merely skip the redraw, or "Nothing" would turn up as the stored face.
    EditorOptionsDialogs().font = [](TFont& f) {
        f.SetName("Nothing");
        return false;
    };
    dialog->ChangeFontBtn->Click();

    dialog->ApplyDialog();
    EXPECT_EQ(prg->cfg->EditorFont->GetName(), "Courier New");
    EXPECT_EQ(prg->cfg->EditorFont->GetSize(), 12);
    // The bold and italic of the accepted choice are gone; just the face and size are taken over.
    EXPECT_EQ(int(prg->cfg->EditorFont->GetStyle()), 0);
    EXPECT_EQ(prg->cfg->EditorFontColor, 0x0000FF);
    EXPECT_EQ(prg->cfg->EditorBackgroundColor, 0x00FF00);
    EXPECT_EQ(prg->cfg->EditorLineNumberColor, 0xFF0000);
}

TEST_F(EditorOptionsTest, HelpOpensThePageOfTheActivePageAsAFileAddress)
{
    const std::string folder = newTempFolder("editoroptions");
    ASSERT_FALSE(folder.empty());
    // The blank in the folder name is deliberate input: it must appear as %20 in the address. The
    // expected address encodes nothing else, so the temporary folder's own path must need no
    // escaping.
    const std::string docs = folder + "/Help Pages";
    std::filesystem::create_directories(docs);
    prg->vol->DocumentationFolder = docs.c_str();
    // One help page per dialog page, in page order; the two editor pages share one.
    const char* const pages[F::PageCount] = {"editorgeneraltab.html", "editoreditortab.html",
                                             "editoreditortab.html", "editorhtmltab.html",
                                             "editorfiletypestab.html"};
    // The files have to exist, since the dialog reports a missing page instead of opening it. Each
    // stream is a temporary that is closed at the end of its statement, so the file is complete
    // before Help is pressed.
    for (const char* page : pages) std::ofstream(docs + "/" + page) << "<p>help</p>\n";
    dialog->FormShow(dialog.get());
    for (int i = 0; i < F::PageCount; ++i) {
        ui.clear();
        dialog->PageControl1->SetActivePageIndex(i);
        dialog->HelpBtn->Click();
        ASSERT_EQ(ui.callCount(), 1u) << i;
        EXPECT_EQ(ui.calls()[0].kind, "openDocument");
        EXPECT_EQ(ui.calls()[0].caption, "file://" + folder + "/Help%20Pages/" + pages[i]);
    }
    // A page that is not there is said, not handed on.
    std::filesystem::remove(docs + "/editorhtmltab.html");
    ui.clear();
    dialog->PageControl1->SetActivePageIndex(F::PageHTMLResults);
    dialog->HelpBtn->Click();
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].kind, "messageBox");
    EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Could Not Open Document");
    std::filesystem::remove_all(folder);
}

TEST_F(EditorOptionsTest, EveryPageShowsItsTextsWhole)
{
    prg->cfg->EditorBackgroundColor = 0x00FFFF;  // yellow
    dialog->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->Widget()));
    const char* const shots[F::PageCount] = {"General1", "Editor1", "Editor2", "HTMLResults", "FileTypes"};
    for (int i = 0; i < F::PageCount; ++i) {
        dialog->PageControl1->SetActivePageIndex(i);
        // Lets the newly shown page be laid out and painted before its picture is taken.
        QApplication::processEvents();
        SaveScreenshot(dialog.get(), std::string("TEditorOptionsForm_") + shots[i]);
    }
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // texts that are cut. It comes after the loop, when each page has been shown once.
    EXPECT_EQ(CutTexts(dialog.get()), std::vector<std::string>{});
    // The sample stands on the background colour.
    dialog->PageControl1->SetActivePageIndex(F::PageEditor1);
    QWidget* sample = dialog->FontExampleLabel->GetParent()->Widget();
    const QImage shown = ShownOnScreen(sample);
    // A null image means there is no screen content to read, and the colour check is then skipped.
    if (!shown.isNull()) {
        const QRgb p = shown.pixel(6, 6);
        // Qt packs a pixel as 0xAARRGGBB while the options keep red lowest, so the channels are
        // repacked: the yellow pixel 0xFFFFFF00 becomes 0x00FFFF.
        EXPECT_EQ(RGB(qRed(p), qGreen(p), qBlue(p)), 0x00FFFF);
    }
    dialog->Hide();
}

// A large editor font is shown scaled down to fit the sample's panel, its whole line in view; the
// dialog keeps its width after such a sample, after Cancel and in the next start's dialog.
TEST_F(EditorOptionsTest, TheSampleFitsALargeFontAndTheDialogKeepsItsWidth)
{
    // Shows the dialog just long enough to read its width, then hides it without applying
    // anything.
    auto shownWidth = [](TEditorOptionsForm& D) {
        D.Show();
        const int width = D.GetWidth();
        D.Hide();
        return width;
    };
    // The width with the default font, taken before any large sample has been shown, is the
    // measure for all later showings.
    const int designed = shownWidth(*dialog);
    const int defaultSize = prg->cfg->EditorFont->GetSize();
    for (const int size : {10, 72, 400}) {
        SCOPED_TRACE(size);
        // The size is captured by value because the lambda is kept in shared state beyond this
        // statement.
        EditorOptionsDialogs().font = [size](TFont& f) {
            f.SetSize(size);
            return true;
        };
        dialog->Show();
        dialog->PageControl1->SetActivePageIndex(F::PageEditor1);
        dialog->ChangeFontBtn->Click();
        // A size beyond the dialog's list is brought within it, as a stored one is read.
        const int taken = std::min(size, prgconfigclass::EditorFontSizeMax);
        EXPECT_EQ(dialog->FontSizeLabel->GetText(), "Font size: " + std::to_string(taken) + "pt");
        TLabel* sample = dialog->FontExampleLabel;
        // This is the font the sample is really drawn with, possibly scaled down, while the size
        // label above still names the chosen size.
        const QFont shown = sample->GetFont()->GetQFont();
        const TRect inside = sample->GetParent()->GetClientRect();
        EXPECT_TRUE(sample->BoundsRect().Left >= inside.Left && sample->BoundsRect().Top >= inside.Top &&
                    sample->BoundsRect().Right <= inside.Right && sample->BoundsRect().Bottom <= inside.Bottom);
        // Width and height are both measured with the drawn font: a sample could lie inside its
        // panel and still have its line clipped.
        EXPECT_LE(FittingTextWidth(shown, sample->GetText()), sample->GetWidth());
        EXPECT_LE(QFontMetrics(shown).height(), sample->GetHeight());
        if (size == 10) {
            EXPECT_EQ(sample->GetFont()->GetSize(), 10) << "a font that fits is shown as it is";
        }
        QApplication::processEvents();
        SaveScreenshot(dialog.get(), "TEditorOptionsForm_sample_" + std::to_string(size) + "pt");
        EXPECT_EQ(dialog->GetWidth(), designed);
        dialog->Hide();  // as Cancel leaves it
        EXPECT_EQ(prg->cfg->EditorFont->GetSize(), defaultSize);
        EXPECT_EQ(shownWidth(*dialog), designed) << "shown again after Cancel";
        // Kept, the size is the next start's: its dialog shows the sample at its second showing.
        prg->cfg->EditorFont->SetSize(size);
        TEditorOptionsForm next(nullptr);
        // The first showing is not measured; the second is, because a width changed by the first
        // would show only then.
        shownWidth(next);
        EXPECT_EQ(shownWidth(next), designed) << "after a restart";
        // The next size must start from the default font again, since the check after Cancel
        // compares with it.
        prg->cfg->EditorFont->SetSize(defaultSize);
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages wherever the keyboard is, on the buttons under the
// pages too, and the keyboard goes to the first control of the page shown.
TEST_F(EditorOptionsTest, CtrlTabTurnsThePagesFromEveryControl)
{
    // Null when there is no X server to drive. With one, keys are sent through it to the window;
    // without one, QTest delivers them straight to the widget.
    XServer* x = XServer::Get();
    dialog->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->Widget()));
    if (x) {
        ASSERT_TRUE(x->Focus(dialog->Widget()));
    }
    auto key = [&](bool Back) {
        if (x) {
            x->Key(Back ? "ctrl+shift+Tab" : "ctrl+Tab");
            return;
        }
        // No widget may have the focus yet, in which case the dialog's own window takes the key.
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : dialog->Widget();
        // Qt reports Tab with Shift as Key_Backtab, so the backward case needs that key together
        // with both modifiers.
        if (Back)
            QTest::keyClick(to, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        else
            QTest::keyClick(to, Qt::Key_Tab, Qt::ControlModifier);
    };
    TWinControl* onPages = box("AutoIndentCheckBox");
    for (TWinControl* from : {static_cast<TWinControl*>(dialog->OKBtn), static_cast<TWinControl*>(dialog->CancelBtn),
                              static_cast<TWinControl*>(dialog->HelpBtn), onPages}) {
        SCOPED_TRACE(from->GetName());
        for (const bool back : {false, true}) {
            // Starts from a page with neighbours on both sides: back must give Editor1 and forward
            // HTMLResults. It has to be active before SetFocus, because the check box among the
            // starting controls cannot take the keyboard on a hidden page.
            dialog->PageControl1->SetActivePageIndex(F::PageEditor2);
            from->SetFocus();
            // Focus may arrive some time after it is asked for, so the key is held back until the
            // intended control really has it, for at most five seconds.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == from->Widget(); }, 5000));
            key(back);
            const int shown = back ? F::PageEditor1 : F::PageHTMLResults;
            EXPECT_EQ(dialog->PageControl1->GetActivePageIndex(), shown);
            EXPECT_TRUE(dialog->Pages[shown]->ContainsControl(dialog->GetActiveControl()));
        }
    }
    SaveScreenshot(dialog.get(), "TEditorOptionsForm_ctrl_tab_from_a_button");
    dialog->Hide();
}

// The panels that carry a group's labels and edits stand inside the group's frame: a panel over
// the frame's top line wipes it out, and the group reads as a caption over loose controls.
TEST_F(EditorOptionsTest, LabelPanelsLeaveTheirGroupsFramesWhole)
{
    dialog->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->Widget()));
    for (const char* name : {"TextEditGroupBox", "FontGroupBox", "ExtensionsGroupBox", "OtherOptionsGroupBox"}) {
        SCOPED_TRACE(name);
        auto* group = dynamic_cast<TWinControl*>(dialog->FindComponent(name));
        // The panel is found by the group's name with "Panel" added, so renaming one without the
        // other fails the assertion below.
        auto* panel = dynamic_cast<TWinControl*>(dialog->FindComponent(std::string(name) + "Panel"));
        ASSERT_TRUE(group && panel);
        // contentsRect leaves out the frame and is in the group's own coordinates, while geometry
        // is relative to the panel's parent. The two can be compared because the panel stands
        // directly in the group.
        const QRect inside = group->Widget()->contentsRect();
        const QRect covered = panel->Widget()->geometry();
        EXPECT_GE(covered.top(), inside.top());
        EXPECT_GE(covered.left(), inside.left());
        EXPECT_LE(covered.right(), inside.right());
        EXPECT_LE(covered.bottom(), inside.bottom());
    }
    dialog->Hide();
}

// The dialog as a person drives it from the keyboard: a field reached by its label's letter or
// by Tab has its value selected, so what is typed replaces it; Ctrl+Tab, Ctrl+PageDown and
// back turn the pages; Enter is OK, which stores what was typed.
TEST_F(EditorOptionsTest, FromTheKeyboardFieldsTakeWhatIsTypedAndPagesTurn)
{
    const int GiveUpMs = 10000;
    prg->cfg->RightMargin = 80;
    prg->cfg->TabStops = "3,6,9,12";
    prg->cfg->Delimiters = "<>";
    // One stroke that should move the keyboard to a field, followed by the text typed over that
    // field's value.
    struct Step {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* typed;
    };
    // The last step goes back from Delimiters to the tab stops, so "2,4" must replace the
    // "4,8,12,16" typed two steps earlier. Had the old value not been selected, the new text would
    // have been added to it.
    const Step steps[] = {
        {"Alt+R", Qt::Key_R, Qt::AltModifier, "100"},
        {"Alt+T", Qt::Key_T, Qt::AltModifier, "4,8,12,16"},
        {"Alt+D", Qt::Key_D, Qt::AltModifier, "{"},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "2,4"},
    };
    std::vector<std::string> reached;
    std::vector<int> pages;
    bool done = false, focusAsked = false;
    QElapsedTimer running;
    running.start();
    QTimer poll;
    poll.setInterval(10);
    // Runs inside ShowModal and returns early on each tick until the dialog is active and one of
    // its own widgets has the focus; the whole sequence then runs in a single tick.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done) return;
        // A dialog that never gets the keyboard is closed, so that the test fails instead of waiting.
        if (running.elapsed() > GiveUpMs) dialog->SetModalResult(mrCancel);
        XServer* x = XServer::Get();
        if (x && !focusAsked && dialog->Widget()->isVisible()) {
            // The focus is asked for once, as soon as the window is visible; later ticks just wait
            // for it to arrive.
            focusAsked = true;
            x->Focus(dialog->Widget());
        }
        QWidget* focus = QApplication::focusWidget();
        if (!dialog->Active() || !focus || focus->window() != dialog->Widget()) return;
        // Set before the first key, because handling keys or taking a screenshot may let the timer
        // fire again, and the sequence must not start twice.
        done = true;
        // The page that holds the text fields.
        TPageControl* pc = dialog->PageControl1;
        for (int i = 0; i < pc->PageCount(); ++i)
            if (pc->Pages(i)->ContainsControl(dialog->RightMarginEdit)) pc->SetActivePageIndex(i);
        // The steps begin on a button outside the pages, so the first letter has to bring the
        // keyboard into a field.
        dialog->OKBtn->SetFocus();
        for (const Step& s : steps) {
            // The focus widget is looked up anew for each key and each text, since the stroke
            // itself moves the focus.
            QTest::keyClick(QApplication::focusWidget(), s.key, s.modifiers);
            reached.push_back(QApplication::focusWidget()->objectName().toStdString());
            QTest::keyClicks(QApplication::focusWidget(), s.typed);
        }
        SaveScreenshot(dialog.get(), "TEditorOptionsForm_fields_typed_over");
        // The pages turn from the keyboard, and the focus goes along with a mark on it.
        const int first = dialog->PageControl1->GetActivePageIndex();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        pages.push_back(dialog->PageControl1->GetActivePageIndex() - first);
        SaveScreenshot(dialog.get(), "TEditorOptionsForm_after_ctrl_tab");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
        pages.push_back(dialog->PageControl1->GetActivePageIndex() - first);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        pages.push_back(dialog->PageControl1->GetActivePageIndex() - first);
        // Enter has to act as OK from wherever the page keys left the keyboard; it is also what
        // ends ShowModal with mrOk.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    poll.start();
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    ASSERT_TRUE(done);
    EXPECT_EQ(reached, (std::vector<std::string>{"RightMarginEdit", "TabStopsEdit", "DelimitersEdit",
                                                 "TabStopsEdit"}));
    EXPECT_EQ(prg->cfg->RightMargin, 100);
    EXPECT_STREQ(prg->cfg->TabStops.getString(), "2,4");
    EXPECT_STREQ(prg->cfg->Delimiters.getString(), "{");
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 0}));
}

// Each showing starts on "General 1" with the keyboard on its first box, wherever the last one
// left it (on a page then hidden, or on OK), so that Ctrl+Tab turns the pages at once.
TEST_F(EditorOptionsTest, EachShowingPutsTheKeyboardOnTheFirstPage)
{
    // Runs Step once the dialog is up; the keys go where the window's keyboard focus is.
    auto showAndRun = [&](const std::function<void(QWidget* Focus)>& Step) {
        // The flag and the timer belong to one showing. Both are gone when the lambda returns, so
        // a tick left from the first showing cannot run its step in the second.
        bool done = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done || !dialog->Widget()->isVisible()) return;
            // Set before Step runs, so that a tick arriving while a screenshot is taken does not
            // run it again.
            done = true;
            // The window's own focusWidget names the control that holds its focus even when the
            // window is not the active one, so this test does not have to wait for activation.
            Step(dialog->Widget()->focusWidget());
        });
        poll.start();
        const int r = dialog->ShowModal();
        EXPECT_TRUE(done);
        return r;
    };
    auto key = [](QWidget* To, Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
        QTest::keyClick(To, Key, Modifiers);
    };
    TCheckBox* first = box("OpenLastCheckBox");
    TCheckBox* later = box("DoubleClickLineCheckBox");
    // Two places to leave the keyboard: a box on a page that will be hidden at the next showing,
    // and a button that stays visible on all pages. The second would keep the focus unless the
    // dialog moves it.
    for (TWinControl* leftOn : {static_cast<TWinControl*>(later), static_cast<TWinControl*>(dialog->OKBtn)}) {
        SCOPED_TRACE(leftOn->GetName());
        EXPECT_EQ(showAndRun([&](QWidget*) {
                      dialog->PageControl1->SetActivePage(dialog->Pages[F::PageEditor2]);
                      leftOn->SetFocus();
                      dialog->SetModalResult(mrCancel);
                  }),
                  mrCancel);
        std::string focused;
        int turnedTo = -1;
        // The second showing notes where the keyboard is before sending anything, then presses
        // Ctrl+Tab from there.
        EXPECT_EQ(showAndRun([&](QWidget* Focus) {
                      focused = Focus ? Focus->objectName().toStdString() : "none";
                      key(Focus ? Focus : dialog->Widget(), Qt::Key_Tab, Qt::ControlModifier);
                      turnedTo = dialog->PageControl1->GetActivePageIndex();
                      SaveScreenshot(dialog.get(), "TEditorOptionsForm_reshown_ctrl_tab");
                      dialog->SetModalResult(mrCancel);
                  }),
                  mrCancel);
        EXPECT_EQ(focused, first->GetName());
        // One page on from General1. Had the dialog reopened on Editor2, where it was left, the
        // key would have led to a later page.
        EXPECT_EQ(turnedTo, int(F::PageEditor1));
    }
}
