// Markup insertion: start and end texts around the caret or a stream selection as one undo
// step, the key characters, the upper-case option and the XHTML forms, the read-only notice,
// the colour command and the Tags menu built from its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/main/mainform.h"
#include "editor/main/tagcmds.h"
#include "editor/main/tagcmds_table.h"
#include "platform/uiservice.h"
#include "platform/visual/keys.h"
#include "tests/editor/main/bare_form_test.h"
#include "tests/toolbars/menu_picture.h"
#include "tests/visual_app.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarItem_view.h"

#include <QPainter>
#include <QTimer>

namespace {

// Drives the tag commands through the real main form and reads the result back from the editor
// view's text. The insertion goes to whichever editor view has the focus, so each test starts with
// the focus in ZOVedu, and a test that wants another target moves it. The upper-case flag and the
// colour chooser are set outside the buffer, so tests set them explicitly before the command that
// depends on them.
struct TagsTest : BareMainFormTest {
    void SetUp() override
    {
        // The base set-up comes first because ShowForm and focus work on its form.
        BareMainFormTest::SetUp();
        ShowForm();
        focus(form->ZOVedu);
    }
    void TearDown() override
    {
        // The colour test installs a lambda that holds references to its local variables. Emptying
        // the hook here keeps a later test from calling into a stack frame that is gone.
        TagColorChooser() = nullptr;
        BareMainFormTest::TearDown();
    }
    void focus(TZOVedu* view) { form->SetActiveControl(view); }
    TCustomMemoSource* source() { return form->ZOVedu->GetSource(); }
    // The text goes through lines(), so expectations can write a line end as a plain \n.
    std::string text() { return lines(form->ZOVedu->GetText()); }
    // Changes one bit of Flags40 and leaves the others. The setting lasts from one case to the
    // next, so table tests call this for every row, with false as well as true.
    void setUpper(bool on)
    {
        if (on)
            prg->cfg->Flags40 |= prgconfigclass::InsertHTMLUppercase;
        else
            prg->cfg->Flags40 &= ~prgconfigclass::InsertHTMLUppercase;
    }
    // The document of the current view holds Text.
    void document(const std::string& Text)
    {
        fileinfoclass* doc = form->GetCurrentDocument();
        ASSERT_NE(doc, nullptr);
        // The text is set through the view, while the XHTML decision looks at the current
        // document. This check ties the two together: both must be the same buffer.
        ASSERT_EQ(static_cast<TCustomMemoSource*>(doc->source), form->ZOVedu->GetSource());
        form->ZOVedu->SetText(Text);
    }
};

// None makes no selection, Stream becomes stStreamSel, which runs on over line ends, and Column
// becomes stBlockSel, a rectangle.
enum Selection { None, Stream, Column };

// Rows are filled by position, so a new field or a changed order means going through every row.
struct PairCase {
    const char* what;
    const char* initial;
    Selection selection;
    // Columns and lines count from 0 and the end column is exclusive: 2 to 6 in "a word b" covers
    // "word". Without a selection both ends are the same point.
    int fromChar, fromLine, toChar, toLine;  // the selection; the caret stands at its end
    bool overwriteBlocks;
    bool upper;
    const char* start;
    const char* end;
    // In these rows 1 adds a line end after a single text, but not when there is an end text, and
    // 2 keeps the text's own case under the upper-case option.
    int flags;
    const char* expected;
    // A negative caretChar skips the caret check; the rows that wrap a selection use it and check
    // the selected text instead.
    int caretChar, caretLine;
    const char* selected;  // the selection afterwards ("" none, null not looked at)
};

TEST_F(TagsTest, InsertTagPairCasesAreOneUndoStepEach)
{
    // clang-format off
    const PairCase cases[] = {
        {"no selection: the caret between the tags", "ab", None, 1, 0, 1, 0, false, false,
         "<b>", "</b>", 0, "a<b></b>b", 4, 0, ""},
        {"stream selection wrapped and selected again", "a word b", Stream, 2, 0, 6, 0, false, false,
         "<b>", "</b>", 0, "a <b>word</b> b", -1, 0, "word"},
        {"selection over two lines", "one\ntwo", Stream, 1, 0, 2, 1, false, false,
         "<i>", "</i>", 0, "o<i>ne\ntw</i>o", -1, 0, "ne\ntw"},
        {"column selection left where it is", "abc\ndef", Column, 1, 0, 2, 1, false, false,
         "<b>", "</b>", 0, "abc\nde<b></b>f", 5, 1, nullptr},
        {"single text replaces a selection with overwrite blocks", "a word b", Stream, 2, 0, 6, 0, true, false,
         "&nbsp;", "", 2, "a &nbsp; b", 8, 0, ""},
        {"single text at the caret without overwrite blocks", "a word b", Stream, 2, 0, 6, 0, false, false,
         "&nbsp;", "", 2, "a word&nbsp; b", 12, 0, "word"},
        {"upper case option", "", None, 0, 0, 0, 0, false, true,
         "<b>", "</b>", 0, "<B></B>", 3, 0, ""},
        {"upper case: the caret between the quotes of the form", "", None, 0, 0, 0, 0, false, true,
         "<form action=\"", "\"></form>", 0, "<FORM ACTION=\"\"></FORM>", 14, 0, ""},
        {"upper case leaves a kept-case entity", "", None, 0, 0, 0, 0, false, true,
         "&nbsp;", "", 2, "&nbsp;", 6, 0, ""},
        {"Enter after a single text", "x", None, 1, 0, 1, 0, false, false,
         "<br>", "", 1, "x<br>\n", 0, 1, ""},
        {"no Enter when there is an end text", "", None, 0, 0, 0, 0, false, false,
         "<meta name=\"author\" content=\"", "\">", 1, "<meta name=\"author\" content=\"\">", 29, 0, ""},
        {"start tag", "", None, 0, 0, 0, 0, false, false, "<", ">", 0, "<>", 1, 0, ""},
        {"end tag", "", None, 0, 0, 0, 0, false, false, "</", ">", 0, "</>", 2, 0, ""},
        {"a trailing blank survives", "x", None, 1, 0, 1, 0, false, false,
         "<!-- ", " -->", 0, "x<!--  -->", 6, 0, ""},
        {"key characters: Enter and Backspace", "", None, 0, 0, 0, 0, false, false,
         "<p>\r", "\r</p>x\b", 0, "<p>\n\n</p>", 0, 1, ""},
        {"Backspace at the start of the text; other control characters are text", "", None, 0, 0, 0, 0, false,
         false, "\b\bx\x01", "", 2, "x\x01", 2, 0, ""},
    };
    // clang-format on
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        setUpper(c.upper);
        form->ZOVedu->SetText(c.initial);
        TCustomMemoSource* s = source();
        // Cleared after the initial text is set, so that the single Undo at the end can only take
        // back the insertion.
        s->ClearUndoBuffer();
        // The bit is removed first and added back only for rows that ask for it, so no row
        // inherits it from the one before.
        TStringsOptions options = s->GetOptions() & ~OptionBit(soOverwriteBlocks);
        if (c.overwriteBlocks) options |= OptionBit(soOverwriteBlocks);
        s->SetOptions(options);
        s->ClearSelection();
        s->JumpTo(c.toChar, c.toLine);
        if (c.selection != None)
            s->SetSelection(c.selection == Stream ? stStreamSel : stBlockSel, c.fromChar, c.fromLine, c.toChar,
                            c.toLine);

        EXPECT_EQ(InsertTagPair(form, c.start, c.end, c.flags), 0);
        EXPECT_EQ(text(), c.expected);
        if (c.caretChar >= 0) {
            EXPECT_EQ(s->GetCurChar(), c.caretChar);
            EXPECT_EQ(s->GetCurLine(), c.caretLine);
        }
        if (c.selected) {
            EXPECT_EQ(lines(form->ZOVedu->GetSelText()), c.selected);
        }
        EXPECT_EQ(s->GetOptions(), options) << "the buffer's options are put back";
        // Must be off again after every call, including the row whose start text "<!-- " ends in a
        // blank that has to survive.
        EXPECT_FALSE(s->KeepTrailingBlanks);

        // One Undo has to bring back the initial text, so start text, end text and any replaced
        // selection must form a single step.
        s->Undo();
        EXPECT_EQ(text(), c.initial);
    }
}

