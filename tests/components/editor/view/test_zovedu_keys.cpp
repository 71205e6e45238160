// The keyboard schemes of the editor view, driven by real key events.
#include "view_fixture.h"

#include "components/editor/buffer/zctemplates.h"

namespace {

const char* const schemes[] = {"Default", "Classic", "Brief", "Epsilon", "Visual Studio"};

bool hasBookmark(TCustomMemoSource* s, int n)
{
    TMemoPoint p;
    return s->FindBookMark(n, p);
}

}  // namespace

using ViewKeys = ViewTest;

TEST_F(ViewKeys, EverySchemeIsRegisteredAndHasNoDeadBindings)
{
    for (const char* name : schemes) {
        SCOPED_TRACE(name);
        ASSERT_NE(GetKeyboardInitProc(TCustomZOVedu::StaticClass(), name), nullptr);
        view->SetKeyMapping(name);
        TKeyList* k = view->Keys();
        ASSERT_GT(k->Count(), 50);
        for (int i = 0; i < k->Count(); ++i) {
            const TKeyData* d = k->Items(i);
            // A binding without a command only makes sense as the first key of a chord.
            EXPECT_TRUE(d->Method || d->NextState != 0) << "key " << d->Key << " shift " << int(d->Shift);
        }
    }
}

TEST_F(ViewKeys, DefaultChordsOfBlocksAndBookmarks)
{
    setText("line one\nline two\nline three\nline four\nline five\nline six");
    src()->JumpTo(2, 2);
    keys({{Qt::Key_K, kCtrl}, {Qt::Key_3, kNone}});
    EXPECT_TRUE(hasBookmark(src(), 3)) << "Ctrl+K 3 toggles bookmark 3";
    keys({{Qt::Key_K, kCtrl}, {Qt::Key_3, kCtrl}});
    EXPECT_FALSE(hasBookmark(src(), 3)) << "Ctrl+K Ctrl+3 toggles it again";
    EXPECT_EQ(text().find('3'), std::string::npos) << "no digit typed";

    src()->JumpTo(0, 4);
    key(Qt::Key_5, kShift | kCtrl);
    EXPECT_TRUE(hasBookmark(src(), 5));
    src()->JumpTo(0, 0);
    keys({{Qt::Key_Q, kCtrl}, {Qt::Key_5, kNone}});
    EXPECT_EQ(caret().Y, 4) << "Ctrl+Q 5 goes to bookmark 5";
    src()->JumpTo(0, 0);
    key(Qt::Key_5, kCtrl);
    EXPECT_EQ(caret().Y, 4) << "Ctrl+5 goes there too";
    keys({{Qt::Key_Q, kCtrl}, {Qt::Key_5, kShift | kCtrl}});
    EXPECT_FALSE(hasBookmark(src(), 5)) << "Ctrl+Q Shift+Ctrl+5 toggles it";

    // Ctrl+K Ctrl+B is not bound: the state returns to 0 and nothing happens.
    keys({{Qt::Key_K, kCtrl}, {Qt::Key_B, kCtrl}});
    EXPECT_EQ(view->KeyState, 0);
    EXPECT_EQ(text().substr(0, 8), "line one");

    // Delete after Ctrl+K has no binding in state 1: it acts as a first key.
    src()->JumpTo(0, 0);
    keys({{Qt::Key_K, kCtrl}, {Qt::Key_Delete, kNone}});
    EXPECT_EQ(text().substr(0, 7), "ine one");
    EXPECT_EQ(view->KeyState, 0);

    // Arrows work in any chord state and reset it.
    src()->JumpTo(0, 1);
    keys({{Qt::Key_Q, kCtrl}, {Qt::Key_Down, kNone}});
    EXPECT_EQ(caret().Y, 2);
    EXPECT_EQ(view->KeyState, 0);

    // Ctrl+K B and Ctrl+K K mark a block.
    src()->JumpTo(0, 1);
    keys({{Qt::Key_K, kCtrl}, {Qt::Key_B, kNone}});
    src()->JumpTo(4, 1);
    keys({{Qt::Key_K, kCtrl}, {Qt::Key_K, kNone}});
    EXPECT_NE(src()->GetSelectionType(), stNotSelected);
}

