// Forms as a person meets them: modal dialogs that give the program back its input, forms that
// open where their Position says, and captions that fit their controls.
#include "form_texts.h"
#include "visual_app.h"

#include "platform/visual/dialogs.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// A main window with an edit that holds the focus, as the editor holds its view.
struct FormsTest : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        main = new TForm(nullptr);
        main->SetCaption("Main");
        main->SetBounds(40, 40, 360, 200);
        edit = new TEdit(main);
        edit->SetParent(main);
        edit->SetBounds(10, 10, 300, 24);
        main->SetActiveControl(edit);
    }
    void TearDown() override
    {
        delete main;
        QApplication::processEvents();
    }

    // Shows the main window and gives it the input, on the X server as a window manager does.
    void showMain()
    {
        if (XServer* x = XServer::Get()) {
            ASSERT_TRUE(x->Show(main->Widget()));
        } else {
            main->Show();
            QApplication::setActiveWindow(main->Widget());
        }
        edit->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return edit->Widget()->hasFocus(); }, 5000));
    }

    // A key typed to the main window as the window system delivers it (a blocked window drops it).
    bool keyReachesMain(char Key)
    {
        const std::string before = edit->GetText();
        if (XServer* x = XServer::Get())
            x->Type(std::string(1, Key));
        else
            QTest::keyClick(main->Widget()->windowHandle(), Key);
        return QTest::qWaitFor([&] { return edit->GetText() == before + Key; }, 2000);
    }

    // A dialog with OK (default) and Cancel (answers Esc), owned by the main window.
    TForm* dialog(const char* Caption)
    {
        auto* d = new TForm(main);
        d->SetCaption(Caption);
        d->SetBorderStyle(bsDialog);
        d->SetClientWidth(200);
        d->SetClientHeight(80);
        d->Position = poOwnerFormCenter;
        auto* ok = new TButton(d);
        ok->SetParent(d);
        ok->SetBounds(20, 40, 75, 25);
        ok->SetCaption("OK");
        ok->Default = true;
        ok->ModalResult = mrOk;
        auto* cancel = new TButton(d);
        cancel->SetParent(d);
        cancel->SetBounds(105, 40, 75, 25);
        cancel->SetCaption("Cancel");
        cancel->Cancel = true;
        cancel->ModalResult = mrCancel;
        d->SetActiveControl(ok);
        return d;
    }

    // Runs Body once the form is up in its modal loop and has the input.
    static void whenUp(TForm* Form, std::function<void()> Body)
    {
        QTimer::singleShot(0, [Form, Body] {
            EXPECT_TRUE(QTest::qWaitFor(
                [Form] { return Form->Showing() && QApplication::activeWindow() == Form->Widget(); }, 5000));
            Body();
        });
    }

    // A key to the active window, by the window system or through Qt's own delivery.
    static void press(const char* XName, Qt::Key Key)
    {
        if (XServer* x = XServer::Get())
            x->Key(XName);
        else
            QTest::keyClick(QApplication::activeWindow()->windowHandle(), Key);
    }

    // The width of the frame the window system puts around a window (none without a window manager).
    static int frameOf(TForm* F)
    {
        return F->Widget()->geometry().left() - F->Widget()->frameGeometry().left();
    }

    TForm* main = nullptr;
    TEdit* edit = nullptr;
};

}  // namespace

TEST_F(FormsTest, EveryWayOutOfAModalFormGivesTheInputBack)
{
    showMain();
    struct Way {
        const char* name;
        int result;
        std::function<void(TForm*)> close;
    };
    const Way ways[] = {
        {"Return", mrOk, [](TForm*) { press("Return", Qt::Key_Return); }},
        {"Escape", mrCancel, [](TForm*) { press("Escape", Qt::Key_Escape); }},
        {"close button", mrCancel, [](TForm* d) { d->Widget()->close(); }},
        {"Close", mrCancel, [](TForm* d) { d->Close(); }},
        {"freed", mrCancel, [](TForm* d) { d->Release(); }},
    };
    char key = 'a';
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TForm* d = dialog(way.name);
        whenUp(d, [d, &way] {
            if (way.close) way.close(d);
        });
        EXPECT_EQ(d->ShowModal(), way.result);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main->Widget(); }, 5000))
            << "the window below gets the input back";
        EXPECT_TRUE(keyReachesMain(key++));
        if (std::string(way.name) != "freed") delete d;
    }
}

