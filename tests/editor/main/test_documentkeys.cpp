// The editing keys of a document as a person presses them in the main window: bookmarks, undo
// back to the saved text, the overwrite mode shared by every document, Enter's indentation,
// word jumps, brackets and the inserted GUID. On the X server the keys go through the server;
// elsewhere straight to the document's view.
#include "tool_test_util.h"

#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_ui.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "editor/main/editbind.h"
#include "editor/main/optioncmds.h"
#include "platform/visual/screenshot.h"
#include "tests/xserver.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace {

struct DocumentKeys : MainWindowTest {
    XServer* x = nullptr;
    TMemoSourceUI* previousUi = nullptr;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        BindEditCommands(form);
        // The find and replace windows, as the program's start installs them.
        previousUi = SetMemoSourceUI(nullptr);
        InstallMemoDialogs();
        // The main window of the program, as its start makes it: the window that takes the
        // input back when a box closes while no window had it.
        Application->SetMainForm(form);
        x = XServer::Get();
    }
    void TearDown() override
    {
        SetMemoSourceUI(previousUi);
        Application->SetMainForm(nullptr);
        MainWindowTest::TearDown();
    }
    // Opens a document of Text and puts the keyboard into its view.
    fileinfoclass* openText(const std::string& name, const std::string& text)
    {
        fileinfoclass* d = open(file(name, text));
        if (x) {
            EXPECT_TRUE(x->Focus(form->Widget()));
            x->Click(form->ZOVedu->Widget(),
                     QPoint(form->ZOVedu->PaintX() + 20, form->ZOVedu->LineHeight() / 2));
            x->Settle();
        } else {
            form->ZOVedu->SetFocus();
        }
        EXPECT_TRUE(QTest::qWaitFor([this] { return form->ZOVedu->Focused(); }, 5000));
        return d;
    }
    // One key: an X key name, or the Qt key and modifiers for the offscreen run.
    void press(const char* XName, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        if (x) {
            x->Key(XName);
            x->Settle();
        } else if (Key == Qt::Key_BracketLeft && Modifiers == Qt::ControlModifier) {
            // A keyboard's Ctrl+[ comes with the Escape character, not with '['.
            QTest::sendKeyEvent(QTest::Click, form->ZOVedu->Widget(), Key, QStringLiteral("\x1b"), Modifiers);
        } else {
            QTest::keyClick(form->ZOVedu->Widget(), Key, Modifiers);
        }
    }
    void type(const std::string& Text)
    {
        if (x) {
            x->Type(Text);
            x->Settle();
        } else {
            QTest::keyClicks(form->ZOVedu->Widget(), QString::fromStdString(Text));
        }
    }
    TMemoPoint caret() { return doc()->source->GetCaretPoint(); }
    bool eventually(const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 5000); }
    void closeAll()
    {
        for (int i = 0; i < 8 && doc(); ++i) {
            doc()->source->SetModified(false);
            form->FileCloseAllClick(nullptr);
        }
    }
};

}  // namespace

// Ctrl+Shift+3 sets bookmark 3 on the caret line, Ctrl+3 brings the caret back to it from the
// end of the text, and a second Ctrl+Shift+3 on that line clears it.
TEST_F(DocumentKeys, BookmarkKeysSetJumpAndClear)
{
    fileinfoclass* d = openText("marks.txt", "one\ntwo\nthree\nfour\nfive\n");
    press("ctrl+Home", Qt::Key_Home, Qt::ControlModifier);
    press("Down", Qt::Key_Down);
    press("Right", Qt::Key_Right);
    press("ctrl+shift+3", Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(eventually([&] { return d->source->FGetBookmark(1) == 3; }));
    SaveScreenshot(form, "TQorQEForm_bookmark_3");
    press("ctrl+End", Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(caret().Y, 4);
    press("ctrl+3", Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return caret() == (TMemoPoint{1, 1}); })) << caret().X << "," << caret().Y;
    press("ctrl+shift+3", Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(eventually([&] { return d->source->FGetBookmark(1) == 0; }));
    EXPECT_EQ(d->source->GetTextUtf8(), "one\ntwo\nthree\nfour\nfive");
    closeAll();
}

// Typing marks the document's tab as changed; Ctrl+Z back to the text as loaded takes the mark
// away again, and Ctrl+Y puts both back.
TEST_F(DocumentKeys, UndoBackToTheLoadedTextClearsTheTabsMark)
{
    fileinfoclass* d = openText("undo.txt", "alpha\nbeta\n");
    type("xy");
    EXPECT_TRUE(eventually([&] { return d->source->GetModified() && d->shownmodified == 0; }));
    press("ctrl+z", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return d->source->GetTextUtf8() == "alpha\nbeta"; }))
        << d->source->GetTextUtf8();
    EXPECT_TRUE(eventually([&] { return !d->source->GetModified() && d->shownmodified == 1; }));
    press("ctrl+y", Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return d->source->GetModified() && d->shownmodified == 0; }));
    closeAll();
}

