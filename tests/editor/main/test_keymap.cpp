// The editor's default key bindings as a person presses them in the main window on the X
// server: chords whose second key is also a menu shortcut (Ctrl+K Ctrl+C, Ctrl+Q Ctrl+S) run
// the chord's command, and the single keys that no menu claims reach the document; Ctrl+F and
// Ctrl+R open the editor's find and replace dialogs as windows of the program. The document's
// text and caret are read back after each sequence.
#include "tool_test_util.h"

#include "tests/editor/main/bare_form_test.h"

#include "components/editor/view/zovedu_dialogs.h"
#include "components/editor/view/zovedu_session.h"
#include "editor/main/editbind.h"
#include "platform/visual/screenshot.h"
#include "tests/xserver.h"
#include "tools/editview/editview_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>

#include <map>
#include <set>

namespace {

// The X name of a virtual key for the key walks below (empty for a key the walks do not know).
std::string xKeyName(uint16_t VK)
{
    if ((VK >= '0' && VK <= '9')) return std::string(1, char(VK));
    if (VK >= 'A' && VK <= 'Z') return std::string(1, char(VK - 'A' + 'a'));
    if (VK >= VK_F1 && VK <= VK_F12) return "F" + std::to_string(VK - VK_F1 + 1);
    if (VK >= VK_NUMPAD0 && VK <= VK_NUMPAD9) return "KP_" + std::to_string(VK - VK_NUMPAD0);
    // clang-format off
    static const std::map<uint16_t, const char*> names = {
        {VK_BACK, "BackSpace"}, {VK_TAB, "Tab"}, {VK_RETURN, "Return"}, {VK_ESCAPE, "Escape"},
        {VK_PRIOR, "Prior"}, {VK_NEXT, "Next"}, {VK_END, "End"}, {VK_HOME, "Home"},
        {VK_LEFT, "Left"}, {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},
        {VK_INSERT, "Insert"}, {VK_DELETE, "Delete"}, {VK_MULTIPLY, "KP_Multiply"}, {VK_ADD, "KP_Add"},
        {VK_SUBTRACT, "KP_Subtract"}, {VK_DECIMAL, "KP_Decimal"}, {VK_DIVIDE, "KP_Divide"},
        {VK_OEM_4, "bracketleft"}, {VK_OEM_6, "bracketright"},
    };
    // clang-format on
    const auto n = names.find(VK);
    return n == names.end() ? std::string() : n->second;
}

// The character a key types on the server's US layout (0 for none): digits and their shifted
// signs, the keypad's signs; with Ctrl a letter types a control character, not a letter.
char32_t typedCharOf(uint16_t VK, TShiftState Shift)
{
    if (VK >= '0' && VK <= '9') return (Shift & ssShift) ? char32_t(")!@#$%^&*("[VK - '0']) : char32_t(VK);
    switch (VK) {
        case VK_MULTIPLY: return U'*';
        case VK_ADD: return U'+';
        case VK_SUBTRACT: return U'-';
        case VK_DIVIDE: return U'/';
        default: return 0;
    }
}

std::string chordName(uint16_t VK, TShiftState Shift)
{
    std::string c;
    if (Shift & ssCtrl) c += "ctrl+";
    if (Shift & ssShift) c += "shift+";
    return c + xKeyName(VK);
}

// Every key a scheme binds with Ctrl or Shift+Ctrl, and every keypad key it binds, pressed on the
// X server as the first key: the binding takes the key, so it types nothing, whether or not its
// command could act (Ctrl+1 with bookmark 1 not set, Shift+Ctrl+5 opening Find). Dialogs that a
// key opens are closed with Esc. The text starts as letters and blanks, and no command of such a
// key puts its character there, so the key's own character in the text is the fault.
struct KeyWalk {
    XServer* x;
    TZcCustomControl* view;
    TCustomMemoSource* source;
    std::vector<std::string> faults;
    int walked = 0;

