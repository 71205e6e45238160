// Keys in the main window as a person types them on the X server: Tab indents the document in
// sight whatever else the window holds, by exactly what the editor options say and what
// qor-editview's view inserts for the same keys, and a caret key after Ctrl+A ends the
// selection. The document texts are read back after each sequence.
#include "tool_test_util.h"

#include "tests/editor/main/bare_form_test.h"

#include "editor/app/editoroptions.h"
#include "editor/main/editbind.h"
#include "platform/visual/screenshot.h"
#include "tests/xserver.h"
#include "tools/editview/editview_window.h"

#include <QApplication>
#include <QTimer>

#include <fstream>

namespace {

const char* const Page = "<p>one</p>\n<p>two</p>\n<p>three</p>\n";

struct EditorKeys : MainWindowTest {
    XServer* x = nullptr;
    std::vector<fileinfoclass*> docs;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The Edit and Search menus' commands, as the program binds them.
        BindEditCommands(form);
    }

    // Opens Count documents of the same text, the last one in sight, with the second editor
    // pane collapsed or split, and clicks into the document's second row.
    void openDocuments(int Count, bool Split)
    {
        for (int i = 0; i < Count; ++i) docs.push_back(open(file("page" + std::to_string(i) + ".html", Page)));
        const bool split = form->EditorSplitPanel->GetProportion() < 1.0f;
        if (split != Split) form->ViewSplitViewClick(nullptr);
        ASSERT_TRUE(x->Focus(form->Widget()));
        x->Settle();
        const int row = form->ZOVedu->LineHeight() * 3 / 2;
        x->Click(form->ZOVedu->Widget(), QPoint(form->ZOVedu->PaintX() + 20, row));
        x->Settle();
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->ZOVedu->Focused(); }, 5000));
    }
    // The texts of every open document and of the second pane's buffer, "\n" line ends.
    std::vector<std::string> texts()
    {
        std::vector<std::string> r;
        for (fileinfoclass* d : docs) r.push_back(lines(d->source->GetTextUtf8()));
        r.push_back(lines(form->ZOVedu2->GetSource()->GetTextUtf8()));
        return r;
    }
    bool eventually(const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 5000); }

    // A key as a person presses it: on the X server, else to the modal dialog that is up or to
    // the document view.
    void press(const char* XName, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        if (x) {
            x->Key(XName);
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->windowHandle())
            QTest::keyClick(modal->windowHandle(), Key, Modifiers);
        else
            QTest::keyClick(form->ZOVedu->Widget(), Key, Modifiers);
    }
    // The keys in the document view (on the X server a click into its first row).
    void intoTheView()
    {
        if (x) {
            ASSERT_TRUE(x->Focus(form->Widget()));
            x->Click(form->ZOVedu->Widget(),
                     QPoint(form->ZOVedu->PaintX() + 20, form->ZOVedu->LineHeight() / 2));
            x->Settle();
        } else {
            form->ZOVedu->SetFocus();
        }
        ASSERT_TRUE(eventually([this] { return form->ZOVedu->Focused(); }));
    }
    // F4, then Enter in Editor Options as soon as it is up: OK with nothing changed.
    void editorOptionsOk()
    {
        bool pressed = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TEditorOptionsForm* d = EditorOptionsForm;
            if (pressed || !d || !d->GetVisible()) return;
            pressed = true;
            EXPECT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d->Widget(); }, 5000));
            press("Return", Qt::Key_Return);
        });
        poll.start();
        press("F4", Qt::Key_F4);
        EXPECT_TRUE(eventually([&] { return pressed && !EditorOptionsForm->GetVisible(); }));
        poll.stop();
    }
    // Ctrl+Home, Down to the row, Home, then the keys, then Ctrl+S.
    void typeAtRowStartAndSave(int Row, const std::function<void()>& Keys)
    {
        press("ctrl+Home", Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < Row; ++i) press("Down", Qt::Key_Down);
        press("Home", Qt::Key_Home);
        Keys();
        press("ctrl+s", Qt::Key_S, Qt::ControlModifier);
        if (x) x->Settle();
    }
};

// The page after End, Tab, a, Tab, b on its second line with the default options: one tab
// character for each Tab.
const char* const IndentedTwice = "<p>one</p>\n<p>two</p>\ta\tb\n<p>three</p>";

