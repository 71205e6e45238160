// Text styles: defaults, the view's colours, batched re-colouring and colour-style files.
#include "memo_test_util.h"
#include "test_files.h"

#include "components/editor/buffer/zcstring_session.h"
#include "components/editor/buffer/zovedu_textstyles.h"
#include "platform/classes/sysutils.h"

#include <gtest/gtest.h>

namespace {
// A stand-in for the editor view.
struct FakeView : TComponent, TTextStyleHost {
    // A null owner leaves the view's lifetime to the test that declares it as a local.
    FakeView() : TComponent(nullptr) {}
    // A recognisable value: a style that follows the view reports this colour, so a test can tell
    // it from a colour of the style's own.
    TColor GetHostColor() override { return 0x00FFEE; }
    const TMemoFont* GetHostFont() override { return &font; }
    // Records the call instead of applying it, in call order, so a test can check the kind and
    // both colours by index.
    void SetHostColors(TUpdateMemoColors k, TColor f, TColor b) override { pushed.push_back({k, f, b}); }
    TCustomMemoSource* GetHostSource() override { return source; }
    bool GetHostUseMonoFont() override { return false; }
    // Counts each notification in changes. The bool adds 0 or 1, so recoloured grows only when r
    // is true.
    void StylesChanged(bool r) override { ++changes, recoloured += r; }
    struct Push {
        TUpdateMemoColors kind;
        TColor fore, back;
    };
    TMemoFont font;
    // Stays null unless a test sets it. The view does not own the source; the memo must outlive
    // its use through here.
    TCustomMemoSource* source = nullptr;
    std::vector<Push> pushed;
    int changes = 0, recoloured = 0;
};
}  // namespace

// With a null host the styles must still give complete defaults, so this test needs no view.
TEST(TextStyles, TwentyFiveDefaultsThenTheApplicationsOwn)
{
    TTextStyles s(nullptr);
    s.SetDefaultStyles();
    ASSERT_EQ(s.Count(), 25);
    EXPECT_EQ(s.GetItem(0)->Name, "Whitespace");
    EXPECT_EQ(s.GetItem(12)->Name, "Url");
    EXPECT_EQ(s.GetItem(12)->GetFont()->GetStyle(), 4);
    EXPECT_EQ(s.GetItem(24)->Name, "Script ResWord");
    EXPECT_TRUE(s.GetItem(1)->GetUseMemoColor());
    EXPECT_FALSE(s.GetItem(13)->GetUseMemoColor());
    // TColor keeps red in its low byte, so 0x0000FF is red; the file test below finds it written
    // as clRed.
    EXPECT_EQ(s.GetItem(13)->GetColor(), 0x0000FF);
    EXPECT_FALSE(s.GetItem(2)->GetUseMemoFont());
    TTextStyle* mine = s.AddStyle("Message", 0x123456, 0x654321);
    // AddStyle appends: the defaults fill indexes 0 to 24, so the new style gets 25. The lookup on
    // the next line ignores case.
    EXPECT_EQ(mine->GetIndex(), 25);
    EXPECT_EQ(s.IndexOfName("message"), 25);
    // "Search Match" is at 16, so the eight defaults at 17 to 24 go while "Message" at 25 stays:
    // 26 - 8 = 18.
    RemoveExtraStyles(&s);
    EXPECT_EQ(s.Count(), 18);  // the 17 up to "Search Match" and the application's
    EXPECT_EQ(EnumTextStyles(&s)[16], "Search Match");
}

TEST(TextStyles, SyntaxStylesFollowTheViewAndMarkedBlockPushesItsColours)
{
    FakeView view;
    TTextStyles s(&view);
    s.SetDefaultStyles();
    EXPECT_EQ(s.GetItem(3)->GetColor(), 0x00FFEE);   // the view's background
    EXPECT_EQ(s.GetItem(14)->GetColor(), 0x000080);  // "Error line" keeps its own
    // Drops whatever setting the defaults pushed, so the size check below counts the one change to
    // the marked style alone.
    view.pushed.clear();
    TTextStyle* marked = s.GetItem(15);
    // The style's colour is its background, so it arrives in the push as back, with mcSelection
    // telling the view which colours to replace.
    marked->SetColor(0x111111);
    ASSERT_EQ(view.pushed.size(), 1u);
    EXPECT_EQ(view.pushed[0].kind, mcSelection);
    EXPECT_EQ(view.pushed[0].back, 0x111111);
    marked->SetUseMemoColor(true);  // refused: it pushes its colours into the view
    EXPECT_FALSE(marked->GetUseMemoColor());
}

TEST(TextStyles, ChangesInsideAParserUpdateRecolourOnce)
{
    // Locals are destroyed in reverse order, so the styles go before the memo they reach through
    // the view, and the memo before its parser.
    FakeView view;
    CountingParser parser;
    auto memo = makeMemo("a\nb\nc");
    memo->SetSyntaxParser(&parser);
    view.source = memo.get();
    TTextStyles s(&view);
    s.SetDefaultStyles();
    // Zeroed after the defaults are set, so that only the update below is counted. The recorder is
    // created this late for the same reason.
    view.recoloured = 0;
    ChangeRecorder rec(memo.get());
    s.BeginParserUpdate();
    // Three changes of different kinds, on three styles: font style, font colour and case. Between
    // Begin and End none of them may reach the memo.
    s.GetItem(2)->GetFont()->SetStyle(1);
    s.GetItem(6)->GetFont()->SetColor(0x123);
    s.GetItem(1)->SetUpperCase(true);
    EXPECT_TRUE(rec.calls.empty());
    // Closing the update delivers the pending work: three changes become one msParserChanged call
    // and one recolouring, not three.
    s.EndParserUpdate();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(rec.has(msParserChanged));
    EXPECT_EQ(view.recoloured, 1);
    memo->SetSyntaxParser(nullptr);
}