    void walk(const std::string& Scheme, const std::function<bool(uint16_t, TShiftState)>& Skip = {})
    {
        std::set<std::pair<uint16_t, TShiftState>> keys;
        TKeyList* list = view->Keys();
        for (int i = 0; i < list->Count(); ++i) {
            const TKeyData* k = list->Items(i);
            if (k->RequiredState != 0 && k->RequiredState != AnyKeyState) continue;
            const bool keypad = k->Key >= VK_NUMPAD0 && k->Key <= VK_DIVIDE;
            const bool ctrl = k->Shift == ssCtrl || k->Shift == ssCShift;
            if ((ctrl || (keypad && !(k->Shift & ssAlt))) && (!Skip || !Skip(k->Key, k->Shift)))
                keys.insert({k->Key, k->Shift});
        }
        ZoveduSession().OnDialogShown = [this](TForm* F) {
            if (!QTest::qWaitFor([F] { return QApplication::activeWindow() == F->Widget(); }, 5000))
                faults.push_back(F->GetCaption() + " did not take the input");
            x->Key("Escape");
        };
        for (const auto& [vk, shift] : keys) {
            const std::string chord = chordName(vk, shift);
            if (xKeyName(vk).empty()) {
                faults.push_back(Scheme + ": no X name for key " + std::to_string(vk));
                continue;
            }
            source->SetTextUtf8("alpha beta\ngamma delta\n");
            source->SetModified(false);
            source->SetInsertMode();
            source->JumpTo(2, 0);
            view->KeyState = 0;
            QApplication::clipboard()->setText("clip");
            if (!view->Focused() || QApplication::activeWindow() != view->Widget()->window()) {
                x->Focus(view->Widget()->window());
                view->SetFocus();
                if (!QTest::qWaitFor([this] { return view->Focused(); }, 5000))
                    faults.push_back(Scheme + ": the view did not get the focus back");
            }
            x->Key(chord);
            x->Settle();
            ++walked;
            const char32_t typed = typedCharOf(vk, shift);
            const std::u32string text = QString::fromStdString(source->GetTextUtf8()).toStdU32String();
            if (typed && text.find(typed) != std::u32string::npos)
                faults.push_back(Scheme + ": " + chord + " typed its character: [" + source->GetTextUtf8() +
                                 "]");
        }
        ZoveduSession().OnDialogShown = nullptr;
        view->KeyState = 0;
        source->SetModified(false);
    }
};

struct DefaultKeyMap : MainWindowTest {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The Edit and Search menus' commands as the program binds them (the Tags menu and its
        // shortcuts come with the window), so that their shortcuts compete with the view's keys.
        BindEditCommands(form);
        InstallMemoDialogs();
    }
    void TearDown() override
    {
        ZoveduSession().OnDialogShown = nullptr;
        MainWindowTest::TearDown();
    }
    // Opens Text in a document and clicks into its first row.
    TCustomMemoSource* openAndClick(XServer* X, const std::string& Path)
    {
        fileinfoclass* d = open(Path);
        EXPECT_NE(d, nullptr);
        if (!d) return nullptr;
        EXPECT_TRUE(X->Focus(form->Widget()));
        X->Click(form->ZOVedu->Widget(), QPoint(form->ZOVedu->PaintX() + 20, form->ZOVedu->LineHeight() / 2));
        X->Settle();
        EXPECT_TRUE(QTest::qWaitFor([this] { return form->ZOVedu->Focused(); }, 5000));
        return d->source;
    }
    // qor-editview's window on Text with the scheme Scheme, given the input focus.
    std::unique_ptr<TEditView> editView(XServer* X, const char* Scheme, const std::string& Text)
    {
        TEditViewOptions o;
        o.Scheme = Scheme;
        std::unique_ptr<TEditView> v = OpenEditView(file("schemes.txt", Text), o);
        EXPECT_TRUE(X->Focus(v->Widget()));
        return v;
    }
    static bool caretAt(TCustomMemoSource* S, int32_t X, int32_t Y)
    {
        const TMemoPoint p = S->GetCaretPoint();
        return p.X == X && p.Y == Y;
    }
    static bool eventually(const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 5000); }
};

