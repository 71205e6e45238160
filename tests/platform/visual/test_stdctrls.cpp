// Tests of the standard controls, the clipboard and the message boxes.
#include "visual_app.h"
#include "when_ready.h"

#include "platform/visual/clipbrd.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls.h"
#include "platform/visual/stdctrls_qt.h"
#include "platform/visual/tabrow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <vector>

namespace {
struct Counter : TObject {
    int n = 0;
    void Hit(TObject*) { ++n; }
};
}  // namespace

// The row of a tab control, and its tabs' texts joined with commas.
static TabRow* tabRowOf(TTabControl* Tabs)
{
    return dynamic_cast<TabRow*>(Tabs->Widget()->findChild<QWidget*>("tabs"));
}

static std::string rowTexts(TabRow* Row)
{
    std::string all;
    for (int i = 0; i < Row->count(); ++i) all += (i ? "," : "") + Row->tabText(i).toStdString();
    return all;
}

struct StdControls : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        form = new TForm(nullptr);
        form->SetCaption("Standard controls");
        form->SetBounds(40, 40, 520, 360);
    }
    void TearDown() override { delete form; }
    template <class T>
    T* add(int l, int t, int w, int h, const std::string& caption = "")
    {
        T* c = new T(form);
        c->SetBounds(l, t, w, h);
        if (!caption.empty()) c->SetCaption(caption);
        c->SetParent(form);
        return c;
    }
    TForm* form = nullptr;
};

TEST_F(StdControls, EveryKindInOneFormWithItsBehaviour)
{
    auto* label = add<TLabel>(8, 8, 0, 0, "&Name:");
    auto* edit = add<TEdit>(70, 6, 150, 24);
    auto* button = add<TButton>(230, 6, 75, 25, "OK");
    button->Default = true;
    button->ModalResult = mrOk;
    auto* check = add<TCheckBox>(8, 40, 120, 20, "Check me");
    auto* radio1 = add<TRadioButton>(140, 40, 90, 20, "First");
    auto* radio2 = add<TRadioButton>(230, 40, 90, 20, "Second");
    auto* combo = add<TComboBox>(8, 66, 150, 24);
    combo->Style = csDropDownList;
    combo->Items()->Add("alpha");
    combo->Items()->Add("beta");
    combo->SetItemIndex(1);
    auto* list = add<TListBox>(8, 96, 150, 80);
    for (const char* s : {"one", "two", "three", "four", "five", "six", "seven"}) list->Items()->Add(s);
    list->SetItemIndex(2);
    auto* group = add<TGroupBox>(170, 96, 150, 80, "Group");
    auto* inner = new TCheckBox(form);
    inner->SetCaption("Inside");
    inner->SetBounds(10, 24, 120, 20);
    inner->SetParent(group);
    auto* memo = add<TMemo>(330, 6, 180, 80);
    memo->Lines()->Add("first line");
    memo->Lines()->Add("second line");
    auto* pages = add<TPageControl>(330, 96, 180, 100);
    auto* p1 = new TTabSheet(form);
    p1->SetCaption("General");
    p1->SetPageControl(pages);
    auto* p2 = new TTabSheet(form);
    p2->SetCaption("Colours");
    p2->SetPageControl(pages);
    auto* pl = new TLabel(form);
    pl->SetCaption("On the first page");
    pl->SetBounds(8, 8, 0, 0);
    pl->SetParent(p1);
    auto* tabs = add<TTabControl>(8, 186, 200, 60);
    tabs->Tabs()->Add("HTML");
    tabs->Tabs()->Add("CSS");
    auto* track = add<TTrackBar>(220, 186, 150, 40);
    track->SetMax(20);
    track->SetPosition(5);
    auto* up = add<TUpDown>(380, 206, 17, 24);
    auto* upEdit = add<TEdit>(330, 206, 50, 24);
    up->Associate = upEdit;
    up->Max = 3;
    auto* progress = add<TProgressBar>(8, 256, 200, 16);
    progress->SetPosition(40);
    auto* bar = add<TScrollBar>(220, 256, 150, 17);
    bar->SetParams(30, 0, 100);
    auto* view = add<TListView>(380, 236, 130, 60);
    for (auto [caption, width] : {std::pair{"Name", 60}, std::pair{"Size", 50}}) {
        TListColumn* column = view->GetColumns()->Add();
        column->SetCaption(caption);
        column->SetWidth(width);
    }
    auto* panel = add<TPanel>(8, 280, 200, 30, "Panel");
    auto* status = new TStatusBar(form);
    for (auto [text, width] : {std::pair{"Line 1", 80}, std::pair{"Insert", 80}, std::pair{"Ready", 100}}) {
        TStatusPanel* part = status->GetPanels()->Add();
        part->SetText(text);
        part->SetWidth(width);
    }
    status->SetParent(form);
    form->Show();
    view->AddItem("index.html", {"12 KB"});
    view->AddItem("style.css", {"3 KB"});
    QApplication::setActiveWindow(form->Widget());
    QApplication::processEvents();
    SaveScreenshot(form, "TForm_standard_controls");

    // Typing into the edit updates its text and fires OnChange.
    Counter changes;
    edit->OnChange = TNotifyEvent(&changes, &Counter::Hit);
    edit->SetFocus();
    QTest::keyClicks(edit->Widget(), "abc");
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_EQ(changes.n, 3);
    EXPECT_EQ(label->GetWidth() > 0, true) << "the label fits its caption";

    // Enter reaches the default button, which sets the form's result.
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    EXPECT_EQ(form->GetModalResult(), mrOk);

    QTest::mouseClick(check->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_TRUE(check->GetChecked());
    radio1->SetChecked(true);
    radio2->SetChecked(true);
    EXPECT_FALSE(radio1->GetChecked());
    EXPECT_EQ(combo->GetText(), "beta");
    static_cast<QComboBox*>(combo->Widget())->setCurrentIndex(0);
    EXPECT_EQ(combo->GetItemIndex(), 0);
    EXPECT_EQ(combo->GetText(), "alpha");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(pages->GetActivePage(), p1);
    pages->SelectNextPage(true);
    EXPECT_EQ(pages->GetActivePage(), p2);
    EXPECT_FALSE(p1->GetVisible());
    up->Step(btNext);
    EXPECT_EQ(upEdit->GetText(), "1");
    up->SetPosition(99);
    EXPECT_EQ(up->GetPosition(), 3);
    progress->SetPosition(500);
    EXPECT_EQ(progress->GetPosition(), 100);
    EXPECT_EQ(track->GetPosition(), 5);
    EXPECT_EQ(bar->GetPosition(), 30);
    EXPECT_EQ(tabs->GetTabIndex(), 0);
    EXPECT_EQ(status->GetAlign(), alBottom);
    EXPECT_EQ(status->GetTop(), form->ClientHeight() - status->GetHeight());
    EXPECT_EQ(PixelOf(panel->Widget(), 100, 4), ColorToRGB(clBtnFace));
    EXPECT_EQ(PixelOf(list->Widget(), 20, 2 * list->GetItemHeight() + 3), ColorToRGB(clHighlight));
}

TEST_F(StdControls, ListBoxKeysMouseAndMessages)
{
    auto* list = add<TListBox>(8, 8, 120, 60);
    for (int i = 0; i < 10; ++i) list->Items()->Add("item " + std::to_string(i));
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    list->SetFocus();
    Counter clicks;
    list->OnClick = TNotifyEvent(&clicks, &Counter::Hit);
    QTest::mouseClick(list->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, list->GetItemHeight() + 2));
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_EQ(clicks.n, 1);
    QTest::keyClick(list->Widget(), Qt::Key_End);
    EXPECT_EQ(list->GetItemIndex(), 9);
    EXPECT_GT(list->GetTopIndex(), 0) << "the selection stays in view";
    std::string key = "ITEM 4";
    EXPECT_EQ(list->Perform(LB_FINDSTRING, WPARAM(intptr_t(-1)), LPARAM(&key)), 4);
    list->SetSorted(true);
    list->Items()->Add("a first");
    EXPECT_EQ(list->Items()->Strings(0), "a first");
}

