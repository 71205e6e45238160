// The spell checker walking an editor view: the cursor itself, silent checks answered by a
// script, HTML markup skipped by its colours, and the spell dialog over a view on a form.
#include "spell/dialogs/dialog_fixture.h"

#include "components/editor/spell/zcorto.h"
#include "components/editor/syntax/zcparser.h"
#include "components/editor/view/zovedu.h"
#include "platform/visual/forms.h"
#include "spell/ignore.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

using namespace qor::spell;

namespace {

class EditorSpellTest : public SpellDialogTest {
protected:
    void SetUp() override
    {
        SpellDialogTest::SetUp();
        form = new TForm(nullptr);
        form->SetBounds(40, 40, 460, 240);
        view = new TZOVedu(form);
        view->SetParent(form);
        view->SetBounds(8, 8, 440, 220);
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        view->SetFocus();
        QApplication::processEvents();
        script.spell = spell.get();
    }
    void TearDown() override
    {
        src()->SetSyntaxParser(nullptr);
        form->Free();
        SpellDialogTest::TearDown();
    }

    TCustomMemoSource* src() { return view->GetSource(); }
    std::string text() { return src()->GetTextUtf8(); }

    // A silent check of the view answered by the script.
    void check(std::vector<std::string> commands, TCheckType type = ctAll, bool html = false)
    {
        spell->UIType = suiSilent;
        spell->OnPromptWord = TOrtoSpell3Base::TWordPromptEvent(&script, &SpellScript::Prompt);
        script.commands.assign(commands.begin(), commands.end());
        script.prompts.clear();
        TZOVeduParser* p = html ? new TZOVeduHTMLParser : new TZOVeduParser;
        p->Initialize(view);
        spell->CheckParser(p, type);
    }

    void colourAsHtml()
    {
        htmlParser = std::make_unique<THTMLParser>(nullptr);
        src()->SetSyntaxParser(htmlParser.get());
    }

    TForm* form = nullptr;
    TCustomZOVedu* view = nullptr;
    SpellScript script;
    std::unique_ptr<THTMLParser> htmlParser;
};

using Strings = std::vector<std::string>;

// Every character the cursor passes, character 0 written as '0'.
std::string walk(TControlParser& p, int limit = 200)
{
    std::string out;
    for (int i = 0; i < limit; ++i) {
        const char c = p.GetChar();
        out += c == 0 ? '0' : c;
        if (!p.MoveNext()) break;
    }
    return out;
}

}  // namespace

TEST_F(EditorSpellTest, CursorWalksLinesWithTheirEnds)
{
    src()->SetTextUtf8("ab\ncd");
    TZOVeduParser p;
    p.Initialize(view);
    int32_t x, y;
    EXPECT_EQ(p.GetChar(), 0);
    EXPECT_TRUE(p.MoveNext());
    p.GetPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1, 0));
    EXPECT_EQ(p.GetChar(), 'a');
    EXPECT_EQ(p.GetLine(), "ab\r\n");
    // Each line end reads as CR and LF, then character 0 at column 0 of the next line.
    EXPECT_EQ(walk(p), "ab\r\n0cd\r\n");
    EXPECT_EQ(p.GetChar(), 0);

    p.SetPosition(1, 1, ptCurrent);
    EXPECT_TRUE(p.MovePrevious());
    p.GetPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 1));
    EXPECT_TRUE(p.MovePrevious());
    EXPECT_EQ(p.GetChar(), '\r');
    p.GetPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(3, 0));
    // At the very start nothing lies before: the cursor stays.
    p.SetPosition(-5, -2, ptCurrent);
    p.GetPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    EXPECT_FALSE(p.MovePrevious());
    p.GetPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));

    // An end mark stops the cursor once it passes that column of that line, and on any line
    // after it, even where the column is smaller.
    p.SetPosition(0, 0, ptCurrent);
    p.SetPosition(2, 0, ptEnd);
    EXPECT_EQ(walk(p), "0ab");
    TZOVeduParser q;
    q.Initialize(view);
    q.SetPosition(9, 0, ptEnd);
    EXPECT_EQ(walk(q), "0ab\r\n");
}