TEST_F(DefaultKeyMap, KeysReachTheDocumentInTheMainWindow)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    const std::string path = file("keys.html", "one two\nthree\n");
    TCustomMemoSource* s = openAndClick(x, path);
    ASSERT_NE(s, nullptr);
    fileinfoclass* d = doc();

    const struct {
        const char* what;
        const char* text;
        TMemoPoint caret;
        std::vector<const char*> keys;
        const char* after;
        TMemoPoint caretAfter;  // {-1, -1}: not checked
    } cases[] = {
        {"Ctrl+K T marks the word, Ctrl+K Ctrl+C duplicates it, not Copy",
         "one two\n",
         {4, 0},
         {"ctrl+k", "t", "ctrl+k", "ctrl+c"},
         "one twotwo",
         {-1, -1}},
        {"Ctrl+Q Ctrl+S goes to the line start, not Save",
         "one two\n",
         {5, 0},
         {"ctrl+q", "ctrl+s"},
         "one two",
         {0, 0}},
        {"Ctrl+Q Ctrl+C goes to the end of the text, not Copy",
         "a\nbc\n",
         {0, 0},
         {"ctrl+q", "ctrl+c"},
         "a\nbc",
         {2, 1}},
        {"Ctrl+Q Ctrl+Y deletes to the line end",
         "one two\nx\n",
         {3, 0},
         {"ctrl+q", "ctrl+y"},
         "one\nx",
         {3, 0}},
        {"Ctrl+Y deletes the line", "one\ntwo\nthree\n", {1, 1}, {"ctrl+y"}, "one\nthree", {-1, -1}},
        {"Shift+Ctrl+Y deletes to the line end", "one two\n", {3, 0}, {"ctrl+shift+y"}, "one", {3, 0}},
        {"Ctrl+T deletes the word right", "one two\n", {4, 0}, {"ctrl+t"}, "one ", {4, 0}},
        {"Ctrl+Backspace deletes the word left", "one two\n", {7, 0}, {"ctrl+BackSpace"}, "one ", {4, 0}},
        {"Alt+Backspace undoes, Shift+Alt+Backspace redoes",
         "one two\n",
         {7, 0},
         {"ctrl+BackSpace", "alt+BackSpace", "shift+alt+BackSpace", "alt+BackSpace"},
         "one two",
         {-1, -1}},
        {"Insert switches to overwriting", "abc\n", {0, 0}, {"Insert", "x", "Insert", "y"}, "xybc", {2, 0}},
        {"Shift+Ctrl+I indents, Shift+Ctrl+U outdents the marked line",
         "a\nb\n",
         {0, 1},
         {"ctrl+k", "l", "ctrl+shift+i", "ctrl+shift+u", "ctrl+shift+i"},
         "a\n b",
         {-1, -1}},
        {"Ctrl+[ goes to the matching bracket", "(ab)\n", {0, 0}, {"ctrl+bracketleft"}, "(ab)", {3, 0}},
        {"Ctrl+K 3 sets bookmark 3, Ctrl+Q 3 goes there",
         "one\ntwo\n",
         {2, 1},
         {"ctrl+k", "3", "ctrl+Home", "ctrl+q", "3"},
         "one\ntwo",
         {2, 1}},
        {"a key with no chord binding ends the chord and acts as a first key: Ctrl+K Delete",
         "abc\n",
         {1, 0},
         {"ctrl+k", "Delete"},
         "ac",
         {1, 0}},
        {"arrows move in any chord state and end it: Ctrl+K Right, then b types b",
         "ac\n",
         {0, 0},
         {"ctrl+k", "Right", "b"},
         "abc",
         {2, 0}},
        {"Ctrl+K B, Ctrl+K K mark a block, Ctrl+K Y deletes it",
         "one two\n",
         {0, 0},
         {"ctrl+k", "b", "ctrl+Right", "ctrl+k", "k", "ctrl+k", "y"},
         "two",
         {-1, -1}},
        {"Shift+Alt+arrows mark a column (its right edge included), Ctrl+Del deletes it",
         "abc\ndef\n",
         {0, 0},
         {"shift+alt+Right", "shift+alt+Down", "ctrl+Delete"},
         "c\nf",
         {-1, -1}},
        {"Ctrl+Alt+Q quotes the marked line",
         "a\nb\n",
         {0, 0},
         {"ctrl+k", "l", "ctrl+alt+q"},
         ">a\nb",
         {-1, -1}},
        {"Ctrl+K Ctrl+N upper-cases the block, Ctrl+K Ctrl+O lower-cases it, not New or Open",
         "ab cd\n",
         {0, 0},
         {"ctrl+k", "t", "ctrl+k", "ctrl+n", "ctrl+End", "ctrl+k", "t", "ctrl+k", "ctrl+n", "ctrl+k",
          "ctrl+o"},
         "AB cd",
         {-1, -1}},
        {"Ctrl+K Ctrl+I indents the block, not Italic",
         "a\nb\n",
         {0, 1},
         {"ctrl+k", "l", "ctrl+k", "ctrl+i"},
         "a\n b",
         {-1, -1}},
        {"Ctrl+Q Ctrl+B goes to the block start, not Bold",
         "one two\n",
         {4, 0},
         {"ctrl+k", "b", "ctrl+End", "ctrl+k", "k", "ctrl+q", "ctrl+b"},
         "one two",
         {4, 0}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s->SetTextUtf8(c.text);
        s->SetModified(false);
        s->SetInsertMode();
        s->JumpTo(c.caret.X, c.caret.Y);
        const std::string onDisk = readFile(path);
        for (const char* k : c.keys) {
            if (std::string(k).size() == 1)
                x->Type(k);
            else
                x->Key(k);
        }
        x->Settle();
        EXPECT_TRUE(QTest::qWaitFor([&] { return lines(s->GetTextUtf8()) == c.after; }, 5000))
            << "[" << lines(s->GetTextUtf8()) << "]";
        if (c.caretAfter.X >= 0) {
            const TMemoPoint p = s->GetCaretPoint();
            EXPECT_EQ(p.X, c.caretAfter.X);
            EXPECT_EQ(p.Y, c.caretAfter.Y);
        }
        EXPECT_EQ(readFile(path), onDisk) << "no menu command saved the file";
        EXPECT_EQ(doc(), d) << "no menu command opened another document";
        EXPECT_TRUE(form->ZOVedu->Focused()) << "the keys stay in the document";
        if (++n == 1) SaveScreenshot(form, "TQorQEForm_default_keymap");
    }
    s->SetModified(false);
}