TEST_F(StdControls, ListBoxFrameAroundItsItems)
{
    auto* list = add<TListBox>(8, 8, 120, 60);
    for (int i = 0; i < 2; ++i) list->Items()->Add("item " + std::to_string(i));
    list->SetItemIndex(0);
    form->Show();
    QApplication::processEvents();
    const TRect client = list->GetClientRect();
    EXPECT_EQ(client.Left, 1);
    EXPECT_EQ(client.Top, 1);
    EXPECT_EQ(list->ItemRect(0).Top, 1);
    EXPECT_EQ(list->ItemAtPos({5, 1}, true), 0);
    EXPECT_EQ(list->ItemAtPos({5, 1 + list->GetItemHeight()}, true), 1);
    QWidget* w = list->Widget();
    const TColor frame = ColorToRGB(clWindowFrame);
    EXPECT_EQ(PixelOf(w, 0, 0), frame);
    EXPECT_EQ(PixelOf(w, 0, 30), frame);
    EXPECT_EQ(PixelOf(w, 60, w->height() - 1), frame);
    EXPECT_EQ(PixelOf(w, 60, 2), ColorToRGB(clHighlight)) << "the selected item starts inside the frame";
    EXPECT_EQ(PixelOf(w, 60, 40), ColorToRGB(clWindow));
    SaveScreenshot(list, "TListBox_framed");

    list->SetBorderStyle(bsNone);
    QApplication::processEvents();
    EXPECT_EQ(list->GetClientRect().Left, 0);
    EXPECT_EQ(PixelOf(w, 60, 0), ColorToRGB(clHighlight));
}

TEST(Clipboard, TextAndRichTextTogether)
{
    qorTestApp();
    uint32_t rtf = RegisterClipboardFormat("Rich Text Format");
    EXPECT_EQ(RegisterClipboardFormat("rich text format"), rtf);
    Clipboard()->SetTextAndRichText("plain", "{\\rtf1 plain}");
    EXPECT_EQ(Clipboard()->GetAsText(), "plain");
    EXPECT_TRUE(Clipboard()->HasFormat(rtf));
    EXPECT_EQ(Clipboard()->GetFormat(rtf), "{\\rtf1 plain}");
    Clipboard()->SetAsText("only text");
    EXPECT_FALSE(Clipboard()->HasFormat(rtf));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
}