TEST_F(EditorKeys, TabIndentsTheDocumentInSight)
{
    x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    const struct {
        int documents;
        bool split;
    } cases[] = {{1, false}, {3, false}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.documents) + (c.split ? " split" : " one pane"));
        openDocuments(c.documents, c.split);
        fileinfoclass* current = doc();
        ASSERT_EQ(current, docs.back());
        std::vector<std::string> before = texts();
        // End, Tab, a letter, Tab, a letter: all on the document's second line.
        x->Key("End");
        x->Key("Tab");
        x->Type("a");
        x->Key("Tab");
        x->Type("b");
        x->Settle();
        EXPECT_TRUE(eventually([&] { return texts()[docs.size() - 1] == IndentedTwice; })) << texts()[docs.size() - 1];
        // Nothing else changed: the other documents, and the second pane's buffer unless it
        // shows the same document.
        std::vector<std::string> after = before;
        after[docs.size() - 1] = texts()[docs.size() - 1];
        if (form->ZOVedu2->GetSource() == current->source) after.back() = after[docs.size() - 1];
        EXPECT_EQ(texts(), after);
        EXPECT_TRUE(form->ZOVedu->Focused()) << "the keys stay in the document";
        SaveScreenshot(form, "TQorQEForm_tab_" + std::to_string(c.documents) + (c.split ? "_split" : ""));
        // Every document closed for the next case, without asking.
        for (fileinfoclass* d : docs) d->source->SetModified(false);
        form->FileCloseAllClick(nullptr);
        docs.clear();
    }
}

// The most memory this process has held at once, in KB.
long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Ctrl+Home, Down, End, Tab, a, Tab, b: on the X server as a person types them, elsewhere
// straight to the widget.
void typeTabsOnSecondLine(XServer* X, QWidget* W)
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
                {"Down", Qt::Key_Down, Qt::NoModifier},
                {"End", Qt::Key_End, Qt::NoModifier},
                {"Tab", Qt::Key_Tab, Qt::NoModifier},
                {"a", Qt::Key_A, Qt::NoModifier},
                {"Tab", Qt::Key_Tab, Qt::NoModifier},
                {"b", Qt::Key_B, Qt::NoModifier}};
    for (const auto& k : keys) {
        if (X)
            X->Key(k.name);
        else
            QTest::keyClick(W, k.key, k.modifiers);
    }
    if (X) X->Settle();
}