// Insert switches every document into overwrite mode: a letter typed in the second document
// replaces the character under the caret; Insert again types in front of it.
TEST_F(DocumentKeys, OverwriteModeIsOneForAllDocuments)
{
    openText("first.txt", "abc\n");
    press("Insert", Qt::Key_Insert);
    ASSERT_TRUE(eventually([] { return TCustomMemoSource::GetOverwrite(); }));
    fileinfoclass* second = openText("second.txt", "abc\n");
    press("ctrl+Home", Qt::Key_Home, Qt::ControlModifier);
    type("X");
    EXPECT_TRUE(eventually([&] { return second->source->GetTextUtf8() == "Xbc"; }))
        << second->source->GetTextUtf8();
    press("Insert", Qt::Key_Insert);
    EXPECT_TRUE(eventually([] { return !TCustomMemoSource::GetOverwrite(); }));
    type("Y");
    EXPECT_TRUE(eventually([&] { return second->source->GetTextUtf8() == "XYbc"; }))
        << second->source->GetTextUtf8();
    closeAll();
}

// Enter at the end of an indented line indents the new line the same; Ctrl+Right and
// Ctrl+Left jump by words; Ctrl+[ goes to the matching bracket; Ctrl+Shift+G inserts a GUID.
TEST_F(DocumentKeys, EnterWordJumpsBracketsAndGuid)
{
    fileinfoclass* d = openText("keys.txt", "    indented\n(a (b) c)\n");
    press("ctrl+Home", Qt::Key_Home, Qt::ControlModifier);
    press("End", Qt::Key_End);
    press("Return", Qt::Key_Return);
    type("x");
    EXPECT_TRUE(eventually([&] { return d->source->GetTextUtf8() == "    indented\n    x\n(a (b) c)"; }))
        << d->source->GetTextUtf8();

    // Ctrl+Right from the line's start passes the indentation; Ctrl+Left from there, with only
    // blanks before the caret, goes to the end of the line above.
    press("Home", Qt::Key_Home);
    press("ctrl+Right", Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(caret(), (TMemoPoint{4, 1}));
    press("ctrl+Left", Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(caret(), (TMemoPoint{12, 0}));

    press("ctrl+End", Qt::Key_End, Qt::ControlModifier);
    press("Home", Qt::Key_Home);
    press("ctrl+bracketleft", Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return caret() == (TMemoPoint{8, 2}); })) << caret().X << "," << caret().Y;

    press("ctrl+End", Qt::Key_End, Qt::ControlModifier);
    press("ctrl+shift+g", Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(eventually([&] {
        const std::string last = MemoToUtf8(d->source->GetStoredLine(2));
        return last.size() == 9 + 42 && last.rfind("(a (b) c)['{", 0) == 0 && last.substr(48) == "}']";
    })) << d->source->GetTextUtf8();
    SaveScreenshot(form, "TQorQEForm_document_keys");
    closeAll();
}

// Ctrl+F opens the find window over the document; the text typed there and Enter find the first
// match from the top whatever the caret, F3 the next one, and a further F3 says that nothing more
// was found and leaves the caret after the last match.
TEST_F(DocumentKeys, FindThenFindAgainUntilNothingIsLeft)
{
    fileinfoclass* d = openText("find.txt", "one two\nthree one\nfour");
    press("ctrl+End", Qt::Key_End, Qt::ControlModifier);
    bool typed = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (typed || !modal || !modal->isVisible()) return;
        typed = true;
        SaveScreenshot(modal, "TSrchDialog_document");
        if (x) {
            x->Type("one");
            x->Key("Return");
        } else {
            QTest::keyClicks(QApplication::focusWidget(), "one");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
    });
    poll.start();
    press("ctrl+f", Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return typed && !QApplication::activeModalWidget(); }));
    poll.stop();
    EXPECT_TRUE(eventually([&] { return caret() == (TMemoPoint{3, 0}); })) << caret().X << "," << caret().Y;
    EXPECT_EQ(d->source->GetSelectionType(), stNotSelected);
    EXPECT_EQ(d->source->FoundRect.Left, 0);

    press("F3", Qt::Key_F3);
    EXPECT_TRUE(eventually([&] { return caret() == (TMemoPoint{9, 1}); })) << caret().X << "," << caret().Y;
    EXPECT_EQ(ui.callCount(), 0u);

    press("F3", Qt::Key_F3);
    EXPECT_TRUE(eventually([&] { return ui.callCount() == 1; }));
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "Search string 'one' not found");
    EXPECT_EQ(caret(), (TMemoPoint{9, 1}));
    EXPECT_EQ(d->source->GetTextUtf8(), "one two\nthree one\nfour");
    closeAll();
}