TEST(QtUiServiceBoxes, CaptionsButtonsAndDefaults)
{
    qorTestApp();
    EXPECT_EQ(QtFileFilter("Pages|*.htm;*.html|All|*"), "Pages (*.htm *.html);;All (*)");
    EXPECT_EQ(QtFileFilter("Programs|*.exe|All Files (*.*)|*.*;*.x"), "Programs (*.exe);;All Files (* *.x)");
    // Patterns the description names already are not shown twice.
    EXPECT_EQ(QtFileFilter("ZEVE Rezevazev Config Files (*.cfg)|*.cfg|All Files (*.*)|*.*"),
              "ZEVE Rezevazev Config Files (*.cfg);;All Files (*)");
    QtUiService ui;
    std::string seenTitle;
    int seenButtons = 0;
    auto answer = [&](int key) {
        WhenShown(QApplication::activeModalWidget, [&, key](QWidget* box) {
            seenTitle = box->windowTitle().toStdString();
            auto* message = qobject_cast<QMessageBox*>(box);
            seenButtons = message ? int(message->buttons().size()) : 0;
            QTest::keyClick(box, Qt::Key(key));
        });
    };
    using namespace qor::platform;
    answer(Qt::Key_Return);
    EXPECT_EQ(ui.messageBox(0, "Validator", "Save changes?", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(seenTitle, "Validator");
    EXPECT_EQ(seenButtons, 3);
    answer(Qt::Key_Escape);
    EXPECT_EQ(ui.messageBox(0, "Validator", "Go on?", MB_OKCANCEL), IDCANCEL);
    // The first letter of an answer answers.
    answer(Qt::Key_N);
    EXPECT_EQ(ui.messageBox(0, "Validator", "Save changes?", MB_YESNOCANCEL), IDNO);
    answer(Qt::Key_Y);
    EXPECT_EQ(ui.messageBox(0, "Validator", "Replace it?", MB_YESNO | MB_DEFBUTTON2), IDYES);
}

// A file's name in a box shows its control characters escaped: a right-to-left override does
// not turn the rest of the sentence around, an escape sequence is no part of the text. The
// box's own lines stay.
TEST(QtUiServiceBoxes, ControlCharactersOfANameShowEscaped)
{
    qorTestApp();
    QtUiService ui;
    std::string title, text;
    WhenShown(QApplication::activeModalWidget, [&](QWidget* box) {
        title = box->windowTitle().toStdString();
        if (auto* message = qobject_cast<QMessageBox*>(box)) text = message->text().toStdString();
        SaveScreenshot(box, "QMessageBox_name_with_a_right_to_left_override");
        QTest::keyClick(box, Qt::Key_Return);
    });
    using namespace qor::platform;
    ui.messageBox(
        0, "Open \"invoice\xe2\x80\xaelmth.exe\"",
        "Cannot open \"invoice\xe2\x80\xaelmth.exe\" for writing.\n\nThe \x1b[2J file is read-only.", MB_OK);
    EXPECT_EQ(title, "Open \"invoice\\u202elmth.exe\"");
    // The box may offer break places (zero-width spaces) in long words; none of them is a
    // control character.
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\xe2\x80\x8b") == 0) {
            i += 2;
            continue;
        }
        plain += text[i];
    }
    EXPECT_EQ(plain,
              "Cannot open \"invoice\\u202elmth.exe\" for writing.\n\nThe \\x1b[2J file is read-only.");
}

// A box takes its answers' underlined letters without Alt, typed where a person types them:
// to the button that has the focus.
TEST(QtUiServiceBoxes, UnderlinedLettersAnswerWithoutAlt)
{
    const int GiveUpMs = 3000;
    qorTestApp();
    QtUiService ui;
    using namespace qor::platform;
    struct Case {
        unsigned flags;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int answer;
    };
    const Case cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION, Qt::Key_N, Qt::NoModifier, IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, Qt::Key_Y, Qt::NoModifier, IDYES},
        {MB_YESNOCANCEL | MB_ICONQUESTION, Qt::Key_N, Qt::AltModifier, IDNO},
        {MB_ABORTRETRYIGNORE, Qt::Key_I, Qt::NoModifier, IDIGNORE},
        {MB_RETRYCANCEL, Qt::Key_R, Qt::NoModifier, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        bool typed = false;
        QElapsedTimer sinceTyped;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QWidget* focus = QApplication::focusWidget();
            // A box the letter left open is closed, so that the test fails instead of waiting.
            if (typed && box && sinceTyped.elapsed() > GiveUpMs) box->reject();
            if (typed || !box || !box->isVisible() || !focus || focus->window() != box) return;
            typed = true;
            sinceTyped.start();
            QTest::keyClick(focus, c.key, c.modifiers);
        });
        poll.start();
        EXPECT_EQ(ui.messageBox(0, "Confirm", "Replace this occurrence?", c.flags), c.answer);
        EXPECT_TRUE(typed);
    }
}

// A box about a name of hundreds of bytes with no break in it (a Save As refused for its length)
// shows all of its text inside the box: the name is not cut off at the box's edge, and the
// reason under it stays in sight.
TEST(QtUiServiceBoxes, ALongNameAndItsReasonStayInsideTheBox)
{
    qorTestApp();
    QtUiService ui;
    const std::string name = "/tmp/" + std::string(300, 'n') + ".html";
    const std::string texts[] = {
        name + "\nThe above file name is invalid.",
        "Error saving \"" + name + "\".\n\nCannot save " + name + ": File name too long",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(text.size() - 30));
        QString shown;
        QRect labelRect, boxRect, screenRect, needed;
        WhenShown(QApplication::activeModalWidget, [&](QWidget* box) {
            if (QLabel* label = box->findChild<QLabel*>("qt_msgbox_label")) {
                shown = label->text();
                labelRect = QRect(label->mapTo(box, QPoint(0, 0)), label->size());
                // What the text takes at the label's width, each line wrapped where the label
                // wraps it (a word longer than the line overflows).
                needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000),
                                                           int(label->alignment()) | Qt::TextWordWrap,
                                                           label->text());
            }
            boxRect = box->rect();
            screenRect = box->screen()->availableGeometry();
            SaveScreenshot(box, &text == &texts[0] ? "QMessageBox_long_name" : "QMessageBox_long_name_save");
            QTest::keyClick(box, Qt::Key_Return);
        });
        ui.messageBox(0, "Save As", text, qor::platform::MB_OK | qor::platform::MB_ICONWARNING);
        ASSERT_FALSE(shown.isEmpty());
        // The same words, whatever was done to let them wrap.
        EXPECT_EQ(QString(shown).remove(QChar(0x200B)).toStdString(), text);
        EXPECT_LE(needed.width(), labelRect.width()) << "cut off on the right";
        EXPECT_LE(needed.height(), labelRect.height()) << "lines cut off below";
        EXPECT_TRUE(boxRect.contains(labelRect));
        EXPECT_LE(boxRect.width(), screenRect.width());
    }
}

