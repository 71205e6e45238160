// The view's dialogs as a person meets them: keys go to the window that has the input, as the
// window system routes them (on the X server: real keys), and after a dialog closes the view
// gets them again.
#include "view_fixture.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

struct DialogKeys : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        InstallMemoDialogs();
        x = XServer::Get();
        if (x) {
            ASSERT_TRUE(x->Show(view->Widget()));
        }
    }
    // A key to the window that has the input, as the window system delivers it: a window that
    // a modal one blocks never sees it.
    void press(const char* XName, Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        if (x) {
            x->Key(XName);
            return;
        }
        QWidget* active = QApplication::activeWindow();
        ASSERT_NE(active, nullptr);
        QTest::keyClick(active->windowHandle(), Key, Mods);
        QApplication::processEvents();
    }
    // The Find dialog, once it has the input, answers its first showing with What and Return and
    // every later one with Escape; Shown counts the showings.
    void answerFind(const char* What, int& Shown, const char* Picture = nullptr)
    {
        ZoveduSession().OnDialogShown = [this, What, &Shown, Picture](TForm* F) {
            ++Shown;
            auto* s = static_cast<TSrchDialog*>(F);
            ASSERT_TRUE(QTest::qWaitFor([F] { return QApplication::activeWindow() == F->Widget(); }, 5000));
            if (Picture) SaveScreenshot(F, Picture);
            if (Shown == 1) {
                s->SearText->Q()->lineEdit()->setText(What);
                press("Return", Qt::Key_Return);
            } else {
                press("Escape", Qt::Key_Escape);
            }
        };
    }
    // Printable text to the window that has the input.
    void type(const char* Text)
    {
        if (x) {
            x->Type(Text);
            return;
        }
        QWidget* active = QApplication::activeWindow();
        ASSERT_NE(active, nullptr);
        for (const char* c = Text; *c; ++c) QTest::keyClick(active->windowHandle(), *c);
        QApplication::processEvents();
    }
    bool viewActive()
    {
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == view->Widget(); }, 5000);
    }
    // A key sent to the X server reaches the view when the application reads it, which under
    // load may be a moment after the harness saw its marker: the outcome is waited for.
    static bool eventually(const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 5000); }
    XServer* x = nullptr;
};

}  // namespace

TEST_F(DialogKeys, TypingAndF3ReachTheViewAfterTheFindDialogCloses)
{
    setText("one two one two one");
    int shown = 0;
    answerFind("two", shown, "TSrchDialog_keys");
    // Ctrl+F, "two", Return: the first match is selected and the view has the keys again.
    press("ctrl+f", Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return shown == 1; }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(viewActive());
    EXPECT_TRUE(eventually([&] { return caret() == TMemoPoint{7, 0}; }));
    press("F3", Qt::Key_F3);
    EXPECT_TRUE(eventually([&] { return caret() == TMemoPoint{15, 0}; })) << "F3 finds the next one";
    press("End", Qt::Key_End);
    press("exclam", Qt::Key_Exclam);
    EXPECT_TRUE(eventually([&] { return text() == "one two one two one!"; })) << text();

    // Ctrl+F closed with Escape: the keys reach the view again.
    press("ctrl+f", Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return shown == 2; }));
    ASSERT_TRUE(viewActive());
    press("Home", Qt::Key_Home);
    EXPECT_TRUE(eventually([&] { return caret() == TMemoPoint{0, 0}; }));
    press("question", Qt::Key_Question);
    EXPECT_TRUE(eventually([&] { return text() == "?one two one two one!"; })) << text();
}