// A key acts on the document in sight: after switching tabs, Ctrl+Y and Ctrl+K Ctrl+N change the
// document shown, never the one the view showed when its keys were bound.
TEST_F(DefaultKeyMap, KeysActOnTheDocumentInSightAfterATabSwitch)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    fileinfoclass* first = open(file("first.html", "one\ntwo\n"));
    TCustomMemoSource* second = openAndClick(x, file("second.html", "three\nfour\n"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto texts = [&] {
        return lines(first->source->GetTextUtf8()) + "|" + lines(second->GetTextUtf8());
    };
    const struct {
        int tab;
        std::vector<const char*> keys;
        const char* after;
    } steps[] = {
        {0, {"ctrl+y"}, "two|three\nfour"},
        {1, {"ctrl+y"}, "two|four"},
        {0, {"ctrl+k", "l", "ctrl+k", "ctrl+n"}, "TWO|four"},
        {1, {"ctrl+k", "l", "ctrl+k", "ctrl+n"}, "TWO|FOUR"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.after);
        form->SelectTab(nullptr, step.tab, 0);
        ASSERT_TRUE(x->Focus(form->Widget()));
        x->Click(form->ZOVedu->Widget(), QPoint(form->ZOVedu->PaintX() + 2, form->ZOVedu->LineHeight() / 2));
        ASSERT_TRUE(eventually([this] { return form->ZOVedu->Focused(); }));
        doc()->source->JumpTo(0, 0);
        for (const char* k : step.keys) {
            if (std::string(k).size() == 1)
                x->Type(k);
            else
                x->Key(k);
        }
        EXPECT_TRUE(eventually([&] { return texts() == step.after; })) << texts();
    }
    first->source->SetModified(false);
    second->SetModified(false);
}

// Ctrl+F shows "Find Text" with its Help button, the typed text is found from the caret, and
// F3 finds the next match; Ctrl+R shows "Replace Text" and Replace All replaces every match.
TEST_F(DefaultKeyMap, FindAndReplaceDialogsFromTheMainWindow)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    TCustomMemoSource* s = openAndClick(x, file("find.html", "alpha beta alpha\nbeta\n"));
    ASSERT_NE(s, nullptr);
    s->SetOptions(s->GetOptions() & ~OptionBit(soFindTextAtCursor));
    s->JumpTo(0, 0);
    const auto caretIs = [s](int32_t X, int32_t Y) { return caretAt(s, X, Y); };

    std::string caption;
    bool helpShown = false;
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        ASSERT_TRUE(QTest::qWaitFor([F] { return QApplication::activeWindow() == F->Widget(); }, 5000));
        caption = F->GetCaption();
        auto* find = dynamic_cast<TSrchDialog*>(F);
        ASSERT_NE(find, nullptr);
        helpShown = find->HelpBut->GetVisible();
        SaveScreenshot(F, "TQorQEForm_find_dialog");
        x->Type("alpha");
        x->Key("Return");
    };
    x->Key("ctrl+f");
    EXPECT_TRUE(eventually([&] { return caretIs(5, 0); })) << s->GetCaretPoint().X;
    EXPECT_EQ(caption, "Find Text");
    EXPECT_TRUE(helpShown) << "the program offers its help page";
    EXPECT_TRUE(eventually([this] { return form->ZOVedu->Focused(); })) << "the keys go back to the document";
    x->Key("F3");
    EXPECT_TRUE(eventually([&] { return caretIs(16, 0); })) << s->GetCaretPoint().X;
    // Ctrl+L and Ctrl+E find the next match too.
    for (const char* key : {"ctrl+l", "ctrl+e"}) {
        x->Key("ctrl+Home");
        x->Key(key);
        EXPECT_TRUE(eventually([&] { return caretIs(5, 0); })) << key << " " << s->GetCaretPoint().X;
    }

    caption.clear();
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        ASSERT_TRUE(QTest::qWaitFor([F] { return QApplication::activeWindow() == F->Widget(); }, 5000));
        caption = F->GetCaption();
        auto* repl = dynamic_cast<TReplDialog*>(F);
        ASSERT_NE(repl, nullptr);
        repl->PromptRepl->SetChecked(false);
        repl->OriginGroup->SetItemIndex(1);
        repl->SearText->Q()->lineEdit()->selectAll();
        x->Type("beta");
        x->Key("Tab");
        x->Type("gamma");
        SaveScreenshot(F, "TQorQEForm_replace_dialog");
        x->Key("alt+a");
    };
    x->Key("ctrl+r");
    EXPECT_TRUE(eventually([&] { return lines(s->GetTextUtf8()) == "alpha gamma alpha\ngamma"; }))
        << s->GetTextUtf8();
    EXPECT_EQ(caption, "Replace Text");
    EXPECT_TRUE(eventually([this] { return form->ZOVedu->Focused(); }));

    // The find dialog of the next Ctrl+F remembers the text searched for; Escape changes nothing.
    std::vector<std::string> history;
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        ASSERT_TRUE(QTest::qWaitFor([F] { return QApplication::activeWindow() == F->Widget(); }, 5000));
        auto* find = dynamic_cast<TSrchDialog*>(F);
        ASSERT_NE(find, nullptr);
        for (int i = 0; i < find->SearText->Items()->Count(); ++i)
            history.push_back(find->SearText->Items()->Strings(i));
        x->Key("Escape");
    };
    const TMemoPoint before = s->GetCaretPoint();
    x->Key("ctrl+f");
    EXPECT_TRUE(eventually([&] { return !history.empty(); }));
    EXPECT_EQ(history, std::vector<std::string>{"alpha"});
    EXPECT_TRUE(eventually([this] { return form->ZOVedu->Focused(); }));
    EXPECT_TRUE(caretIs(before.X, before.Y));
    s->SetModified(false);
}