namespace {

// Pixels of Rect in Image that differ from the colour at its top left corner.
int inkIn(const QImage& Image, const QRect& Rect)
{
    const QRect r = Rect.intersected(Image.rect());
    if (r.isEmpty()) return 0;
    const QRgb back = Image.pixel(r.topLeft());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Image.pixel(x, y) != back) ++n;
    return n;
}

}  // namespace

// View > Special Symbols shows the end-of-line mark after each line's text and the end-of-file
// text on the row below the last line, and takes them away again; the text stays as it was.
TEST_F(DocumentKeys, SpecialSymbolsShowLineEndsAndTheEndOfTheFile)
{
    fileinfoclass* d = openText("symbols.txt", "ab\nline two\n");
    // The caret out of the way of the probes.
    press("ctrl+End", Qt::Key_End, Qt::ControlModifier);
    TZOVedu* view = form->ZOVedu;
    auto shown = [&] {
        if (x) return x->Shown(view->Widget());
        return view->Widget()->grab().toImage();
    };
    const int w = view->GetAveCharWidth(), h = view->LineHeight(), left = view->PaintX();
    // After "ab" on the first row, and the start of the row below the last line.
    const QRect afterFirstLine(left + 2 * w + 1, 1, w - 2, h - 2);
    const QRect belowLastLine(left + 1, 2 * h + 1, 6 * w, h - 2);
    auto marks = [&] { return std::pair{inkIn(shown(), afterFirstLine), inkIn(shown(), belowLastLine)}; };
    ASSERT_FALSE(view->HasOption(moDrawSpecialSymbols));
    EXPECT_EQ(marks(), (std::pair{0, 0}));

    click("ViewSpecialSymbols");
    ASSERT_TRUE(view->HasOption(moDrawSpecialSymbols));
    EXPECT_TRUE(eventually([&] {
        const auto m = marks();
        return m.first > 0 && m.second > 0;
    })) << marks().first
        << " " << marks().second;
    SaveScreenshot(form, "TQorQEForm_special_symbols");

    click("ViewSpecialSymbols");
    EXPECT_TRUE(eventually([&] {
        return marks() == std::pair{0, 0};
    })) << marks().first
        << " " << marks().second;
    EXPECT_EQ(d->source->GetTextUtf8(), "ab\nline two");
    EXPECT_FALSE(d->source->GetModified());
    closeAll();
}