// A Find dialog cancelled while the last match is still selected: F3 goes on to the next match
// of the whole text, not a search inside the selected match, with the match selected or not and
// with the word at the caret taken into the dialog or not.
TEST_F(DialogKeys, F3AfterTheFindDialogClosedWithEscapeFindsTheNextMatch)
{
    // The fixture's session keeps the UI until the view is gone, so the UI outlives the test body.
    static struct Infos : TZoveduSourceUI {
        std::vector<std::string> shown;
        void ShowInfo(const std::string& Text) override { shown.push_back(Text); }
    } infos;
    infos.shown.clear();
    SetMemoSourceUI(&infos);
    for (int opts = 0; opts < 4; ++opts) {
        SCOPED_TRACE(opts);
        TStringsOptions o = src()->GetOptions() & ~(OptionBit(soFindTextAtCursor) | OptionBit(soSelectFoundText));
        if (opts & 1) o |= OptionBit(soFindTextAtCursor);
        if (opts & 2) o |= OptionBit(soSelectFoundText);
        src()->SetOptions(o);
        setText("one two one two one\nthree two");
        src()->JumpTo(0, 0);
        int shown = 0;
        answerFind("two", shown);
        press("ctrl+f", Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(eventually([&] { return shown == 1; }));
        ASSERT_TRUE(viewActive());
        EXPECT_TRUE(eventually([&] { return caret() == TMemoPoint{7, 0}; }));
        press("ctrl+f", Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(eventually([&] { return shown == 2; }));
        ASSERT_TRUE(viewActive());
        EXPECT_EQ(caret(), (TMemoPoint{7, 0})) << "Escape leaves the caret where it was";
        press("F3", Qt::Key_F3);
        EXPECT_TRUE(eventually([&] { return caret() == TMemoPoint{15, 0}; })) << caret().X;
        press("F3", Qt::Key_F3);
        EXPECT_TRUE(eventually([&] { return caret() == TMemoPoint{9, 1}; })) << caret().X;
        EXPECT_EQ(infos.shown, std::vector<std::string>{});
        infos.shown.clear();
    }
}

// The replace dialog driven by keys alone: Tab goes from the text to find to its replacement,
// each label's Alt letter goes to its field, a field keeps showing its text once left, and the
// texts of the last time come back selected, so that typing replaces them.
TEST_F(DialogKeys, ReplaceDialogByTabAndByAltLetters)
{
    const struct {
        const char* name;
        std::vector<std::string> steps;  // "=text" types, anything else is a key
    } ways[] = {
        {"tab", {"=fine tea", "Tab", "=green tea"}},
        {"alt letters", {"alt+r", "=green tea", "alt+t", "=fine tea"}},
        {"again, replacing the texts shown", {"=fine tea", "Tab", "=green tea"}},
    };
    // The dialog opens with the texts of the last time, not the word at the caret.
    src()->SetOptions(src()->GetOptions() & ~OptionBit(soFindTextAtCursor));
    int round = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        setText("fine tea, Fine tea and fine teas");
        src()->JumpTo(0, 0);
        bool done = false;
        std::string findShown, replShown;
        ZoveduSession().OnDialogShown = [&](TForm* F) {
            auto* r = dynamic_cast<TReplDialog*>(F);
            ASSERT_NE(r, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([F] { return QApplication::activeWindow() == F->Widget(); }, 5000));
            if (round == 2) {
                // The last texts are back, and the one with the focus is selected.
                EXPECT_EQ(r->SearText->Q()->currentText().toStdString(), "fine tea");
                EXPECT_EQ(r->ReplText->Q()->currentText().toStdString(), "green tea");
                EXPECT_EQ(r->SearText->Q()->lineEdit()->selectedText().toStdString(), "fine tea");
            }
            for (const std::string& step : w.steps) {
                if (step[0] == '=')
                    type(step.c_str() + 1);
                else
                    press(step.c_str(), step == "Tab" ? Qt::Key_Tab : step == "alt+r" ? Qt::Key_R : Qt::Key_T,
                          step == "Tab" ? Qt::NoModifier : Qt::AltModifier);
            }
            EXPECT_TRUE(eventually([&] { return r->ReplText->GetText() == "green tea" && r->SearText->GetText() == "fine tea"; }))
                << r->SearText->GetText() << " / " << r->ReplText->GetText() << " focus "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
            EXPECT_FALSE(r->CaseSens->GetChecked()) << "no key reached the options";
            findShown = r->SearText->Q()->currentText().toStdString();
            replShown = r->ReplText->Q()->currentText().toStdString();
            SaveScreenshot(F, "TReplDialog_keys_" + std::to_string(round));
            press("alt+a", Qt::Key_A, Qt::AltModifier);
            done = true;
        };
        press("ctrl+r", Qt::Key_R, Qt::ControlModifier);
        ASSERT_TRUE(eventually([&] { return done; }));
        ASSERT_TRUE(viewActive());
        EXPECT_EQ(findShown, "fine tea") << "the field left shows its text";
        EXPECT_EQ(replShown, "green tea");
        EXPECT_TRUE(eventually([&] { return text() == "green tea, green tea and green teas"; })) << text();
        ++round;
    }
    ZoveduSession().OnDialogShown = nullptr;
}