// A list without columns shows no header; one with columns shows their captions.
// A disabled control shows its text greyed, as the style draws it: the control's own text
// colour is the enabled one's only.
TEST_F(StdControls, DisabledControlsGreyTheirText)
{
    // The darkest pixel of the control as the window system shows it (0 black, 765 white).
    auto darkest = [](TWinControl* C) {
        const QImage img = ShownOnScreen(C->Widget());
        int least = 765;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                least = std::min(least, qRed(p) + qGreen(p) + qBlue(p));
            }
        return least;
    };
    std::vector<std::pair<TWinControl*, TWinControl*>> pairs;
    auto pair = [&](auto* On, auto* Off) {
        for (TWinControl* c : {static_cast<TWinControl*>(On), static_cast<TWinControl*>(Off)})
            c->GetFont()->SetColor(clBlack);
        Off->SetEnabled(false);
        pairs.emplace_back(On, Off);
    };
    pair(add<TCheckBox>(8, 8, 120, 22, "Check me"), add<TCheckBox>(140, 8, 120, 22, "Check me"));
    pair(add<TRadioButton>(8, 40, 120, 22, "Choose me"), add<TRadioButton>(140, 40, 120, 22, "Choose me"));
    auto* edit = add<TEdit>(8, 72, 120, 22);
    auto* editOff = add<TEdit>(140, 72, 120, 22);
    for (TEdit* e : {edit, editOff}) e->SetText("WWWW");
    pair(edit, editOff);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    if (XServer* x = XServer::Get()) x->Settle();
    SaveScreenshot(form, "TCheckBox_enabled_and_disabled");
    for (auto [on, off] : pairs) {
        SCOPED_TRACE(on->ClassName());
        EXPECT_LT(darkest(on), 150) << "black text";
        EXPECT_GT(darkest(off), darkest(on) + 150) << "greyed";
    }
}

TEST_F(StdControls, ListViewHeaderOnlyForItsColumns)
{
    auto* plain = add<TListView>(8, 8, 150, 80);
    auto* report = add<TListView>(170, 8, 150, 80);
    report->GetColumns()->Add()->SetCaption("Name");
    plain->AddItem("one");
    report->AddItem("one");
    form->Show();
    QApplication::processEvents();
    SaveScreenshot(form, "TListView_header_only_for_columns");
    auto* plainTree = static_cast<QTreeView*>(plain->Widget());
    auto* reportTree = static_cast<QTreeView*>(report->Widget());
    EXPECT_TRUE(plainTree->isHeaderHidden());
    EXPECT_FALSE(reportTree->isHeaderHidden());
    EXPECT_EQ(reportTree->model()->headerData(0, Qt::Horizontal).toString(), "Name");
    // Columns added later bring the header.
    plain->GetColumns()->Add()->SetCaption("File");
    EXPECT_FALSE(plainTree->isHeaderHidden());
}

// A click on a long message, or the program choosing its row, keeps the first columns in sight.
TEST_F(StdControls, ListViewNeverScrollsSidewaysToShowARow)
{
    auto* view = add<TListView>(8, 8, 300, 120);
    for (auto [caption, width] : {std::pair{"Type", 60}, std::pair{"Line", 40}, std::pair{"Message", 2000}}) {
        TListColumn* column = view->GetColumns()->Add();
        column->SetCaption(caption);
        column->SetWidth(width);
    }
    view->GetItems()->BeginUpdate();
    for (int i = 0; i < 30; ++i) view->AddItem("Error", {std::to_string(i + 1), std::string(300, 'm')});
    view->GetItems()->EndUpdate();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    auto* tree = static_cast<QTreeView*>(view->Widget());
    QScrollBar* bar = tree->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list is wider than its view";
    // A click on the message cell of the second row; the view's delayed scroll comes later.
    const QRect cell = tree->visualRect(tree->model()->index(1, 2));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 20, cell.center().y()));
    QTest::qWait(QApplication::doubleClickInterval() + 250);
    EXPECT_EQ(view->GetItemIndex(), 1);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(tree->header()->offset(), 0) << "the Type column scrolled out of sight";
    SaveScreenshot(form, "TListView_click_on_a_long_message");
    // A row chosen by the program below the view: down, not sideways.
    view->SetItemIndex(25);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(tree->model()->index(25, 0)).topLeft()));
    // A person's own sideways scroll stays where it was put.
    bar->setValue(100);
    view->SetItemIndex(2);
    EXPECT_EQ(bar->value(), 100);
}

TEST_F(StdControls, ListViewSelectsAndShowsARowWithoutRebuildingTheRows)
{
    auto* view = add<TListView>(8, 8, 200, 120);
    view->GetColumns()->Add()->SetCaption("Message");
    view->GetItems()->BeginUpdate();
    for (int i = 0; i < 1000; ++i) view->AddItem("message " + std::to_string(i));
    view->GetItems()->EndUpdate();
    form->Show();
    QApplication::processEvents();
    Counter changes;
    view->OnChange = TNotifyEvent(&changes, &Counter::Hit);
    auto* tree = static_cast<QTreeView*>(view->Widget());
    QAbstractItemModel* rows = tree->model();
    EXPECT_EQ(rows->rowCount(), 1000);
    EXPECT_EQ(rows->index(999, 0).data().toString(), "message 999");
    // Rows made again would drop these marks.
    const QPersistentModelIndex first = rows->index(0, 0);
    const QPersistentModelIndex last = rows->index(999, 0);
    auto kept = [&] { return first.isValid() && last.isValid() && last.row() == 999; };
    auto selected = [&](const QModelIndex& i) { return tree->selectionModel()->isSelected(i); };

    view->SetItemIndex(999);
    EXPECT_EQ(view->GetItemIndex(), 999);
    EXPECT_TRUE(kept()) << "the rows were made again";
    EXPECT_EQ(tree->currentIndex(), QModelIndex(last));
    EXPECT_TRUE(selected(last));
    EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(last))) << "scrolled into view";
    view->SetItemIndex(1);
    EXPECT_FALSE(selected(last));
    EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(rows->index(1, 0))));
    EXPECT_EQ(changes.n, 0) << "a change made by the program is not reported as the user's";

    // Outside the list: nothing is selected.
    for (int outside : {1000, -5}) {
        view->SetItemIndex(outside);
        EXPECT_EQ(view->GetItemIndex(), -1);
        EXPECT_FALSE(tree->selectionModel()->hasSelection());
    }
    // The user's own choice still reaches the program.
    tree->setCurrentIndex(rows->index(3, 0));
    EXPECT_EQ(view->GetItemIndex(), 3);
    EXPECT_EQ(changes.n, 1);
    EXPECT_TRUE(kept());
}