// The other schemes as qor-editview offers them (--keys), typed on the X server into its window:
// Brief's Home Home and marking mode, and Epsilon's Emacs keys.
TEST_F(DefaultKeyMap, BriefInQorEditview)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    std::unique_ptr<TEditView> view = editView(x, "Brief", "ab\ncd\nef\ngh\n");
    TCustomMemoSource* s = view->GetSource();
    const auto caretIs = [s](int32_t X, int32_t Y) { return caretAt(s, X, Y); };
    // Home goes to the line's start, a second Home to the text's start.
    s->JumpTo(1, 1);
    x->Key("Home");
    EXPECT_TRUE(eventually([&] { return caretIs(0, 1); }));
    x->Key("Home");
    EXPECT_TRUE(eventually([&] { return caretIs(0, 0); }));
    // Home, Down: the line start, then down; the next Home is a first Home again.
    s->JumpTo(1, 1);
    x->Key("Home");
    x->Key("Down");
    x->Key("Home");
    EXPECT_TRUE(eventually([&] { return caretIs(0, 2); }))
        << s->GetCaretPoint().X << "," << s->GetCaretPoint().Y;
    // Alt+A, Down, Down extends a stream selection by two lines; Esc clears it and ends the mode.
    s->JumpTo(0, 0);
    x->Key("alt+a");
    x->Key("Down");
    x->Key("Down");
    EXPECT_TRUE(eventually(
        [&] { return s->GetSelectionType() == stStreamSel && s->GetSelectionRect().Bottom == 2; }));
    x->Key("Escape");
    EXPECT_TRUE(eventually([&] { return s->GetSelectionType() == stNotSelected; }));
    x->Key("Down");
    EXPECT_TRUE(eventually([&] { return s->GetCaretPoint().Y == 3; })) << s->GetCaretPoint().Y;
    EXPECT_EQ(s->GetSelectionType(), stNotSelected) << "the mode ended with Esc";
    SaveScreenshot(view.get(), "TEditView_brief_keys");
    s->SetModified(false);
}