// A form given the focus (as a toolbar or menu command gives it back) passes it on to the
// control that had it last, so the keys go on into that control.
TEST_F(FormsTest, TheFocusGivenToAFormGoesToItsActiveControl)
{
    auto* other = new TEdit(main);
    other->SetParent(main);
    other->SetBounds(10, 40, 300, 24);
    showMain();
    other->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([other] { return other->Focused(); }, 5000));
    main->SetFocus();
    EXPECT_EQ(QApplication::focusWidget(), other->Widget());
    EXPECT_EQ(main->GetActiveControl(), other);
    if (XServer* x = XServer::Get())
        x->Type("k");
    else
        QTest::keyClick(main->Widget()->windowHandle(), 'k');
    EXPECT_TRUE(QTest::qWaitFor([other] { return other->GetText() == "k"; }, 2000)) << other->GetText();
    EXPECT_EQ(edit->GetText(), "");
}

TEST_F(FormsTest, ShortcutsOfAFormBehindAModalFormDoNotFire)
{
    struct Seen : TObject {
        std::vector<std::string> keys;
        void Main(uint16_t Key, TShiftState, bool& Handled) { take("main", 'N', Key, Handled); }
        void Dialog(uint16_t Key, TShiftState, bool& Handled) { take("dialog", 'D', Key, Handled); }
        void take(const char* Who, char Own, uint16_t Key, bool& Handled)
        {
            if (Key != Own) return;
            keys.push_back(std::string(Who) + "+" + Own);
            Handled = true;
        }
    } seen;
    auto ctrl = [](const char* XName, Qt::Key Key) {
        if (XServer* x = XServer::Get())
            x->Key(std::string("ctrl+") + XName);
        else
            QTest::keyClick(QApplication::activeWindow()->windowHandle(), Key, Qt::ControlModifier);
    };
    Application->SetMainForm(main);  // cleared again when the form goes
    main->OnShortCut = TShortCutEvent(&seen, &Seen::Main);
    showMain();
    ctrl("n", Qt::Key_N);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.keys.size() == 1; }, 2000));
    TForm* d = dialog("Modal");
    d->OnShortCut = TShortCutEvent(&seen, &Seen::Dialog);
    whenUp(d, [&] {
        ctrl("n", Qt::Key_N);  // the main form's, typed in the dialog
        ctrl("d", Qt::Key_D);  // the dialog's own: once it has come, so has the one before
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen.keys.size() >= 2; }, 2000));
        press("Escape", Qt::Key_Escape);
    });
    EXPECT_EQ(d->ShowModal(), mrCancel);
    EXPECT_EQ(seen.keys, (std::vector<std::string>{"main+N", "dialog+D"}));
    delete d;
}

TEST_F(FormsTest, NestedModalFormsEachGiveBackToTheOneBelow)
{
    showMain();
    TForm* outer = dialog("Outer");
    TForm* inner = dialog("Inner");
    int innerResult = -1;
    QWidget* modalAfterInner = nullptr;
    QWidget* activeAfterInner = nullptr;
    whenUp(outer, [&] {
        whenUp(inner, [] { press("Return", Qt::Key_Return); });
        innerResult = inner->ShowModal();
        modalAfterInner = QApplication::activeModalWidget();
        EXPECT_TRUE(
            QTest::qWaitFor([outer] { return QApplication::activeWindow() == outer->Widget(); }, 5000));
        activeAfterInner = QApplication::activeWindow();
        press("Escape", Qt::Key_Escape);
    });
    EXPECT_EQ(outer->ShowModal(), mrCancel);
    EXPECT_EQ(innerResult, mrOk);
    EXPECT_EQ(modalAfterInner, outer->Widget()) << "the outer form stays modal";
    EXPECT_EQ(activeAfterInner, outer->Widget());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(keyReachesMain('n'));
}

// Questions asked at start-up, while no window had the input (the start-up window that had it is
// gone): the last one closed gives the input to the main window, so the keys go to it without a
// click. Without a window manager nobody else gives it.
TEST_F(FormsTest, QuestionsAskedBeforeAnyWindowHadTheInputGiveItToTheMainWindow)
{
    XServer* x = XServer::Get();
    if (!x) GTEST_SKIP() << "the input focus of windows is the X server's";
    TCustomForm* mainBefore = Application->MainForm();
    Application->SetMainForm(main);
    QWidget start;
    start.setWindowTitle("Starting");
    start.resize(200, 80);
    ASSERT_TRUE(x->Show(&start));
    main->Show();
    edit->SetFocus();
    start.hide();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000));
    QtUiService ui;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [x, &answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || QApplication::activeWindow() != box) return;
        answer.stop();
        x->Key("Return");
    });
    using namespace qor::platform;
    for (const char* question :
         {"Associate the file types?", "View the Getting Started page?", "Check the spelling?"}) {
        SCOPED_TRACE(question);
        answer.start();
        EXPECT_EQ(ui.messageBox(0, "First start", question, MB_YESNO | MB_ICONQUESTION), IDYES);
    }
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main->Widget(); }, 5000))
        << "the main window gets the input";
    EXPECT_TRUE(keyReachesMain('s'));
    Application->SetMainForm(mainBefore);
}