// Sub-items given with the row show in their columns, and the same lines reached as a string
// list later read and change what the row shows.
TEST_F(StdControls, ListViewSubItemsReadAndChangeThroughTheirList)
{
    auto* view = add<TListView>(8, 8, 300, 120);
    for (const char* c : {"Type", "Line", "Message"}) view->GetColumns()->Add()->SetCaption(c);
    view->AddItem("Error", {"12", "a message"});
    view->AddItem("Warning");
    form->Show();
    QApplication::processEvents();
    QAbstractItemModel* rows = static_cast<QTreeView*>(view->Widget())->model();
    auto cell = [&](int r, int c) { return rows->index(r, c).data().toString().toStdString(); };
    EXPECT_EQ(cell(0, 1), "12");
    EXPECT_EQ(cell(0, 2), "a message");
    EXPECT_FALSE(rows->index(1, 1).data().isValid());

    TStrings* lines = view->GetItems()->Items(0)->GetSubItems();
    ASSERT_EQ(lines->GetCount(), 2);
    EXPECT_EQ(lines->Get(1), "a message");
    lines->Put(1, "changed");
    EXPECT_EQ(cell(0, 2), "changed");
    lines->Insert(0, "first");
    EXPECT_EQ(cell(0, 1), "first");
    EXPECT_EQ(cell(0, 3), "");
    lines->Clear();
    EXPECT_FALSE(rows->index(0, 1).data().isValid());
    view->GetItems()->Items(1)->GetSubItems()->Add("7");
    EXPECT_EQ(cell(1, 1), "7");

    // A copy of a row takes its lines.
    TStringList given;
    given.Add("x");
    given.Add("y");
    view->GetItems()->Items(0)->SetSubItems(&given);
    view->GetItems()->Items(1)->Assign(view->GetItems()->Items(0));
    EXPECT_EQ(view->GetItems()->Items(1)->GetSubItems()->GetCount(), 2);
    EXPECT_EQ(cell(1, 2), "y");

    // Empty lines and a NUL inside one keep their places.
    view->AddItem("Comment", {"", std::string("a\0b", 3)});
    TStrings* third = view->GetItems()->Items(2)->GetSubItems();
    ASSERT_EQ(third->GetCount(), 2);
    EXPECT_EQ(third->Get(0), "");
    EXPECT_EQ(third->Get(1), std::string("a\0b", 3));
    third->Delete(0);
    EXPECT_EQ(third->Get(0), std::string("a\0b", 3));
    EXPECT_EQ(third->GetCount(), 1);
}

// More tabs than the row holds: each keeps its whole caption, the row scrolls with its arrows,
// and the tab of the page made active is scrolled into view.
TEST_F(StdControls, ATabRowTooNarrowForItsTabsScrollsInsteadOfCuttingThem)
{
    auto* pages = add<TPageControl>(8, 8, 240, 120);
    std::vector<TTabSheet*> sheets;
    for (const char* caption : {"General", "Classic", "Validator 1", "Validator 2", "Styles", "Tag Name Program",
                                "Logging", "Tools", "Network"}) {
        auto* p = new TTabSheet(form);
        p->SetCaption(caption);
        p->SetPageControl(pages);
        sheets.push_back(p);
    }
    form->Show();
    if (XServer* x = XServer::Get()) {
        ASSERT_TRUE(x->Show(form->Widget()));
    }
    auto* bar = pages->Widget()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 9);
    EXPECT_TRUE(bar->usesScrollButtons());
    EXPECT_EQ(bar->elideMode(), Qt::ElideNone);
    const QFontMetrics fm(bar->font());
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_GE(bar->tabRect(i).width(), fm.horizontalAdvance(bar->tabText(i))) << bar->tabText(i).toStdString();
    // The arrows are there and can be reached.
    int arrows = 0;
    for (QWidget* b : bar->findChildren<QToolButton*>())
        if (b->isVisibleTo(bar) && bar->rect().contains(b->geometry())) ++arrows;
    EXPECT_EQ(arrows, 2);
    // The last page made active: its tab is scrolled into the row.
    pages->SetActivePage(sheets.back());
    QApplication::processEvents();
    EXPECT_EQ(bar->currentIndex(), 8);
    const QRect last = bar->tabRect(8);
    EXPECT_GE(last.left(), 0);
    EXPECT_LE(last.right(), bar->width());
    SaveScreenshot(form, "TPageControl_scrolled_tabs");
}

// A tab control's tabs change one at a time: the selection stays on its index as before, and
// the row shows every change once the event loop has run.
TEST_F(StdControls, TabsChangeOneAtATime)
{
    auto* tabs = add<TTabControl>(8, 8, 400, 120);
    form->Show();
    if (XServer* x = XServer::Get()) {
        ASSERT_TRUE(x->Show(form->Widget()));
    }
    auto* bar = tabRowOf(tabs);
    ASSERT_NE(bar, nullptr);
    Counter changes;
    tabs->OnChange = TNotifyEvent(&changes, &Counter::Hit);
    TStrings* list = tabs->Tabs();
    list->Add("a");
    list->Add("c");
    EXPECT_EQ(tabs->GetTabIndex(), 0);
    tabs->SetTabIndex(1);
    list->Insert(1, "b");
    EXPECT_EQ(rowTexts(bar), "a,b,c");
    EXPECT_EQ(tabs->GetTabIndex(), 1);
    list->Put(2, "C");
    list->Delete(0);
    EXPECT_EQ(rowTexts(bar), "b,C");
    list->Add("d");
    list->Insert(0, "z");
    list->Delete(3);
    EXPECT_EQ(rowTexts(bar), "z,b,C");
    EXPECT_EQ(changes.n, 0) << "changes of the program are not the person's selection";

    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->currentIndex(), tabs->GetTabIndex());
    EXPECT_GT(tabs->GetClientRect().Top, 0) << "the client area starts below the tabs";
    SaveScreenshot(form, "TTabControl_changed_tabs");
    list->Clear();
    EXPECT_EQ(bar->count(), 0);
    EXPECT_EQ(tabs->GetTabIndex(), -1);
}