// Each line reads as the view shows it, one Windows-1252 byte a column: tabs expanded, Latin
// letters as their bytes, what the code page lacks as '?', on narrow and wide lines alike.
TEST_F(EditorSpellTest, CursorReadsLinesAsTheViewShowsThem)
{
    struct Case {
        const char* utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"plain words", "plain words"},
        {"a\tb", "a" + std::string(size_t(src()->NextTabStop(1) - 1), ' ') + "b"},
        {"caf\xc3\xa9 \xc2\x80", "caf\xe9 ?"},
        {"\xe2\x82\xac"
         "5 \xd0\x9f",
         "\x80"
         "5 ?"},
        {"\xe2\x82\xac\tx", "\x80" + std::string(size_t(src()->NextTabStop(1) - 1), ' ') + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        src()->SetTextUtf8(std::string("first\n") + c.utf8);
        TZOVeduParser p;
        p.Initialize(view);
        p.SetPosition(1, 0, ptCurrent);
        EXPECT_EQ(p.GetLine(), "first\r\n");
        p.SetPosition(1, 1, ptCurrent);
        EXPECT_EQ(p.GetLine(), c.bytes + "\r\n");
    }
}

TEST_F(EditorSpellTest, EmptyAndOneLineDocuments)
{
    check({});
    EXPECT_TRUE(script.prompts.empty());
    EXPECT_FALSE(spell->Checking());

    src()->SetTextUtf8("teh");  // one line, no line end
    check({"change:the"});
    EXPECT_EQ(script.prompts, Strings{"teh"});
    EXPECT_EQ(text(), "the");

    src()->SetTextUtf8("\n\n\n");
    check({});
    EXPECT_TRUE(script.prompts.empty());
}

TEST_F(EditorSpellTest, ChecksAWholeDocumentAndReplacesInOneUndoStep)
{
    src()->SetTextUtf8("the cat sat\non teh mat\n\tzorb the the end");
    src()->JumpTo(4, 0);
    check({"change:the", "ignore", "delete", "ignore"});
    EXPECT_EQ(script.prompts, (Strings{"teh", "zorb", "the the*", "end"}));
    EXPECT_EQ(text(), "the cat sat\non the mat\n\tzorb the end");
    // The caret goes back where the check began, with nothing selected.
    EXPECT_EQ(src()->GetCaretPoint(), (TMemoPoint{4, 0}));
    EXPECT_EQ(src()->GetSelectionType(), stNotSelected);
    // Each replacement is one step of the buffer's undo (caret moves are steps of their own).
    auto undoText = [&] {
        const std::string before = text();
        for (int i = 0; i < 5 && text() == before; ++i) src()->Undo();
        return text();
    };
    EXPECT_EQ(undoText(), "the cat sat\non the mat\n\tzorb the the end");
    EXPECT_EQ(undoText(), "the cat sat\non teh mat\n\tzorb the the end");
}

TEST_F(EditorSpellTest, CheckersUndoPutsTheWordBack)
{
    src()->SetTextUtf8("one teh two");
    check({"ignore", "change:the", "undo", "ignore", "ignore"});
    EXPECT_EQ(script.prompts, (Strings{"one", "teh", "two", "teh", "two"}));
    EXPECT_EQ(text(), "one teh two");
}