TEST_F(FormsTest, FormsOpenWhereTheirPositionSays)
{
    showMain();
    const TRect work = Screen->MonitorFromRect(main->BoundsRect()).WorkareaRect;
    const TRect owner = main->BoundsRect();
    auto centredIn = [](const TRect& R, int W, int H) {
        return Bounds(R.Left + (R.Width() - W) / 2, R.Top + (R.Height() - H) / 2, W, H);
    };
    struct Case {
        TFormPosition position;
        int left, top;  // designed
        TRect expected;
    };
    const Case cases[] = {
        {poDesigned, 70, 60, Bounds(70, 60, 120, 90)},
        {poDesigned, work.Right + 500, work.Bottom - 10, Bounds(work.Right - 120, work.Bottom - 90, 120, 90)},
        // Every dialog centres on the window it belongs to (here the main window), where the
        // person looks; only the desktop's centre is asked for by name.
        {poScreenCenter, 0, 0, centredIn(owner, 120, 90)},
        {poDesktopCenter, 0, 0, centredIn(work, 120, 90)},
        {poMainFormCenter, 0, 0, centredIn(owner, 120, 90)},
        {poOwnerFormCenter, 0, 0, centredIn(owner, 120, 90)},
        {poDefaultPosOnly, 333, 333, Bounds(work.Left, work.Top, 120, 90)},
    };
    Application->SetMainForm(main);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << int(c.position) << " at " << c.left);
        auto* f = new TForm(main);
        f->SetBorderStyle(bsDialog);
        f->Position = c.position;
        f->SetBounds(c.left, c.top, 120, 90);
        f->Show();
        ASSERT_TRUE(QTest::qWaitFor([f] { return f->Widget()->isVisible(); }, 5000));
        // Where the frame or the client area stands: the frame, known only once the window is
        // shown, may stand around the place.
        const int frame = frameOf(f);
        if (c.position == poDefaultPosOnly) {
            // A cascade from the work area's corner: in steps, and never off the screen.
            EXPECT_LE(std::abs((f->GetLeft() - work.Left) % 24), frame);
            EXPECT_EQ(f->GetLeft() - work.Left, f->GetTop() - work.Top);
        } else {
            EXPECT_LE(std::abs(f->GetLeft() - c.expected.Left), frame);
            EXPECT_LE(std::abs(f->GetTop() - c.expected.Top), frame);
            EXPECT_EQ(f->Widget()->size(), QSize(c.expected.Width(), c.expected.Height()));
        }
        if (XServer* x = XServer::Get()) {
            x->Settle();
            EXPECT_EQ(x->Geometry(f->Widget()).topLeft(), QPoint(f->GetLeft(), f->GetTop()))
                << "where the X server has it";
        }
        delete f;
    }
    Application->SetMainForm(nullptr);
}

TEST_F(FormsTest, AFormOwnedThroughAComponentCentresOnThatComponentsForm)
{
    showMain();
    auto* holder = new TComponent(main);  // as a dialog component owns its form
    auto* f = new TForm(holder);
    f->Position = poOwnerFormCenter;
    f->SetBounds(0, 0, 100, 50);
    f->Show();
    const TRect m = main->BoundsRect();
    EXPECT_LE(std::abs(f->GetLeft() - (m.Left + (m.Width() - 100) / 2)), frameOf(f));
    EXPECT_LE(std::abs(f->GetTop() - (m.Top + (m.Height() - 50) / 2)), frameOf(f));
    delete f;
}