// Thousands of tabs added and removed as documents are opened and closed: the row places its
// tabs once per drawing, not once per change; the captions, their order and the selection are
// right afterwards, the selected tab is scrolled into view and drawn, and a click on another
// tab chooses it.
TEST_F(StdControls, ABurstOfThousandsOfTabsIsLaidOutOnce)
{
    auto* tabs = add<TTabControl>(8, 8, 480, 120);
    form->Show();
    XServer* x = XServer::Get();
    if (x) {
        ASSERT_TRUE(x->Show(form->Widget()));
    }
    TabRow* row = tabRowOf(tabs);
    ASSERT_NE(row, nullptr);
    QApplication::processEvents();
    const int before = row->layouts();
    TStrings* list = tabs->Tabs();
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        list->Add("page" + std::to_string(i) + ".html");
        tabs->SetTabIndex(i);
    }
    // Every third closed from the end, the selection following as closing does; one renamed.
    for (int i = n - 1; i >= 0; i -= 3) {
        list->Delete(i);
        tabs->SetTabIndex(std::min(i, list->Count() - 1));
    }
    list->Put(1, "renamed.html");
    tabs->SetTabIndex(1500);
    QApplication::processEvents();
    if (x) x->Settle();
    EXPECT_LE(row->layouts() - before, 3) << "the row was laid out for every change";

    ASSERT_EQ(row->count(), 2000);
    std::string expected;
    for (int i = 0, shown = 0; i < n; ++i) {
        if (i % 3 == 2) continue;
        expected += (shown ? "," : "") +
                    (shown == 1 ? std::string("renamed.html") : "page" + std::to_string(i) + ".html");
        ++shown;
    }
    EXPECT_EQ(rowTexts(row), expected);
    EXPECT_EQ(row->currentIndex(), 1500);
    EXPECT_EQ(tabs->GetTabIndex(), 1500);
    const QRect current = row->tabRect(1500);
    ASSERT_FALSE(current.isEmpty()) << "the selected tab is scrolled into view";
    EXPECT_GE(current.left(), 0);
    int arrows = 0;
    for (auto* b : row->findChildren<QToolButton*>())
        if (b->isVisibleTo(row) && row->rect().contains(b->geometry())) ++arrows;
    EXPECT_EQ(arrows, 2);
    EXPECT_LE(current.right(), row->width() - 2 * row->findChild<QToolButton*>()->width());

    // The selected tab's caption is drawn: dark text pixels inside its rectangle.
    const QImage shown = x ? x->Shown(row) : row->grab().toImage();
    int dark = 0;
    for (int py = current.top(); py <= current.bottom(); ++py)
        for (int px = current.left(); px <= current.right(); ++px)
            if (qGray(shown.pixel(px, py)) < 96) ++dark;
    EXPECT_GT(dark, 10) << "the selected tab's caption is not drawn";
    SaveScreenshot(form, "TTabControl_many_tabs");

    // A click on the tab before the selected one chooses it.
    Counter changes;
    tabs->OnChange = TNotifyEvent(&changes, &Counter::Hit);
    const QRect before1 = row->tabRect(1499);
    ASSERT_FALSE(before1.isEmpty());
    if (x)
        x->Click(row, before1.center());
    else
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, before1.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.n > 0; }, 5000));
    EXPECT_EQ(changes.n, 1);
    EXPECT_EQ(tabs->GetTabIndex(), 1499);
    EXPECT_EQ(row->currentIndex(), 1499);
}

namespace {

// Shows the form and makes it the active window, on the X server as a window manager would.
void showActive(TForm* Form)
{
    Form->Show();
    if (XServer* x = XServer::Get()) {
        ASSERT_TRUE(x->Focus(Form->Widget()));
        return;
    }
    QApplication::setActiveWindow(Form->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));
}

// A key as a person types it: to the widget that has the focus.
void typeKey(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr) << "no widget has the focus";
    QTest::keyClick(to, Key, Modifiers);
}

void typeText(const char* Text)
{
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr) << "no widget has the focus";
    QTest::keyClicks(to, Text);
}

}  // namespace

// An edit reached by Tab, Shift+Tab or its label's accelerator has its text selected, so that
// what is typed replaces the value; one whose form turned that off keeps its text and types at
// the caret, and a click places the caret where it falls.
TEST_F(StdControls, AnEditReachedByTheKeyboardSelectsItsText)
{
    auto* label = add<TLabel>(8, 10, 0, 0, "&Margin:");
    auto* margin = add<TEdit>(70, 6, 80, 24);
    auto* stops = add<TEdit>(160, 6, 80, 24);
    auto* notes = add<TEdit>(250, 6, 80, 24);
    label->FocusControl = margin;
    notes->AutoSelect = false;
    margin->SetText("80");
    stops->SetText("3,6,9");
    notes->SetText("a");
    showActive(form);
    notes->SetFocus();

    struct Step {
        const char* how;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TEdit* reached;
        const char* typed;
        const char* after;
    };
    const Step steps[] = {
        {"Alt+M", Qt::Key_M, Qt::AltModifier, margin, "100", "100"},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, stops, "4,8", "4,8"},
        {"Tab into an edit that keeps its text", Qt::Key_Tab, Qt::NoModifier, notes, "b", "ab"},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, stops, "2", "2"},
        {"Alt+M again", Qt::Key_M, Qt::AltModifier, margin, "7", "7"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.how);
        typeKey(s.key, s.modifiers);
        ASSERT_TRUE(s.reached->Focused());
        typeText(s.typed);
        EXPECT_EQ(s.reached->GetText(), s.after);
    }
    SaveScreenshot(form, "TForm_edits_reached_by_keys");

    // A click puts the caret where it falls: before the first character here.
    QTest::mouseClick(stops->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 12));
    ASSERT_TRUE(stops->Focused());
    typeText("9");
    EXPECT_EQ(stops->GetText(), "92");
}