// Ctrl+O Ctrl+G in qor-editview asks for a line in the input-line dialog and goes there.
TEST_F(DefaultKeyMap, GoToLineDialogInQorEditview)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    std::unique_ptr<TEditView> view = editView(x, "Default", "a\nb\nc\nd\n");
    TCustomMemoSource* s = view->GetSource();
    std::string caption;
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        ASSERT_TRUE(QTest::qWaitFor([F] { return QApplication::activeWindow() == F->Widget(); }, 5000));
        caption = F->GetCaption();
        SaveScreenshot(F, "TEditView_go_to_line");
        x->Key("ctrl+a");
        x->Type("3");
        x->Key("Return");
    };
    x->Key("ctrl+o");
    x->Key("ctrl+g");
    EXPECT_TRUE(eventually([&] { return s->GetCaretPoint().Y == 2; })) << s->GetCaretPoint().Y;
    EXPECT_EQ(caption, "Go to line Number");
    EXPECT_TRUE(eventually([&] { return QApplication::activeWindow() == view->Widget(); }))
        << "the keys go back to the view";
    x->Type("z");
    EXPECT_TRUE(eventually([&] { return lines(s->GetTextUtf8()).find("zc") != std::string::npos; }))
        << s->GetTextUtf8();
    s->SetModified(false);
}

TEST_F(DefaultKeyMap, EpsilonInQorEditview)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    std::unique_ptr<TEditView> view = editView(x, "Epsilon", "ab\ncd\n");
    TCustomMemoSource* s = view->GetSource();
    const auto caretIs = [s](int32_t X, int32_t Y) { return caretAt(s, X, Y); };
    // Ctrl+E and Ctrl+A go to the line's end and start; Ctrl+X Ctrl+U undoes the typing.
    s->JumpTo(1, 0);
    x->Key("ctrl+e");
    EXPECT_TRUE(eventually([&] { return caretIs(2, 0); }));
    x->Key("ctrl+a");
    EXPECT_TRUE(eventually([&] { return caretIs(0, 0); }));
    x->Type("z");
    EXPECT_TRUE(eventually([&] { return lines(s->GetTextUtf8()).rfind("zab\n", 0) == 0; }));
    x->Key("ctrl+x");
    x->Key("ctrl+u");
    EXPECT_TRUE(eventually([&] { return lines(s->GetTextUtf8()).rfind("ab\n", 0) == 0; }))
        << s->GetTextUtf8();
    s->SetModified(false);
}