TEST_F(EditorSpellTest, SelectionCheckReachesItsLastWordAndKeepsTheCaret)
{
    src()->SetTextUtf8("teh cat tat mat\nzorb");
    src()->JumpTo(11, 0);
    src()->SetSelection(stStreamSel, 4, 0, 11, 0);  // "cat tat"
    {
        TZOVeduParser p;
        p.Initialize(view);
        int32_t sx, sy, ex, ey;
        p.GetSelectionPosition(sx, sy, ex, ey);
        EXPECT_EQ((std::vector<int32_t>{sx, sy, ex, ey}), (std::vector<int32_t>{5, 0, 12, 0}));
    }
    check({"change:mat"}, ctSelected);
    EXPECT_EQ(script.prompts, Strings{"tat"});
    EXPECT_EQ(text(), "teh cat mat mat\nzorb");
    EXPECT_EQ(src()->GetCaretPoint(), (TMemoPoint{4, 0}));

    // A longer replacement on the end line moves the end along, so the rest is still checked.
    src()->SetTextUtf8("a teh tat b\nzorb");
    src()->SetSelection(stStreamSel, 2, 0, 9, 0);  // "teh tat"
    check({"change:there", "ignore"}, ctSelected);
    EXPECT_EQ(script.prompts, (Strings{"teh", "tat"}));
    EXPECT_EQ(text(), "a there tat b\nzorb");

    // A selection over lines ends at its last word, whatever the next line holds.
    src()->SetTextUtf8("zorb\nteh\nfoo bar");
    src()->SetSelection(stStreamSel, 0, 1, 0, 2);
    check({"ignore", "ignore"}, ctSelected);
    EXPECT_EQ(script.prompts, Strings{"teh"});
}

TEST_F(EditorSpellTest, HtmlCursorSkipsTagsAndParameters)
{
    colourAsHtml();
    src()->SetTextUtf8("<b>word</b>");
    TZOVeduHTMLParser p;
    p.Initialize(view);
    int32_t x, y;
    // The cursor rests on the closing '>' of each tag, which reads as a blank.
    EXPECT_TRUE(p.MoveNext());
    p.GetPosition(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(walk(p), " word \r\n");

    src()->SetTextUtf8(
        "<p class=\"text\">Helo <a href=\"house\">wrld</a>\n<i>teh</i>\n<!-- commment --> &nbsp; zorb");
    spell->ConfigDefaultOptions |= optionBit(soHTML);
    check({"ignore", "ignore", "ignore", "ignore"}, ctAll, true);
    EXPECT_EQ(script.prompts, (Strings{"Helo", "wrld", "teh", "zorb"}));

    // The cursor alone, without the markup rule, passes over the tag names and parameters.
    spell->ConfigDefaultOptions &= ~optionBit(soHTML);
    src()->SetTextUtf8("<pqx clas=\"x\">Helo</pqx> <zq\nzqq=1>wrld");
    check({"ignore", "ignore", "ignore", "ignore", "ignore", "ignore"}, ctAll, true);
    EXPECT_EQ(script.prompts, (Strings{"Helo", "wrld"}));
}

TEST_F(EditorSpellTest, NonLatinTextKeepsColumnsInStep)
{
    src()->SetTextUtf8("\xd0\x9f\xd1\x80\xd0\xb8 teh w\xc3\xb6rld \xf0\x9f\x98\x80 zorb");
    check({"change:the", "change:world", "change:word"});
    EXPECT_EQ(script.prompts, (Strings{"teh", "w\xf6rld", "zorb"}));
    EXPECT_EQ(text(), "\xd0\x9f\xd1\x80\xd0\xb8 the world \xf0\x9f\x98\x80 word");
}

TEST_F(EditorSpellTest, DocumentEditedWhileTheCheckWaits)
{
    src()->SetTextUtf8("teh cat\nzorb mat\nblah");
    check({"wait"});
    ASSERT_TRUE(spell->Checking());
    EXPECT_EQ(script.prompts, Strings{"teh"});
    // The person removes the first line and goes on from the top.
    src()->ClearSelection();
    src()->JumpTo(0, 0);
    src()->DeleteLine();
    script.commands = {"ignore", "ignore"};
    spell->Check_ControlEdited();
    EXPECT_EQ(script.prompts, (Strings{"teh", "zorb", "blah"}));
    EXPECT_FALSE(spell->Checking());
    EXPECT_EQ(text(), "zorb mat\nblah");
}

TEST_F(EditorSpellTest, WordPlaceOnScreenAndCentring)
{
    std::string t;
    for (int i = 0; i < 200; ++i) t += i == 150 ? "the cat teh mat\n" : "the cat\n";
    src()->SetTextUtf8(t);
    TZOVeduParser p;
    p.Initialize(view);
    p.SetPosition(12, 150, ptCurrent);  // after "teh"
    p.SelectWord(3);
    int32_t x, y;
    p.GetPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(9, 150));
    EXPECT_EQ(MemoToUtf8(src()->GetSelectionLine(0, false)), "teh");
    p.CenterSelection();
    QApplication::processEvents();
    const int32_t visible = view->VisibleLineCount();
    EXPECT_GT(150, view->GetWinLine());
    EXPECT_NEAR(150 - view->GetWinLine(), visible / 2, 1);

    TRect control, word;
    p.GetControlScreenPosition(control);
    p.GetSelectionScreenPosition(word);
    const TPoint origin = view->ClientToScreen(Point(0, 0));
    EXPECT_EQ(control.Left, origin.X);
    EXPECT_EQ(control.Width(), view->ClientWidth());
    const TPoint start = view->ClientToScreen(view->TextToPixelPoint({8, 150}));
    EXPECT_EQ(word.Left, start.X);
    EXPECT_EQ(word.Top, start.Y);
    EXPECT_EQ(word.Width(), 3 * view->GetAveCharWidth());
    EXPECT_EQ(word.Height(), view->GetAveLineHeight());
    EXPECT_TRUE(word.Top >= control.Top && word.Bottom <= control.Bottom);
    SaveScreenshot(form, "TZOVeduParser_centred_word");
}