// Ctrl+Tab and Ctrl+PageDown show the next page of a page control that holds the focus,
// Ctrl+Shift+Tab and Ctrl+PageUp the one before, skipping hidden tabs and wrapping; the focus
// goes to the page's first control. A page control on a page takes the keys first, and one
// without the focus leaves them alone.
TEST_F(StdControls, PagesChangeFromTheKeyboard)
{
    auto* outside = add<TEdit>(8, 8, 100, 24);
    auto* pages = add<TPageControl>(8, 40, 400, 200);
    std::vector<TTabSheet*> sheet;
    std::vector<TEdit*> field;
    for (const char* caption : {"General", "Hidden", "Colours", "Files"}) {
        auto* p = new TTabSheet(form);
        p->SetCaption(caption);
        p->SetPageControl(pages);
        auto* e = new TEdit(form);
        e->SetBounds(8, 8, 100, 24);
        e->SetParent(p);
        sheet.push_back(p);
        field.push_back(e);
    }
    sheet[1]->TabVisible = false;
    // On the last page, a page control of its own.
    auto* inner = new TPageControl(form);
    inner->SetBounds(8, 40, 300, 100);
    inner->SetParent(sheet[3]);
    std::vector<TEdit*> innerField;
    for (const char* caption : {"One", "Two"}) {
        auto* p = new TTabSheet(form);
        p->SetCaption(caption);
        p->SetPageControl(inner);
        auto* e = new TEdit(form);
        e->SetBounds(8, 8, 100, 24);
        e->SetParent(p);
        innerField.push_back(e);
    }
    showActive(form);
    field[0]->SetFocus();

    struct Step {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TTabSheet* shown;
        TEdit* focused;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier,
                                ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Step steps[] = {
        {"Ctrl+Tab skips the hidden tab", Qt::Key_Tab, ctrl, sheet[2], field[2]},
        {"Ctrl+PageDown", Qt::Key_PageDown, ctrl, sheet[3], field[3]},
        {"Ctrl+PageDown wraps", Qt::Key_PageDown, ctrl, sheet[0], field[0]},
        {"Ctrl+Shift+Tab wraps back", Qt::Key_Backtab, ctrlShift, sheet[3], field[3]},
        {"Ctrl+PageUp", Qt::Key_PageUp, ctrl, sheet[2], field[2]},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        typeKey(s.key, s.modifiers);
        EXPECT_EQ(pages->GetActivePage(), s.shown);
        EXPECT_TRUE(s.focused->Focused());
    }
    SaveScreenshot(form, "TPageControl_after_ctrl_tab");

    // Inside the inner pages the inner control turns its own pages.
    pages->SetActivePage(sheet[3]);
    innerField[0]->SetFocus();
    typeKey(Qt::Key_Tab, ctrl);
    EXPECT_EQ(pages->GetActivePage(), sheet[3]);
    EXPECT_EQ(inner->GetActivePageIndex(), 1);
    EXPECT_TRUE(innerField[1]->Focused());

    // With the focus outside, the pages stay.
    outside->SetFocus();
    typeKey(Qt::Key_Tab, ctrl);
    typeKey(Qt::Key_PageDown, ctrl);
    EXPECT_EQ(pages->GetActivePage(), sheet[3]);
    EXPECT_TRUE(outside->Focused());
}

// The control the keyboard moved the focus to shows it, in every style the program can run
// with: its picture with the focus differs from its picture without.
TEST_F(StdControls, TheFocusedControlShowsAFocusMarkInEveryStyle)
{
    auto* first = add<TEdit>(8, 8, 100, 24);
    auto* check = add<TCheckBox>(8, 40, 120, 22, "Check me");
    auto* radio = add<TRadioButton>(8, 70, 120, 22, "Choose me");
    auto* button = add<TButton>(8, 100, 90, 28, "Press me");
    auto* combo = add<TComboBox>(8, 136, 120, 26);
    combo->Style = csDropDownList;
    combo->Items()->Add("alpha");
    combo->SetItemIndex(0);
    // Tab rows: the chosen tab shows the mark, since the row itself takes no focus.
    auto* pages = add<TPageControl>(240, 8, 200, 100);
    for (const char* caption : {"General", "Colors"}) {
        auto* sheet = new TTabSheet(form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
    }
    auto* tabs = add<TTabControl>(240, 120, 200, 80);
    tabs->Tabs()->Add("one.html");
    tabs->Tabs()->Add("two.html");
    radio->SetTabStop(true);
    showActive(form);
    const std::vector<std::pair<const char*, TWinControl*>> controls = {
        {"check box", check}, {"radio button", radio}, {"button", button},
        {"combo box", combo}, {"page control", pages}, {"tab control", tabs}};
    const QStringList styles = QStyleFactory::keys();
    ASSERT_FALSE(styles.isEmpty());
    for (const QString& name : styles) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QStyle> style(QStyleFactory::create(name));
        ASSERT_NE(style, nullptr);
        const QList<QWidget*> all = form->Widget()->findChildren<QWidget*>() << form->Widget();
        for (QWidget* w : all) w->setStyle(style.get());
        first->SetFocus();
        for (auto [what, control] : controls) {
            SCOPED_TRACE(what);
            const QImage without = control->Widget()->grab().toImage();
            typeKey(Qt::Key_Tab);
            ASSERT_TRUE(control->Focused());
            const QImage with = control->Widget()->grab().toImage();
            EXPECT_NE(with, without) << "no focus mark";
            if (control == pages) SaveScreenshot(form, "TForm_focus_mark_" + name.toLower().toStdString());
        }
        for (QWidget* w : all) w->setStyle(nullptr);
    }
}

// A window opened from the keyboard (a shortcut, a menu reached by its letters) shows its focused
// control's mark at once, in every style; opened by a click it waits for a key, also when the
// keyboard opened it the time before. The probe: the focused button against its unfocused twin.
TEST_F(StdControls, AFormOpenedFromTheKeyboardShowsItsFocusMarkAtOnce)
{
    auto* edit = add<TEdit>(8, 8, 100, 24);
    showActive(form);
    TForm dialog(nullptr);
    dialog.SetCaption("Opened");
    dialog.SetBounds(80, 80, 240, 120);
    auto button = [&dialog](int Left) {
        auto* b = new TButton(&dialog);
        b->SetBounds(Left, 40, 90, 28);
        b->SetCaption("Same");
        b->SetParent(&dialog);
        return b;
    };
    TButton* focused = button(10);
    TButton* twin = button(120);
    const QStringList styles = QStyleFactory::keys();
    for (const QString& name : styles) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QStyle> style(QStyleFactory::create(name));
        ASSERT_NE(style, nullptr);
        const QList<QWidget*> all = dialog.Widget()->findChildren<QWidget*>() << dialog.Widget();
        for (QWidget* w : all) w->setStyle(style.get());
        struct Case {
            const char* how;
            bool byKey;
        };
        for (const Case& c : {Case{"after a key", true}, Case{"after a click", false}}) {
            SCOPED_TRACE(c.how);
            edit->SetFocus();
            if (c.byKey)
                QTest::keyClick(edit->Widget(), Qt::Key_End);
            else
                QTest::mouseClick(edit->Widget(), Qt::LeftButton);
            dialog.SetActiveControl(focused);
            showActive(&dialog);
            ASSERT_TRUE(QTest::qWaitFor([&] { return focused->Focused(); }));
            const bool marked = focused->Widget()->grab().toImage() != twin->Widget()->grab().toImage();
            if (c.byKey) {
                EXPECT_TRUE(marked) << "no focus mark";
                if (name.compare("Fusion", Qt::CaseInsensitive) == 0)
                    SaveScreenshot(&dialog, "TForm_opened_from_the_keyboard");
            } else if (name.compare("Fusion", Qt::CaseInsensitive) == 0) {
                // Other styles may always draw the mark; this one draws it only for the keyboard.
                EXPECT_FALSE(marked) << "a focus mark for a form opened by the mouse";
            }
            dialog.Hide();
            showActive(form);
        }
        for (QWidget* w : all) w->setStyle(nullptr);
    }
}