// Tags inserted one after the other (a word made bold, then italic) come off one per Undo and
// go back one per Redo, as in the editor with its group undo on.
TEST_F(TagsTest, TagsInARowUndoAndRedoOneAtATime)
{
    form->ZOVedu->SetText("a word");
    TCustomMemoSource* s = source();
    // Group undo is switched on because the point is that two insertions in a row still stay two
    // steps.
    s->SetOptions(s->GetOptions() | OptionBit(soGroupUndo));
    s->ClearUndoBuffer();
    s->JumpTo(6, 0);
    s->SetSelection(stStreamSel, 2, 0, 6, 0);
    InsertTagPair(form, "<b>", "</b>", 0);
    // The first call leaves "word" selected, now at columns 5 to 9, so the second pair lands
    // inside the first.
    InsertTagPair(form, "<i>", "</i>", 0);
    ASSERT_EQ(text(), "a <b><i>word</i></b>");
    s->Undo();
    EXPECT_EQ(text(), "a <b>word</b>");
    s->Redo();
    EXPECT_EQ(text(), "a <b><i>word</i></b>");
    s->Undo();
    s->Undo();
    EXPECT_EQ(text(), "a word");
}

TEST_F(TagsTest, NullTextsNoViewAndNoBuffer)
{
    // The two refusals have different results: 1 for a null text, 2 for a null buffer.
    EXPECT_EQ(InsertKeyText(source(), nullptr), 1);
    EXPECT_EQ(InsertKeyText(nullptr, "x"), 2);
    form->ZOVedu->SetText("");
    // Null tag texts count as empty ones: the call succeeds and inserts nothing.
    EXPECT_EQ(InsertTagPair(form, nullptr, nullptr, 0), 0);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(InsertKeyText(source(), "a\tb\bc"), 0);
    EXPECT_EQ(text().front(), 'a');
    EXPECT_EQ(text().back(), 'c') << "Backspace took the b";
    // How far Tab moves depends on the tab stops, so only the least is required: the a, something
    // for the Tab, and the c.
    EXPECT_GE(text().size(), 3u) << "Tab moved to the next tab stop";

    // The focus outside an editor view: nothing happens, nothing is said.
    form->SetActiveControl(form->TabControl1);
    // Filled although it lacks the focus, so that an insertion going to the wrong place would
    // show.
    form->ZOVedu->SetText("x");
    EXPECT_EQ(InsertTagPair(form, "<b>", "</b>", 0), 0);
    EXPECT_EQ(text(), "x");
    EXPECT_EQ(ui.callCount(), 0u);
}