TEST(TextStyles, ColourStyleFilesRoundTripAndBadFilesChangeNothing)
{
    const std::string dir = newTempFolder("rgb");
    TTextStyles s(nullptr);
    s.SetDefaultStyles();
    // Marks the scheme with a colour to look for after loading.
    s.GetItem(1)->SetColor(0x00AA00);
    // The extension is replaced, not added to: "scheme.txt" is saved as "scheme.RGB".
    s.SaveColorStylesToFile(dir + "/scheme.txt");
    const std::string file = dir + "/scheme.RGB";
    ASSERT_TRUE(fileExists(file));
    const std::string textForm = readFile(file);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(textForm.rfind("object TPersHolder", 0), 0u) << textForm.substr(0, 40);
    EXPECT_NE(textForm.find("Name = 'Comment'"), std::string::npos);
    EXPECT_NE(textForm.find("Color = clRed"), std::string::npos);
    EXPECT_NE(textForm.find("UpdateMemoColors = mcSelection"), std::string::npos);
    EXPECT_NE(textForm.find("Font.Style = [fsItalic]"), std::string::npos);

    TTextStyles t(nullptr);
    t.SetDefaultStyles();
    // The extras prove that loading replaces the list: 25 + 5 = 30 before, 25 after. If the file's
    // styles were appended, the count would grow instead.
    for (int i = 0; i < 5; ++i) t.AddStyle("extra", 0, 0);
    ASSERT_EQ(t.Count(), 30);
    t.LoadColorStylesFromFile(file);
    ASSERT_EQ(t.Count(), 25);
    EXPECT_EQ(t.GetItem(1)->GetColor(), 0x00AA00);
    // 2 is the bit that the file writes as [fsItalic], so the font style set survives its text
    // form.
    EXPECT_EQ(t.GetItem(2)->GetFont()->GetStyle(), 2);
    EXPECT_EQ(t.GetItem(15)->GetUpdateMemoColors(), mcSelection);

    // Half of a good file followed by a bad property: the reader meets valid styles before it
    // fails, so a loader that changed the list while reading would show here.
    writeFile(dir + "/bad.RGB", textForm.substr(0, textForm.size() / 2) + "\n  Bogus = 1\n");
    EXPECT_THROW(t.LoadColorStylesFromFile(dir + "/bad.RGB"), Exception);
    EXPECT_EQ(t.Count(), 25);
    EXPECT_EQ(t.GetItem(1)->GetColor(), 0x00AA00);
}

namespace {
// File choosers answering from a script: the chosen name, or a cancel (empty name).
struct ScriptedChooser : TMemoFileDialog {
    ScriptedChooser(std::vector<ScriptedChooser>* seen, std::string answer) : seen_(seen), answer_(answer) {}
    bool Execute() override
    {
        // Copies the dialog as the caller prepared it, before FileName is filled in. The copy
        // stays in the test's list after the dialog itself is gone.
        seen_->push_back(*this);
        if (answer_.empty()) return false;
        FileName = answer_;
        return true;
    }
    std::vector<ScriptedChooser>* seen_;
    std::string answer_;
};
// Hands out a new dialog per request. The answer is copied at creation, so a test must set it
// before calling a chooser method.
struct ChooserUI : TMemoSourceUI {
    std::vector<ScriptedChooser> seen;
    std::string answer;
    std::unique_ptr<TMemoFileDialog> CreateOpenFileDialog() override
    {
        return std::make_unique<ScriptedChooser>(&seen, answer);
    }
    std::unique_ptr<TMemoFileDialog> CreateSaveFileDialog() override
    {
        return std::make_unique<ScriptedChooser>(&seen, answer);
    }
};
}  // namespace

TEST(TextStyles, ColourStyleChoosersSaveAndLoadAndCancelChangesNothing)
{
    TMemoSession session;
    ChooserUI ui;
    SetMemoSourceUI(&ui);
    const std::string dir = newTempFolder("rgbdlg");
    TTextStyles s(nullptr);
    s.SetDefaultStyles();
    s.GetItem(3)->SetColor(0x123456);

    s.SaveColorStyles();  // cancelled: nothing written
    ui.answer = dir + "/mine.txt";
    s.SaveColorStyles();
    EXPECT_TRUE(fileExists(dir + "/mine.RGB"));
    EXPECT_FALSE(fileExists(dir + "/mine.txt"));

    TTextStyles t(nullptr);
    // A list of one style, unlike the 25 in the file, makes it visible whether a load took place.
    t.AddStyle("only", 0, 0);
    ui.answer.clear();
    t.LoadColorStyles();  // cancelled
    EXPECT_EQ(t.Count(), 1);
    ui.answer = dir + "/mine.RGB";
    t.LoadColorStyles();
    ASSERT_EQ(t.Count(), 25);
    EXPECT_EQ(t.GetItem(3)->GetColor(), 0x123456);

    // Four requests in order: cancelled save, save, cancelled load, load. Indexes 0 and 2 are
    // therefore the first save and the first load.
    ASSERT_EQ(ui.seen.size(), 4u);
    EXPECT_EQ(ui.seen[0].Title, "Save color styles");
    EXPECT_EQ(ui.seen[2].Title, "Load color styles");
    for (const auto& d : ui.seen) {
        EXPECT_EQ(d.Filter, "Color scheme (*.rgb)|*.RGB");
        EXPECT_TRUE(d.HideReadOnly);
    }
    // The installed pointer refers to a local of this test, so it has to be taken back before the
    // test ends.
    SetMemoSourceUI(nullptr);
    // Without a window system there is no chooser: nothing happens.
    t.LoadColorStyles();
    EXPECT_EQ(t.Count(), 25);
}