// One Tab inserts one tab character or the blanks up to the next stop, as the editor options
// and the configured stops say, and the same as qor-editview's view given the same buffer
// options. Runs offscreen and on the X server.
TEST_F(EditorKeys, OneTabInsertsWhatTheOptionsSay)
{
    x = XServer::Get();
    const std::string blanks10(10, ' '), blanks14(14, ' ');
    const struct {
        const char* name;
        bool tabCharacter, smartTab;
        const char* stops;
        std::string firstLine, secondLine;
    } cases[] = {
        {"defaults", true, true, "3,6,9,12", "<p>one</p>", "<p>two</p>\ta\tb"},
        {"tabs to spaces", false, true, "3,6,9,12", "<p>one</p>", "<p>two</p>  a  b"},
        {"tabs to spaces, stops 5,20", false, false, "5,20", "<p>one</p>",
         "<p>two</p>" + blanks10 + "a" + blanks14 + "b"},
        {"smart tab under a longer line", false, true, "3,6,9,12", "<p>one</p>    more words",
         "<p>two</p>    a    b"},
        // A list reaching a billion columns never takes hold: the buffer's own stops stay.
        {"a stop beyond the farthest column", false, false, "9,1000000000", "<p>one</p>",
         "<p>two</p>" + std::string(7, ' ') + "a" + std::string(7, ' ') + "b"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int& flags = root.intf->Flags40;
        flags = c.tabCharacter ? flags | interfaceclass::UseTabCharacter : flags & ~interfaceclass::UseTabCharacter;
        flags = c.smartTab ? flags | interfaceclass::SmartTab : flags & ~interfaceclass::SmartTab;
        root.cfg->TabStops = c.stops;
        const std::string page = c.firstLine + "\n<p>two</p>\n<p>three</p>\n";
        const std::string expected = c.firstLine + "\n" + c.secondLine + "\n<p>three</p>";
        const std::string path = file("tabs" + std::to_string(n++) + ".html", page);

        fileinfoclass* d = open(path);
        if (x) {
            ASSERT_TRUE(x->Focus(form->Widget()));
            x->Click(form->ZOVedu->Widget(), QPoint(form->ZOVedu->PaintX() + 20, form->ZOVedu->LineHeight() / 2));
            x->Settle();
            ASSERT_TRUE(eventually([this] { return form->ZOVedu->Focused(); }));
        }
        typeTabsOnSecondLine(x, form->ZOVedu->Widget());
        EXPECT_EQ(lines(d->source->GetTextUtf8()), expected) << "the main window";
        SaveScreenshot(form, "TQorQEForm_tabs_" + std::to_string(n));

        // qor-editview's view on the same file, its buffer given the document's options.
        std::unique_ptr<TEditView> view = OpenEditView(path, TEditViewOptions());
        TCustomMemoSource* s = view->GetSource();
        s->SetOptions(d->source->GetOptions());
        s->SetTabStops(d->source->GetTabStops());
        s->SetDelimeters(d->source->GetDelimeters());
        if (x) {
            ASSERT_TRUE(x->Focus(view->Widget()));
        }
        typeTabsOnSecondLine(x, view->Widget());
        EXPECT_EQ(lines(s->GetTextUtf8()), expected) << "qor-editview's view";
        SaveScreenshot(view.get(), "TEditView_tabs_" + std::to_string(n));
        view.reset();

        d->source->SetModified(false);
        form->FileCloseAllClick(nullptr);
    }
    // Not one case took the editor near a gigabyte at its peak.
    EXPECT_LT(peakResidentKb(), 1024 * 1024);
}

// Ctrl+A, then a caret key where the caret already stands, then a letter: the letter is added
// at the end instead of replacing the text.
TEST_F(EditorKeys, CaretKeysAfterSelectAllKeepTheText)
{
    x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    openDocuments(1, false);
    TCustomMemoSource* src = doc()->source;
    const struct {
        const char* keys[2];
        const char* typed;
        const char* after;
    } cases[] = {
        {{"ctrl+a", "ctrl+End"}, "x", "<p>one</p>\n<p>two</p>\n<p>three</p>x"},
        {{"ctrl+a", "End"}, "y", "<p>one</p>\n<p>two</p>\n<p>three</p>y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys[1]);
        src->SetTextUtf8(Page);
        for (const char* k : c.keys) x->Key(k);
        x->Type(c.typed);
        x->Settle();
        EXPECT_TRUE(eventually([&] { return lines(src->GetTextUtf8()) == c.after; })) << src->GetTextUtf8();
    }
}

// The default options (Use Tab Character and Smart Tab ticked): Tab writes one tab character
// in every document, when it was opened, after F6, after OK in Editor Options with nothing
// changed, and after F6 again. The saved files are read back.
TEST_F(EditorKeys, TabWritesATabCharacterAfterF6AndOptionsOk)
{
    x = XServer::Get();
    int& flags = root.intf->Flags40;
    flags |= interfaceclass::UseTabCharacter | interfaceclass::SmartTab;
    const std::vector<std::string> page = {"<p>a</p>", "<p>b</p>", "<p>c</p>", "<p>d</p>", "<p>e</p>"};
    std::string bytes;
    for (const std::string& l : page) bytes += l + "\n";
    const std::string paths[] = {file("first.html", bytes), file("second.html", bytes)};
    for (const std::string& path : paths) docs.push_back(open(path));
    std::vector<std::vector<std::string>> expected(2, page);
    const auto saved = [&](size_t Doc) {
        std::string r;
        for (const std::string& l : expected[Doc]) r += l + "\n";
        return r;
    };
    const auto f6 = [&] { press("F6", Qt::Key_F6); };
    const struct {
        const char* step;
        std::function<void()> perDocument, once;
    } steps[] = {
        {"as opened", nullptr, nullptr},
        {"after F6", f6, nullptr},
        {"after OK in Editor Options", nullptr, [&] { editorOptionsOk(); }},
        {"after F6 again", f6, nullptr},
    };
    int row = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.once) {
            intoTheView();
            step.once();
        }
        for (size_t i = 0; i < docs.size(); ++i) {
            SCOPED_TRACE("document " + std::to_string(i + 1));
            form->SelectTab(nullptr, int(i), 0);
            ASSERT_EQ(doc(), docs[i]);
            intoTheView();
            if (step.perDocument) {
                step.perDocument();
                intoTheView();
            }
            const std::string letter(1, char('w' + row));
            typeAtRowStartAndSave(row, [&] {
                press("Tab", Qt::Key_Tab);
                if (x)
                    x->Type(letter);
                else
                    QTest::keyClicks(form->ZOVedu->Widget(), QString::fromStdString(letter));
            });
            expected[i][size_t(row)] = "\t" + letter + page[size_t(row)];
            EXPECT_TRUE(eventually([&] { return readFile(paths[i]) == saved(i); })) << readFile(paths[i]);
        }
        ++row;
    }
    SaveScreenshot(form, "TQorQEForm_tab_after_F6_and_options");
}