TEST_F(TagsTest, ReadOnlyBufferGivesTheNoticeAndStaysUntouched)
{
    form->ZOVedu->SetText("x");
    // With an empty undo buffer, UndoAvailable can only become true if the refused insertion left
    // a step behind.
    source()->ClearUndoBuffer();
    source()->SetROnly(true);
    EXPECT_EQ(InsertTagPair(form, "<b>", "</b>", 0), 1);
    EXPECT_EQ(text(), "x");
    EXPECT_FALSE(source()->UndoAvailable());
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Read Only");
    EXPECT_EQ(ui.calls()[0].text, "Document is read only. Cannot insert text.");
    source()->SetROnly(false);
}

TEST_F(TagsTest, XhtmlFormsFollowTheCurrentDocument)
{
    struct Case {
        const char* document;
        const char* item;
        bool upper;
        const char* expected;
    };
    const char* xhtml = "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n";
    const char* html4 = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n";
    // The doctype stands on the third line here, after two empty ones, and the plain HTML form is
    // expected.
    const char* third = "\n\n<!doctype html public \"-//w3c//dtd xhtml 1.0 strict//en\">\n";
    // An XHTML document overrides the upper-case option: TagsBold gives "<b></b>" there and
    // "<B></B>" in the HTML 4 one. Doctypes and entities keep their case either way.
    const Case cases[] = {
        {xhtml, "TagsHorizontalRule", false, "<hr />"},
        {html4, "TagsHorizontalRule", false, "<hr>"},
        {third, "TagsHorizontalRule", false, "<hr>"},
        {xhtml, "TagsBold", true, "<b></b>"},
        {html4, "TagsBold", true, "<B></B>"},
        {xhtml, "TagsBreakAndNewline", false, "<br />\n"},
        {html4, "TagsBreakAndNewline", false, "<br>\n"},
        {xhtml, "TagsMediaIMG", false, "<img src=\"\" alt=\"\" />"},
        {xhtml, "TagsMetaCSS1", false, "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />\n"},
        {html4, "TagsMetaKeywords", false, "<meta name=\"keywords\" content=\"\">"},
        {html4, "TagsHTML401Strict", true,
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"},
        {html4, "TagsWMLPrologue", false,
         "<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.2//EN\" "
         "\"http://www.wapforum.org/DTD/wml12.dtd\">\n"},
        {html4, "TagsEntitiesTrademark", true, "&#153;"},
    };
    // The insertion goes into the focused scratch pad; the document judged is the current
    // view's.
    TZOVedu* pad = form->ScratchPad1Memo;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " in " + c.document);
        document(c.document);
        setUpper(c.upper);
        // Emptied for each case, so the pad's whole text is what the command inserted.
        pad->SetText("");
        focus(pad);
        click(c.item);
        EXPECT_EQ(lines(pad->GetText()), c.expected);
    }
}