// In qor-editview every scheme's Ctrl, Shift+Ctrl and keypad keys type nothing.
TEST_F(DefaultKeyMap, BoundKeysTypeNothingInEveryScheme)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    for (const char* scheme : {"Default", "Classic", "Brief", "Epsilon", "Visual Studio"}) {
        SCOPED_TRACE(scheme);
        std::unique_ptr<TEditView> view = editView(x, scheme, "alpha beta\n");
        KeyWalk w{x, view.get(), view->GetSource(), {}, 0};
        w.walk(scheme);
        for (const std::string& f : w.faults) ADD_FAILURE() << f;
        EXPECT_GT(w.walked, 0);
    }
    // Keys that no binding takes still type: the walk can see a typed character.
    std::unique_ptr<TEditView> view = editView(x, "Default", "ab\n");
    TCustomMemoSource* s = view->GetSource();
    s->JumpTo(1, 0);
    for (const char* k : {"KP_Add", "KP_Subtract", "KP_Multiply", "shift+1"}) x->Key(k);
    EXPECT_TRUE(eventually([&] { return lines(s->GetTextUtf8()) == "a+-*!b"; })) << s->GetTextUtf8();
    s->SetModified(false);
    SaveScreenshot(view.get(), "TEditView_bound_keys_walked");
}

// In the main window the Default scheme's digit keys reach the document's bindings or the
// menus: with no bookmark set, Ctrl+digit and Shift+Ctrl+digit leave the text as it was, and
// Ctrl+digit leaves the document unchanged.
TEST_F(DefaultKeyMap, DigitKeysTypeNothingInTheMainWindow)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    TCustomMemoSource* s = openAndClick(x, file("digits.html", "alpha beta\n"));
    ASSERT_NE(s, nullptr);
    KeyWalk w{x, form->ZOVedu, s, {}, 0};
    w.walk("qor", [](uint16_t VK, TShiftState) { return VK < '0' || VK > '9'; });
    for (const std::string& f : w.faults) ADD_FAILURE() << f;
    EXPECT_EQ(w.walked, 20);
    for (const char* k : {"ctrl+1", "ctrl+9"}) {
        s->SetTextUtf8("alpha\n");
        s->SetModified(false);
        x->Key(k);
        x->Settle();
        EXPECT_EQ(lines(s->GetTextUtf8()), "alpha") << k;
        EXPECT_FALSE(s->GetModified()) << k << " left the document unchanged";
    }
    SaveScreenshot(form, "TQorQEForm_digit_keys");
}

// qor-editview's own Ctrl+S saves only as a first key: Ctrl+Q Ctrl+S is the view's chord.
TEST_F(DefaultKeyMap, ChordBeforeEditviewSave)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    std::unique_ptr<TEditView> view = editView(x, "Default", "one two\n");
    TCustomMemoSource* s = view->GetSource();
    const std::string onDisk = readFile(view->FileName);
    s->JumpTo(3, 0);
    x->Type("x");
    x->Key("ctrl+q");
    x->Key("ctrl+s");
    EXPECT_TRUE(eventually([&] { return caretAt(s, 0, 0); })) << s->GetCaretPoint().X;
    EXPECT_EQ(readFile(view->FileName), onDisk) << "the chord saved nothing";
    EXPECT_TRUE(s->GetModified());
    x->Key("ctrl+s");
    EXPECT_TRUE(eventually([&] { return !s->GetModified(); })) << "Ctrl+S alone saves";
    EXPECT_EQ(readFile(view->FileName), "onex two\n");
}

// Go to line with a text that is no number: the person is told, the caret stays, the chord is
// over and the view takes typing again.
TEST_F(DefaultKeyMap, GoToLineTellsATextThatIsNoNumber)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    std::unique_ptr<TEditView> view = editView(x, "Default", "a\nb\nc\n");
    TCustomMemoSource* s = view->GetSource();
    s->JumpTo(0, 1);
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        ASSERT_TRUE(QTest::qWaitFor([F] { return QApplication::activeWindow() == F->Widget(); }, 5000));
        x->Key("ctrl+a");
        x->Type("abc");
        x->Key("Return");
    };
    ui.clear();
    x->Key("ctrl+o");
    x->Key("ctrl+g");
    EXPECT_TRUE(eventually([&] { return ui.callCount() > 0; })) << "the error is shown";
    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "messageBox");
    EXPECT_EQ(calls[0].text, "'abc' is not a valid integer value");
    EXPECT_TRUE(caretAt(s, 0, 1));
    EXPECT_EQ(view->KeyState, 0);
    EXPECT_TRUE(eventually([&] { return QApplication::activeWindow() == view->Widget(); }));
    x->Type("z");
    EXPECT_TRUE(eventually([&] { return lines(s->GetTextUtf8()) == "a\nzb\nc"; })) << s->GetTextUtf8();
    s->SetModified(false);
}

}  // namespace