TEST_F(ViewKeys, BriefHomeTwiceAndMarkingMode)
{
    view->SetKeyMapping("Brief");
    setText("first line\nsecond line\nthird line\nfourth");
    src()->JumpTo(4, 2);
    key(Qt::Key_Home);
    EXPECT_EQ(caret().X, 0);
    EXPECT_EQ(caret().Y, 2);
    key(Qt::Key_Home);
    EXPECT_EQ(caret().Y, 0) << "the second Home goes to the start of the text";

    src()->JumpTo(4, 1);
    keys({{Qt::Key_Home, kNone}, {Qt::Key_Down, kNone}});
    EXPECT_EQ(caret().Y, 2);
    EXPECT_EQ(view->KeyState, 0) << "Down leaves the Home state";

    src()->JumpTo(0, 0);
    keys({{Qt::Key_A, kAlt}, {Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}});
    EXPECT_EQ(view->KeyState, 6);
    EXPECT_EQ(src()->GetSelectionType(), stStreamSel);
    EXPECT_EQ(src()->GetSelectionRect().Bottom, 2);
    key(Qt::Key_Escape);
    EXPECT_EQ(src()->GetSelectionType(), stNotSelected);
    EXPECT_EQ(view->KeyState, 0);

    src()->JumpTo(0, 3);
    keys({{Qt::Key_A, kAlt}, {Qt::Key_Z, kNone}});
    EXPECT_EQ(view->KeyState, 0) << "a letter ends the mode";
    EXPECT_NE(text().find('z'), std::string::npos) << "and is typed";
}

TEST_F(ViewKeys, OneChordOfEachOtherScheme)
{
    struct Case {
        const char* scheme;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        std::string expect;
    };
    const Case cases[] = {
        {"Classic", {{Qt::Key_G, kCtrl}}, "bc\nxyz"},                      // Ctrl+G deletes right
        {"Epsilon", {{Qt::Key_D, kAlt}}, "\nxyz"},                         // Alt+D deletes a word
        {"Visual Studio", {{Qt::Key_L, kCtrl}}, "xyz"},                    // Ctrl+L deletes the line
        {"Default", {{Qt::Key_Y, kCtrl}}, "xyz"},                          // Ctrl+Y deletes the line
        {"Default", {{Qt::Key_Q, kCtrl}, {Qt::Key_Y, kCtrl}}, "\nxyz"},    // Ctrl+Q Ctrl+Y to line end
        {"Classic", {{Qt::Key_D, kCtrl}, {Qt::Key_H, kCtrl}}, "bc\nxyz"},  // right, then delete left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        view->SetKeyMapping(c.scheme);
        setText("abc\nxyz");
        src()->JumpTo(0, 0);
        for (auto& [k, m] : c.keys) key(k, m);
        EXPECT_EQ(text(), c.expect);
        EXPECT_EQ(view->KeyState, 0);
    }
    // Epsilon: Ctrl+X Ctrl+U undoes.
    view->SetKeyMapping("Epsilon");
    setText("abc");
    src()->JumpTo(3, 0);
    key(Qt::Key_Q);
    EXPECT_EQ(text(), "abcq");
    keys({{Qt::Key_X, kCtrl}, {Qt::Key_U, kCtrl}});
    EXPECT_EQ(text(), "abc");
}

TEST_F(ViewKeys, BufferCommandsFollowTheBufferShown)
{
    TMemoSource other(nullptr);
    other.SetTextUtf8("one\ntwo");
    setText("mine\nstays");
    TCustomMemoSource* mine = src();
    view->SetSource(&other);
    other.JumpTo(0, 0);
    key(Qt::Key_Y, kCtrl);
    EXPECT_EQ(other.GetTextUtf8(), "two");
    EXPECT_EQ(mine->GetTextUtf8(), "mine\nstays");
    view->SetSource(nullptr);
    EXPECT_EQ(view->GetSource()->GetTextUtf8(), "mine\nstays");
}