TEST_F(TagsTest, DoctypeGoesInAtTheCaretAndEndsTheLine)
{
    form->ZOVedu->SetText("a\nb");
    source()->JumpTo(1, 1);
    click("XHTML111");
    EXPECT_EQ(text(), "a\nb<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                      "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n");
    // Lines count from 0, so the caret is on the empty line after the doctype.
    EXPECT_EQ(source()->GetCurLine(), 2);
}

TEST_F(TagsTest, ColourCommandInsertsTheChosenColour)
{
    // Red is in the lowest byte, the reverse of the written form: 0x0080FF has to come out as
    // "#ff8000".
    uint32_t answer = 0x0080FF;  // red 255, green 128, blue 0
    bool confirm = true;
    int asked = 0;
    // Stands in for the dialog. It captures by reference, so changing confirm between clicks
    // changes the next answer.
    TagColorChooser() = [&](uint32_t& Color) {
        ++asked;
        Color = answer;
        return confirm;
    };
    form->ZOVedu->SetText("");
    click("TagsColor");
    EXPECT_EQ(text(), "#ff8000");
    setUpper(true);
    form->ZOVedu->SetText("");
    click("TagsColor");
    EXPECT_EQ(text(), "#FF8000");
    // The chooser still writes a colour when it returns false, so an empty text shows that the
    // result decides, not the colour.
    confirm = false;
    form->ZOVedu->SetText("");
    click("TagsColor");
    EXPECT_EQ(text(), "");
    EXPECT_EQ(asked, 3);
}

TEST_F(TagsTest, TagsMenuHoldsTheTableInOrder)
{
    TBarCustomItem* tags = form->Item("TagsMenu");
    ASSERT_NE(tags, nullptr);
    std::vector<std::string> top;
    for (int i = 0; i < tags->Count(); ++i) top.push_back(tags->Items(i)->GetCaption());
    const std::vector<std::string> expected = {
        "Insert &Color", "", "&Declarations", "&Entities", "&Forms", "F&rames", "&Headings", "&Lists",
        "&Media Embedding", "Meta Ta&gs", "&Tables", "Te&xt Formatting", "", "E&nd Tag </>", "&Start Tag <>", "",
        "&Bold", "&Italic", "&Underline", "", "&a", "blockquote", "br", "br+Ne&wline", "center", "<!-- -->", "hr",
        "p"};
    // Separators have no caption of their own.
    for (std::string& c : top)
        if (c == "-") c.clear();
    EXPECT_EQ(top, expected);

    int commands = 0;
    std::set<std::string> names;
    // Rows without a name are passed over; only named ones are commands and need an item with a
    // click handler.
    for (int i = 0; i < TagCommandCount; ++i)
        if (TagCommands[i].name) {
            ++commands;
            names.insert(TagCommands[i].name);
            TBarCustomItem* item = form->Item(TagCommands[i].name);
            ASSERT_NE(item, nullptr) << TagCommands[i].name;
            EXPECT_TRUE(item->OnClick.Assigned()) << TagCommands[i].name;
        }
    EXPECT_EQ(commands, 91);
    // The same number as the count above, which proves that no name occurs twice.
    EXPECT_EQ(names.size(), 91u);

    TBarCustomItem* decl = form->Item("TagsDeclarations");
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->GetHint(), "HTML, XHTML, XML, and other declarations.");
    std::vector<int> separators;
    for (int i = 0; i < decl->Count(); ++i)
        if (dynamic_cast<TBarSeparatorItem*>(decl->Items(i))) separators.push_back(i);
    // Positions count the separators themselves, so the groups before them hold 3, 3, 1 and 1
    // items.
    EXPECT_EQ(separators, (std::vector<int>{3, 7, 9, 11}));

    EXPECT_EQ(form->Item("TagsColor")->GetShortCut(), ShortCut('I', ssAlt));
    EXPECT_EQ(form->Item("TagsEndTag")->GetShortCut(), ShortCut(VK_OEM_PERIOD, ssAlt));
    EXPECT_EQ(form->Item("TagsEntitiesDoubleQuote")->GetShortCut(), ShortCut(VK_OEM_7, ssAlt | ssShift));
    EXPECT_EQ(form->Item("TagsListsOL")->GetShortCut(), ShortCut('O', ssCtrl | ssAlt));
    EXPECT_EQ(form->Item("TagsBreakAndNewline")->GetShortCut(), ShortCut(VK_RETURN, ssCtrl));
    EXPECT_EQ(form->Item("TagsBold")->GetHint(), "Render as bold text style.");
}