TEST_F(EditorSpellTest, ReadOnlyBufferIsNeverChanged)
{
    src()->SetTextUtf8("teh cat zorb");
    src()->SetROnly(true);
    // A change that cannot be made leaves the word to be asked again.
    check({"change:the", "ignore", "ignore"});
    EXPECT_EQ(script.prompts, (Strings{"teh", "teh", "zorb"}));
    EXPECT_EQ(text(), "teh cat zorb");
}

TEST_F(EditorSpellTest, SpellDialogCorrectsAWordInTheView)
{
    src()->SetTextUtf8("the cat sat\non teh mat\nthe end");
    // The form at the top left, where the dialog comes up when nothing moves it.
    form->SetBounds(0, 0, 460, 240);
    QApplication::processEvents();
    spell->DialogInitialPos = ipUserDefined;
    spell->UIType = suiDialog;
    auto* p = new TZOVeduParser;
    p->Initialize(view);
    spell->CheckParser(p, ctAll);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->NotFoundEdit->GetText(), "teh");
    EXPECT_EQ(MemoToUtf8(src()->GetSelectionLine(0, false)), "teh");
    // The dialog keeps clear of the word it asks about.
    TZOVeduParser q;
    q.Initialize(view);
    TRect word;
    q.GetSelectionScreenPosition(word);
    const TRect box = d->BoundsRect();
    EXPECT_TRUE(box.Right <= word.Left || box.Left >= word.Right || box.Bottom <= word.Top ||
                box.Top >= word.Bottom);
    QApplication::processEvents();
    SaveScreenshot(form, "TZOVedu_spell_check_view");
    SaveScreenshot(d, "TSpellDialog_over_editor_view");
    click(d->ChangeButton);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(d->NotFoundEdit->GetText(), "end");
    click(d->IgnoreButton);
    EXPECT_FALSE(spell->Checking());
    EXPECT_EQ(text(), "the cat sat\non the mat\nthe end");
}

TEST_F(EditorSpellTest, HostileTextEndsTheCheck)
{
    colourAsHtml();
    std::string t(10000, 'q');
    t += " teh\n";
    t += "<a href=\"x\"><b><i></i></b></a><br/><br/>\n";
    for (int c = 1; c < 256; ++c)
        if (c != '\n' && c != '\r') t += char(c);
    t += std::string("\0\0zorb\xff\xfe", 8);
    src()->SetTextUtf8(t);
    const std::string before = text();
    for (bool html : {false, true}) {
        check(std::vector<std::string>(50, "ignore"), ctAll, html);
        EXPECT_FALSE(spell->Checking());
        ASSERT_FALSE(script.prompts.empty());
        EXPECT_LT(script.prompts.size(), 50u);  // ended by the text, not by the script
        EXPECT_EQ(script.prompts.front().size(), 10000u);
        EXPECT_EQ(std::count(script.prompts.begin(), script.prompts.end(), "teh"), 1);
        EXPECT_EQ(text(), before);
    }
}