// Ctrl+R with "Prompt on replace": the question names the text and No skips that match; F3 asks
// about the next one, where All replaces the rest without asking; one Ctrl+Z gives the text
// back as it was before All.
TEST_F(DocumentKeys, ReplaceAsksThenReplacesTheRestAndUndoesAsOne)
{
    fileinfoclass* d = openText("replace.txt", "one two one\none three one");
    std::vector<std::string> questions;
    bool filled = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        for (int i = 0; i < Screen->FormCount(); ++i) {
            TCustomForm* f = Screen->Forms(i);
            if (!f->GetVisible() || f->Widget() != modal) continue;
            if (auto* r = dynamic_cast<TReplDialog*>(f); r && !filled) {
                filled = true;
                SaveScreenshot(r, "TReplDialog_document");
                r->SearText->Q()->lineEdit()->setText("one");
                r->ReplText->Q()->lineEdit()->setText("1");
                r->PromptRepl->SetChecked(true);
                if (x)
                    x->Click(r->OKBut->Widget(), QPoint(5, 5));
                else
                    r->OKBut->Click();
            } else if (auto* q = dynamic_cast<TReplaceQuestion*>(f);
                       q && !modal->property("answered").toBool()) {
                // Each box is answered once (the next one may take the freed one's address).
                modal->setProperty("answered", true);
                questions.push_back(q->Question->GetCaption());
                if (questions.size() == 1) SaveScreenshot(q, "TReplaceQuestion_document");
                TButton* b = questions.size() == 1 ? q->NoBut : q->AllBut;
                if (x)
                    x->Click(b->Widget(), QPoint(5, 5));
                else
                    b->Click();
            }
        }
    });
    poll.start();
    press("ctrl+r", Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return questions.size() == 1 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(d->source->GetTextUtf8(), "one two one\none three one");
    press("F3", Qt::Key_F3);
    EXPECT_TRUE(eventually([&] { return questions.size() == 2 && !QApplication::activeModalWidget(); }));
    poll.stop();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "Replace this occurence of 'one'?");
    EXPECT_EQ(questions[1], questions[0]);
    EXPECT_TRUE(eventually([&] { return d->source->GetTextUtf8() == "one two 1\n1 three 1"; }))
        << d->source->GetTextUtf8();
    if (x) {
        EXPECT_TRUE(eventually([&] { return form->ZOVedu->Focused(); }))
            << "the keys come back to the document";
    }
    press("ctrl+z", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return d->source->GetTextUtf8() == "one two one\none three one"; }))
        << d->source->GetTextUtf8();
    closeAll();
}

// With Options > Word Wrap a long line of words breaks at the window's edge after a blank: the
// document shows more rows than it has lines, End stops at the end of the caret's row, Down moves
// to the next row of the same line; switched off it is one row again, and back on the same
// rows; the text never changes.
TEST_F(DocumentKeys, WordWrapBreaksALongLineIntoRowsOfTheWindow)
{
    BindOptionCommands(form);
    std::string longLine;
    for (int i = 0; i < 40; ++i) longLine += "word" + std::to_string(10 + i) + " ";
    longLine.pop_back();
    fileinfoclass* d = openText("wrap.txt", longLine + "\nshort");
    TZOVedu* view = form->ZOVedu;
    if (!view->GetWordWrap()) click("OptionsWordWrap");
    ASSERT_TRUE(view->GetWordWrap());
    EXPECT_TRUE(eventually([&] { return view->VisualLineCount() > 2; })) << view->VisualLineCount();
    const int wrapped = view->VisualLineCount();
    // Every row of the long line ends after a blank and fits into the text area.
    const int columns = (view->ClientWidth() - view->PaintX()) / view->GetAveCharWidth();
    const int rows = view->VisualLineCount() - 1;  // the short line takes the last row
    std::string joined;
    for (int r = 0; r < rows; ++r) {
        const int length = view->GetWBStringLength(0, r) - 1;
        EXPECT_LE(length, columns) << "row " << r;
        const std::string piece = longLine.substr(joined.size(), size_t(length));
        if (r + 1 < rows) {
            EXPECT_EQ(piece.back(), ' ') << "row " << r << ": " << piece;
        }
        joined += piece;
    }
    EXPECT_EQ(joined, longLine);
    SaveScreenshot(form, "TQorQEForm_word_wrap");

    press("ctrl+Home", Qt::Key_Home, Qt::ControlModifier);
    press("End", Qt::Key_End);
    const int firstRow = view->GetWBStringLength(0, 0) - 1;
    EXPECT_EQ(caret().Y, 0);
    EXPECT_GE(caret().X, firstRow - 1);
    EXPECT_LE(caret().X, firstRow);
    press("Home", Qt::Key_Home);
    press("Down", Qt::Key_Down);
    EXPECT_EQ(caret(), (TMemoPoint{firstRow, 0})) << caret().X << "," << caret().Y;

    click("OptionsWordWrap");
    EXPECT_TRUE(eventually([&] { return !view->GetWordWrap() && view->VisualLineCount() == 2; }));
    click("OptionsWordWrap");
    EXPECT_TRUE(eventually([&] { return view->GetWordWrap() && view->VisualLineCount() == wrapped; }));
    EXPECT_EQ(d->source->GetTextUtf8(), longLine + "\nshort");
    EXPECT_FALSE(d->source->GetModified());
    closeAll();
}