TEST_F(TagsTest, MenuAndTwoSubmenusOpen)
{
    // The Tags menu shown as a popup of its own, its submenus opened by their accelerators.
    auto* popup = new TBarPopupMenu(form);
    popup->GetItems()->SetLinkSubitems(form->Item("TagsMenu"));
    bool declarations = false, headings = false;
    auto key = [&](Qt::Key k) { QTest::keyClick(form->Widget(), k); };
    // Context object of the timers below: once it is destroyed, those still pending no longer fire
    // into this test's local variables.
    QObject scope;
    // Each step is a delay in milliseconds and an action. Popup does not return while the menu is
    // open, so the steps have to come from timers queued beforehand.
    const std::vector<std::pair<int, std::function<void()>>> steps = {
        {80, [&] { saveMenuPicture(MenuLoopRootView(), "TagsMenu"); }},
        {20, [&] { key(Qt::Key_D); }},
        {80,
         [&] {
             TBarView* r = MenuLoopRootView();
             // A non-null OpenPopupView on the root means that a submenu is open at this moment.
             declarations = r && r->OpenPopupView;
             saveMenuPicture(r, "TagsMenu_declarations");
         }},
        {20, [&] { key(Qt::Key_Escape); }},
        {40, [&] { key(Qt::Key_H); }},
        {80,
         [&] {
             TBarView* r = MenuLoopRootView();
             headings = r && r->OpenPopupView;
             saveMenuPicture(r, "TagsMenu_headings");
         }},
        {20, [&] { key(Qt::Key_Escape); }},
        {40, [&] { key(Qt::Key_Escape); }},
    };
    // Each step queues the next only after it has run, so the delays add up and the order holds.
    // The index is captured by value because the parameter is gone when the timer fires.
    std::function<void(size_t)> queue = [&](size_t i) {
        if (i >= steps.size()) return;
        QTimer::singleShot(steps[i].first, &scope, [&, i] {
            if (!MenuLoopRootView()) {
                queue(i);  // a busy machine has not shown the menu yet
                return;
            }
            steps[i].second();
            queue(i + 1);
        });
    };
    queue(0);
    // Ends the menu loop if the keys did not close it, so a failure shows in the checks below
    // instead of hanging the run.
    QTimer::singleShot(5000, &scope, [] {
        if (MenuLoopRunning()) CancelMenuLoop();
    });
    // Runs the menu loop until the last Escape closes the menu, so both flags are final when it
    // returns.
    popup->Popup(100, 60);
    EXPECT_TRUE(declarations);
    EXPECT_TRUE(headings);
}

}  // namespace