TEST_F(EditorSpellTest, ModalCheckOfTheSelectedLines)
{
    // As the editor's F7 runs it: a modal dialog, the selection left where it is, no end message.
    src()->SetTextUtf8("zorb one\non teh mat\nblah two");
    src()->JumpTo(0, 2);
    src()->SetSelection(stStreamSel, 0, 1, 0, 2);
    spell->UIType = suiDialog;
    spell->DialogShowModal = true;
    spell->DialogSelectionAvoid = saNone;
    spell->EndMessage = emNever;
    int prompts = 0;
    whenShown<TSpellDialog>([&](TSpellDialog* d) {
        ++prompts;
        EXPECT_EQ(d->NotFoundEdit->GetText(), "teh");
        SaveScreenshot(d, "TSpellDialog_modal_over_editor_view");
        click(d->ChangeButton);
    });
    auto* p = new TZOVeduParser;
    p->Initialize(view);
    spell->CheckParser(p, ctSelected);
    EXPECT_EQ(prompts, 1);
    EXPECT_FALSE(spell->Checking());
    EXPECT_EQ(text(), "zorb one\non the mat\nblah two");
    EXPECT_EQ(src()->GetCaretPoint(), (TMemoPoint{0, 1}));
}

namespace {

// The view's cursor showing nothing ahead: the tokenizer and the rules read it a character at a
// time, as they read the markup-skipping cursor.
class ViewByCharacter : public TZOVeduParser {
public:
    std::string_view Ahead() override { return {}; }
};

}  // namespace

// Real pages read in place give the words, and leave the cursor where, a character-at-a-time
// reading does, with the markup and address rules asked only where they can skip, over the
// whole text and over a selection that starts and ends inside lines.
TEST_F(EditorSpellTest, ReadingAViewInPlaceFindsWhatReadingByCharacterFinds)
{
    using Found = std::vector<std::tuple<std::string, int32_t, int32_t>>;
    THTMLIgnore html;
    TURLIgnore url;
    const auto run = [&](TZOVeduParser& parser, TCheckType type) {
        parser.Initialize(view);
        TMainParsingEngine engine;
        engine.OnInlineIgnore = [&](char c, TControlParser* p, bool& ignore) { ignore = html.ExecuteIgnore(c, p); };
        engine.OnWordIgnore = [&](const std::string& w, TControlParser* p, bool& ignore) {
            ignore = url.ExecuteWordIgnorePreCheck(w, p);
        };
        for (int c = 0; c < 256; ++c) {
            engine.InlineIgnoreAt[size_t(c)] = html.SkipsFrom(char(c));
            engine.WordIgnoreAfter[size_t(c)] = url.PreCheckAfter(char(c));
        }
        engine.Initialize(&parser, type);
        Found found;
        for (std::string w = engine.NextWord(); !w.empty(); w = engine.NextWord()) {
            int32_t x, y;
            parser.GetPosition(x, y);
            found.emplace_back(w, x, y);
        }
        return found;
    };
    size_t pages = 0, words = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QOR_CORPUS_DIR)) {
        if (entry.path().extension() != ".html") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        src()->SetTextUtf8(page);
        const int32_t lines = src()->GetStrCount();
        for (TCheckType type : {ctAll, ctSelected}) {
            if (type == ctSelected) src()->SetSelection(stStreamSel, 3, lines / 3, 7, lines - 2);
            TZOVeduParser inPlace;
            ViewByCharacter byCharacter;
            const Found a = run(inPlace, type);
            EXPECT_EQ(a, run(byCharacter, type)) << entry.path() << (type == ctAll ? " whole" : " selection");
            words += a.size();
        }
        src()->ClearSelection();
        ++pages;
    }
    EXPECT_GT(pages, 10u);
    EXPECT_GT(words, 1000u);
}