namespace {

// A fixed form laid out for short English captions: options in a group, a column of buttons on
// the right, and a row of buttons at the bottom right.
struct FixedForm {
    TForm* form;
    TGroupBox* group;
    TCheckBox* check[2];
    TLabel* label;
    TEdit* edit;
    TButton* side[2];
    TButton* ok;
    TButton* cancel;
    explicit FixedForm(const std::string& Long)
    {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsDialog);
        form->GetFont()->SetName("MS Sans Serif");
        form->GetFont()->SetHeight(-11);
        form->SetClientWidth(300);
        form->SetClientHeight(160);
        group = place<TGroupBox>(form, 8, 8, 200, 70, "Options");
        check[0] = place<TCheckBox>(group, 8, 16, 184, 17, "Short");
        check[1] = place<TCheckBox>(group, 8, 40, 184, 17, Long);
        label = place<TLabel>(form, 8, 90, -1, -1, "&Name:");
        edit = place<TEdit>(form, 50, 86, 158, 21, "");
        side[0] = place<TButton>(form, 217, 8, 75, 23, "&Add");
        side[1] = place<TButton>(form, 217, 36, 75, 23, Long);
        ok = place<TButton>(form, 136, 128, 75, 23, "OK");
        cancel = place<TButton>(form, 217, 128, 75, 23, "Cancel");
    }
    template <class T>
    T* place(TWinControl* Parent, int L, int T_, int W, int H, const std::string& Caption)
    {
        auto* c = new T(form);
        c->SetParent(Parent);
        if (!Caption.empty()) c->SetCaption(Caption);
        c->SetBounds(L, T_, W < 0 ? c->GetWidth() : W, H < 0 ? c->GetHeight() : H);
        return c;
    }
};

}  // namespace

// File > Printer Setup shows the toolkit's printer dialog: the printer's name and every label
// in it whole ("Print to Fil" was cut). Run at 100 % and once more at 200 %.
TEST_F(FormsTest, ThePrinterSetupShowsItsTextsWhole)
{
    std::vector<std::string> cut;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || seen) return;
        seen = true;
        for (QComboBox* c : d->findChildren<QComboBox*>()) {
            if (!c->isVisibleTo(d) || c->currentText().isEmpty()) continue;
            // The width the style gives a box that shows this text whole.
            QComboBox whole;
            whole.setFont(c->font());
            whole.setSizeAdjustPolicy(QComboBox::AdjustToContents);
            whole.addItem(c->itemIcon(c->currentIndex()), c->currentText());
            if (whole.sizeHint().width() > c->width())
                cut.push_back(c->objectName().toStdString() + " \"" + c->currentText().toStdString() + "\" needs " +
                              std::to_string(whole.sizeHint().width()) + " px, has " + std::to_string(c->width()));
        }
        for (QLabel* l : d->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(d) || l->wordWrap() || l->text().isEmpty()) continue;
            if (l->minimumSizeHint().width() > l->width())
                cut.push_back(l->objectName().toStdString() + " \"" + l->text().toStdString() + "\" needs " +
                              std::to_string(l->minimumSizeHint().width()) + " px, has " +
                              std::to_string(l->width()));
        }
        SaveScreenshot(d, "PrinterSetup_texts_at_" + std::to_string(int(d->devicePixelRatioF() * 100)));
        d->reject();
    });
    poll.start(20);
    TPrinterSetupDialog(nullptr).Execute();
    poll.stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(cut, std::vector<std::string>{});
}

TEST_F(FormsTest, AFormWhoseTextsFitIsLeftAsItWas)
{
    FixedForm f("Fits");
    const std::initializer_list<TControl*> controls{f.group, f.check[1], f.edit, f.side[1], f.ok};
    std::vector<TRect> before;
    for (TControl* c : controls) before.push_back(c->BoundsRect());
    const int width = f.form->ClientWidth();
    f.form->Show();
    std::vector<TRect> after;
    for (TControl* c : controls) after.push_back(c->BoundsRect());
    EXPECT_EQ(f.form->ClientWidth(), width);
    EXPECT_EQ(after, before);
    EXPECT_EQ(CutTexts(f.form), std::vector<std::string>{});
    delete f.form;
}

TEST_F(FormsTest, AFixedFormGrowsToItsLongestText)
{
    FixedForm f("Rechtschreibung während der Eingabe prüfen und korrigieren");
    const int width = f.form->ClientWidth();
    f.form->Show();
    SaveScreenshot(f.form, "TForm_fitted_long_texts");
    EXPECT_EQ(CutTexts(f.form), std::vector<std::string>{});
    EXPECT_GT(f.form->ClientWidth(), width);
    // The group grew around its check box; the button column moved right beside it and took one
    // width; the bottom buttons stayed at the right edge; the edit beside the label kept its place.
    EXPECT_GT(f.group->GetWidth(), 200);
    EXPECT_GE(f.side[0]->GetLeft(), f.group->BoundsRect().Right + 9);
    EXPECT_EQ(f.side[0]->GetWidth(), f.side[1]->GetWidth());
    EXPECT_EQ(f.cancel->BoundsRect().Right, f.form->ClientWidth() - 8);
    EXPECT_EQ(f.ok->BoundsRect().Right + 6, f.cancel->GetLeft());
    EXPECT_EQ(f.edit->GetLeft(), 50);
    // Shown again, nothing moves further.
    const TRect group = f.group->BoundsRect();
    f.form->Hide();
    f.form->Show();
    EXPECT_EQ(f.group->BoundsRect(), group);
    delete f.form;
}