// Tab then Shift+Tab on a block of lines chosen with Shift+Down gives the saved bytes back:
// lines indented with blanks, with tabs and with both when Tab writes a tab character, and
// lines indented with blanks when it writes blanks (a block rewritten without Use Tab
// Character takes its tabs as blanks).
TEST_F(EditorKeys, TabThenShiftTabOnABlockSavesTheSameBytes)
{
    x = XServer::Get();
    const char* const blanks = "<ul>\n    <li>a\n    <li>b\n</ul>\n";
    const struct {
        bool tabCharacter;
        const char* block;
    } cases[] = {{true, blanks},
                 {true, "<ul>\n\t<li>a\n\t\t<li>b\n</ul>\n"},
                 {true, "<ul>\n\t  <li>a\n  \t<li>b\n</ul>\n"},
                 {false, blanks}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tabCharacter ? "a tab character: " : "blanks: ") + c.block);
        int& flags = root.intf->Flags40;
        flags = c.tabCharacter ? (flags | interfaceclass::UseTabCharacter)
                               : (flags & ~interfaceclass::UseTabCharacter);
        flags &= ~interfaceclass::SmartTab;
        const std::string path = file("block" + std::to_string(n++) + ".html", c.block);
        docs.push_back(open(path));
        intoTheView();
        const auto selectRows = [&] {
            press("shift+Down", Qt::Key_Down, Qt::ShiftModifier);
            press("shift+Down", Qt::Key_Down, Qt::ShiftModifier);
        };
        typeAtRowStartAndSave(1, [&] {
            selectRows();
            press("Tab", Qt::Key_Tab);
            press("shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier);
        });
        EXPECT_EQ(readFile(path), c.block) << "Tab, Shift+Tab";
        typeAtRowStartAndSave(1, [&] {
            selectRows();
            press("Tab", Qt::Key_Tab);
        });
        EXPECT_NE(readFile(path), c.block) << "Tab indents the block";
        typeAtRowStartAndSave(1, [&] {
            selectRows();
            press("shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier);
        });
        EXPECT_EQ(readFile(path), c.block) << "Tab, save, Shift+Tab";
        docs.back()->source->SetModified(false);
        form->FileCloseAllClick(nullptr);
        docs.clear();
    }
}

}  // namespace

// The Tags menu's shortcuts as a person types them into the document: each inserts its
// markup at the caret, and none is taken by the menu bar's access letters or the view's keys.
TEST_F(EditorKeys, TagShortcutsInsertTheirMarkup)
{
    x = XServer::Get();
    if (!x) GTEST_SKIP() << "needs an X server (QOR_TEST_PLATFORM=xcb under xvfb-run)";
    openDocuments(1, false);
    TCustomMemoSource* src = doc()->source;
    const struct {
        const char* chord;
        const char* text;
    } cases[] = {
        {"ctrl+b", "<b></b>"},
        {"ctrl+i", "<i></i>"},
        {"ctrl+u", "<u></u>"},
        {"alt+period", "</>"},
        {"alt+comma", "<>"},
        {"alt+shift+n", "&nbsp;"},
        {"alt+shift+apostrophe", "&quot;"},
        {"alt+shift+comma", "&lt;"},
        {"alt+shift+period", "&gt;"},
        {"alt+shift+7", "&amp;"},
        {"alt+shift+c", "&copy;"},
        {"alt+shift+t", "&#153;"},
        {"alt+n", "<noframes></noframes>"},
        {"alt+1", "<h1></h1>"},
        {"alt+6", "<h6></h6>"},
        {"ctrl+alt+o", "<ol></ol>"},
        {"ctrl+alt+u", "<ul></ul>"},
        {"ctrl+alt+l", "<li></li>"},
        {"ctrl+alt+a", "<a href=\"\"></a>"},
        {"alt+q", "<blockquote></blockquote>"},
        {"alt+b", "<br>"},
        {"ctrl+Return", "<br>\n"},
        {"alt+c", "<center></center>"},
        {"alt+m", "<!--  -->"},
        {"alt+r", "<hr>"},
        {"alt+p", "<p></p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chord);
        src->SetTextUtf8("");
        x->Key(c.chord);
        EXPECT_TRUE(eventually([&] { return lines(src->GetTextUtf8()) == c.text; })) << src->GetTextUtf8();
        EXPECT_TRUE(form->ZOVedu->Focused());
    }
}