// A question asked after a key (a changed document closed by Ctrl+F4) is used from the keyboard
// at once: every style is told so when it draws the focused button. Asked after a click, the
// styles that keep the mark for the keyboard wait for a key. (The default button's highlight of
// the styles at hand looks the same either way, so the probe is what the style is given.)
TEST_F(StdControls, AQuestionAskedAfterAKeyShowsItsFocusMarkAtOnce)
{
    auto* edit = add<TEdit>(8, 8, 100, 24);
    showActive(form);
    QtUiService ui;
    using namespace qor::platform;
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "after a key" : "after a click");
        edit->SetFocus();
        if (byKey)
            QTest::keyClick(edit->Widget(), Qt::Key_End);
        else
            QTest::mouseClick(edit->Widget(), Qt::LeftButton);
        bool probed = false, forKeyboard = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            auto* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (probed || !box || !box->isVisible() || !focus || focus->window() != box) return;
            probed = true;
            QStyleOptionButton option;
            option.initFrom(focus);
            forKeyboard = option.state & QStyle::State_KeyboardFocusChange;
            if (byKey) SaveScreenshot(box, "QMessageBox_asked_after_a_key");
            box->reject();
        });
        poll.start();
        ui.messageBox(0, "Confirm", "Save changes?", MB_YESNOCANCEL | MB_ICONQUESTION);
        ASSERT_TRUE(probed);
        EXPECT_EQ(forKeyboard, byKey);
    }
}

// A question's buttons answer their underlined letters: Alt with the letter anywhere on the
// form, the letter alone while the focus is on a button (which takes no characters). In an
// edit the letter is typed; a check box and a radio button take the focus and are clicked.
TEST_F(StdControls, ButtonsAnswerTheirUnderlinedLetters)
{
    auto* yes = add<TButton>(8, 8, 75, 25, "&Yes");
    auto* no = add<TButton>(90, 8, 75, 25, "&No");
    auto* all = add<TButton>(172, 8, 75, 25, "&All");
    auto* cancel = add<TButton>(254, 8, 75, 25, "Cancel");
    auto* wrap = add<TCheckBox>(8, 40, 120, 22, "&Wrap");
    auto* down = add<TRadioButton>(8, 66, 120, 22, "&Down");
    auto* edit = add<TEdit>(8, 92, 120, 24);
    yes->ModalResult = mrYes;
    no->ModalResult = mrNo;
    all->ModalResult = mrAll;
    cancel->ModalResult = mrCancel;
    showActive(form);
    Counter clicks;
    all->OnClick = TNotifyEvent(&clicks, &Counter::Hit);

    struct Case {
        const char* what;
        TWinControl* focused;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result;
    };
    const Case cases[] = {
        {"N on Yes", yes, Qt::Key_N, Qt::NoModifier, mrNo},
        {"A on Cancel", cancel, Qt::Key_A, Qt::NoModifier, mrAll},
        {"Shift+Y on No", no, Qt::Key_Y, Qt::ShiftModifier, mrYes},
        {"Alt+N in the edit", edit, Qt::Key_N, Qt::AltModifier, mrNo},
        {"N in the edit types", edit, Qt::Key_N, Qt::NoModifier, mrNone},
        {"Ctrl+N on Yes", yes, Qt::Key_N, Qt::ControlModifier, mrNone},
        {"C on Yes: Cancel has no letter", yes, Qt::Key_C, Qt::NoModifier, mrNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->SetModalResult(mrNone);
        c.focused->SetFocus();
        typeKey(c.key, c.modifiers);
        EXPECT_EQ(form->GetModalResult(), c.result);
    }
    EXPECT_EQ(clicks.n, 1) << "one click for one letter";
    EXPECT_EQ(edit->GetText(), "n");

    // W on a button ticks the box and puts the focus on it; D chooses the radio button.
    yes->SetFocus();
    typeKey(Qt::Key_W);
    EXPECT_TRUE(wrap->GetChecked());
    EXPECT_TRUE(wrap->Focused());
    typeKey(Qt::Key_D);
    EXPECT_TRUE(down->GetChecked());
    EXPECT_TRUE(down->Focused());
    SaveScreenshot(form, "TForm_buttons_by_letters");
}