TEST_F(FormsTest, CutTextsFindsACaptionWiderThanItsControl)
{
    FixedForm f("Fits");
    f.form->HandleNeeded();
    f.check[0]->SetCaption("A check box caption far too long for its box");
    f.ok->SetCaption("A button caption far too long");
    const auto cut = CutTexts(f.form);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_NE(cut[0].find("A check box caption"), std::string::npos);
    EXPECT_NE(cut[1].find("A button caption"), std::string::npos);
    delete f.form;
}

namespace {

// The columns where a control's picture with its caption differs from the same control with
// none: the caption's ink (with what it displaces, such as a group box's frame line).
std::pair<int, int> inkColumns(TControl* C, const std::string& Caption, int Width)
{
    C->SetWidth(Width);
    auto picture = [C](const std::string& Text) {
        C->SetCaption(Text);
        QApplication::processEvents();
        return static_cast<TWinControl*>(C)->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // A blank caption, not none: without one a group box draws its frame higher up.
    const QImage with = picture(Caption), without = picture(" ");
    int first = with.width(), last = -1;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    C->SetCaption(Caption);
    const qreal scale = with.devicePixelRatio();
    return {int(first / scale), int(last / scale)};
}

}  // namespace

// The width a caption is given is what the style needs to draw it whole: at exactly that width
// the caption shows as much ink as with room to spare, and stays off the control's right edge.
TEST_F(FormsTest, TheWidthACaptionNeedsShowsItWhole)
{
    FixedForm f("Rechtschreibfehler während der Eingabe korrigieren (HTML, XML und Skripte)");
    f.form->Show();
    const std::string text = "Wörterbücher ändern … ÄÖÜ WWW";
    for (TControl* c : std::initializer_list<TControl*>{f.check[0], f.ok, f.group}) {
        SCOPED_TRACE(c->ClassName());
        c->SetCaption(text);
        const int need = TextWidthNeeded(c);
        ASSERT_GT(need, 0);
        const auto [left, right] = inkColumns(c, text, need);
        const auto [wideLeft, wideRight] = inkColumns(c, text, need + 100);
        EXPECT_EQ(right - left, wideRight - wideLeft) << "the caption is cut at its control's edge";
        EXPECT_LT(right, need - 1);
    }
    delete f.form;
}

namespace {

// A form whose OnDestroy handler works on what the derived form owns, as the editor's window
// frees its styles there: the handler has to run before the derived destructor takes that away.
struct FormWithParts : TForm {
    std::vector<std::string>& log;
    std::string part = "whole";
    explicit FormWithParts(std::vector<std::string>& Log) : TForm(nullptr), log(Log)
    {
        OnDestroy = TNotifyEvent(this, &FormWithParts::FormDestroy);
    }
    ~FormWithParts() override
    {
        log.push_back("derived destructor");
        part.clear();
    }
    void FormDestroy(TObject*) { log.push_back("OnDestroy saw " + part); }
};

// A handler that belongs to another object, as most forms' handlers do.
struct EndWatcher {
    std::vector<std::string> log;
    void FormDestroy(TObject* Sender)
    {
        auto* form = static_cast<TCustomForm*>(Sender);
        bool listed = false;
        for (int i = 0; i < Screen->FormCount(); ++i) listed |= Screen->Forms(i) == form;
        log.push_back("OnDestroy saw " + form->GetCaption() + (listed ? " on the screen" : " gone"));
    }
};

}  // namespace

// A form ends by Free, or by a plain delete (as an owner deletes what it owns): either way
// OnDestroy runs once, on a form still whole. Free runs it before any destructor, so a handler
// of the derived form itself still finds what that form owns.
TEST_F(FormsTest, OnDestroyRunsOnceOnAFormStillWhole)
{
    {
        std::vector<std::string> log;
        auto* form = new FormWithParts(log);
        form->SetCaption("Freed");
        form->Show();
        SaveScreenshot(form, "TForm_ending_by_Free");
        form->Free();
        EXPECT_EQ(log, (std::vector<std::string>{"OnDestroy saw whole", "derived destructor"}));
    }
    {
        EndWatcher watcher;
        auto* form = new TForm(nullptr);
        form->SetCaption("Deleted");
        form->OnDestroy = TNotifyEvent(&watcher, &EndWatcher::FormDestroy);
        form->Show();
        SaveScreenshot(form, "TForm_ending_by_delete");
        delete form;
        EXPECT_EQ(watcher.log, std::vector<std::string>{"OnDestroy saw Deleted on the screen"});
    }
}