TEST_F(ViewKeys, TypingAndCaretPlacement)
{
    setText("");
    QTest::keyClicks(view->Widget(), "hello");
    EXPECT_EQ(text(), "hello");
    EXPECT_EQ(caret().X, 5);
    key(Qt::Key_Return);
    QTest::keyClicks(view->Widget(), "x");
    EXPECT_EQ(text(), "hello\nx");
    EXPECT_EQ(caret().Y, 1);
    key(Qt::Key_Z, kCtrl);
    EXPECT_EQ(text(), "hello\n");
    QTest::keyClicks(view->Widget(), "x");
    key(Qt::Key_Home);
    EXPECT_EQ(caret().X, 0);
    key(Qt::Key_End);
    EXPECT_EQ(caret().X, 1);
    // Ctrl+letters never type control characters.
    key(Qt::Key_W, kCtrl);
    EXPECT_EQ(text(), "hello\nx");
}

TEST_F(ViewKeys, CtrlJShowsCodeTemplatesInEveryScheme)
{
    for (const char* name : schemes) {
        SCOPED_TRACE(name);
        view->SetKeyMapping(name);
        view->SetTemplatesType("Custom");
        TMemoCodeTemplates* t = view->GetCodeTemplates();
        t->Clear();
        t->AddTemplate("begin", "block", "begin|end");
        setText("b");
        src()->JumpTo(1, 0);
        key(Qt::Key_J, kCtrl);
        EXPECT_EQ(text(), "beginend");
        EXPECT_EQ(caret().X, 5);
        // With several matches the list opens and stays open; nothing is typed.
        t->AddTemplate("bold", "bold", "<b>|</b>");
        setText("x ");
        src()->JumpTo(2, 0);
        key(Qt::Key_J, kCtrl);
        EXPECT_TRUE(view->PopupListVisible());
        EXPECT_EQ(text(), "x ");
        key(Qt::Key_Escape);
        EXPECT_FALSE(view->PopupListVisible());
    }
}

// After Ctrl+A the caret stands at the end: a caret key there does not move it, yet without
// Shift it ends the selection, so that the next letter is added instead of replacing the text.
TEST_F(ViewKeys, CaretKeyWithoutShiftEndsTheSelectionWhereTheCaretStays)
{
    // The caret stops at the end of a line, so that Right at the end does not move.
    src()->SetOptions(src()->GetOptions() | OptionBit(soOverwriteBlocks) | OptionBit(soLimitEOL));
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        bool ends;
    } cases[] = {
        {"Ctrl+End", Qt::Key_End, kCtrl, true},     {"End", Qt::Key_End, kNone, true},
        {"Right", Qt::Key_Right, kNone, true},      {"Down", Qt::Key_Down, kNone, true},
        {"Page Down", Qt::Key_PageDown, kNone, true}, {"Ctrl+Right", Qt::Key_Right, kCtrl, true},
        {"Shift+Right", Qt::Key_Right, kShift, false}, {"Shift+Ctrl+End", Qt::Key_End, kShift | kCtrl, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setText("one\ntwo");
        key(Qt::Key_A, kCtrl);
        ASSERT_EQ(src()->GetSelectionType(), stStreamSel);
        key(c.key, c.mods);
        EXPECT_EQ(src()->GetSelectionType() == stNotSelected, c.ends);
        QTest::keyClicks(view->Widget(), "x");
        EXPECT_EQ(text(), c.ends ? "one\ntwox" : "x");
    }
    // Blocks that persist survive every caret move.
    src()->SetOptions(src()->GetOptions() | OptionBit(soPersistentBlocks));
    setText("one\ntwo");
    key(Qt::Key_A, kCtrl);
    key(Qt::Key_End, kCtrl);
    EXPECT_EQ(src()->GetSelectionType(), stStreamSel);
}
