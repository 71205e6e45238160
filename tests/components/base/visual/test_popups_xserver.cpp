// The popups of the component base as a person meets them on the X server: the input focus
// as a window manager gives it, real keys and clicks through the server, and the pictures the
// server shows. Offscreen these tests skip (the offscreen tests of the same popups are in
// test_popups.cpp and test_popupwindow.cpp).
#include "visual_app.h"

#include "tests/components/base/visual/popup_hosts.h"

#include "components/base/visual/zccontrols_hint.h"
#include "components/base/visual/zcpopup.h"
#include "components/base/visual/zcpopup_listbox.h"
#include "platform/visual/forms.h"
#include "platform/visual/qorwidget.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls.h"

#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {
// Whether the window is a sizeable popup.
bool isPopupWindow(QWidget* W)
{
    auto* b = dynamic_cast<QorWidgetBase*>(W);
    return b && dynamic_cast<TZcPopupWindow*>(b->control);
}

bool eventually(const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 5000); }

struct PopupsOnTheXServer : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        x = XServer::Get();
        if (!x) GTEST_SKIP() << "runs on the X server only";
        form = new TForm(nullptr);
        form->SetBounds(60, 60, 360, 260);
        host = new KeyHost(form);
        host->SetParent(form);
        ASSERT_TRUE(x->Show(form->Widget()));
        host->SetFocus();
        x->Settle();
    }
    void TearDown() override
    {
        delete list;
        delete form;
    }
    bool formHasTheInput()
    {
        return eventually([this] {
            return x->Focused() == form->Widget() && QApplication::activeWindow() == form->Widget();
        });
    }
    XServer* x = nullptr;
    TForm* form = nullptr;
    KeyHost* host = nullptr;
    TZcPopupListBox* list = nullptr;
};

}  // namespace

// The caret's list floats where it was asked for, leaves the input with the window, takes the
// window's keys while it is up, and closes on Return, on a click outside and on a click inside.
TEST_F(PopupsOnTheXServer, ListTakesTheWindowsKeysAndClosesOnClicks)
{
    TStringList entries;
    entries.Add("alpha|~function~ of one");
    entries.Add("beta|~var~");
    entries.Add("gamma|~procedure~ long name here");
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetHeight(-12);
    Chosen chosen;
    const TPopupListBoxCallback cb(&chosen, &Chosen::Done);
    list = PopupListbox(host, &entries, 10, 20, {taLeftJustify, taLeftJustify}, &font, cb, 0);
    ASSERT_TRUE(eventually([this] { return list->Widget()->isVisible(); }));
    x->Settle();

    const TPoint at = host->ClientToScreen({10, 20});
    const QRect shownAt = x->Geometry(list->Widget());
    EXPECT_LE(std::abs(shownAt.left() - at.X), 2) << shownAt.left() << " " << at.X;
    EXPECT_LE(std::abs(shownAt.top() - at.Y), 2) << shownAt.top() << " " << at.Y;
    EXPECT_TRUE(formHasTheInput()) << "the list never takes the input";

    // The first entry is selected: its row shows in the highlight colour, its last column too.
    const QImage shown = x->Shown(list->Widget());
    SaveScreenshot(list, "TZcPopupListBox_xserver");
    ASSERT_FALSE(shown.isNull());
    const qreal scale = qreal(shown.width()) / list->Widget()->width();
    const QRgb row0 = shown.pixel(int(shown.width() - 4 * scale), int(3 * scale));
    EXPECT_EQ(RGB(qRed(row0), qGreen(row0), qBlue(row0)), ColorToRGB(clHighlight));

    x->Key("Down");
    EXPECT_TRUE(eventually([this] { return list->GetItemIndex() == 1; }));
    EXPECT_TRUE(host->keys.empty()) << "the window's keys went to the list";
    x->Key("Return");
    EXPECT_TRUE(eventually([&] { return chosen.got == std::vector<int>{1}; }));
    EXPECT_TRUE(eventually([this] { return !list->Widget()->isVisible(); }));
    x->Key("Down");
    EXPECT_TRUE(eventually([this] { return host->keys.size() == 1; })) << "the window has its keys again";

    // A click on the window beside the list cancels it; the window keeps the input.
    list->Popup(at.X, at.Y);
    x->Settle();
    x->Click(form->Widget(), QPoint(340, 240));
    EXPECT_TRUE(eventually([&] { return chosen.got.size() == 2 && chosen.got.back() == -1; }));
    EXPECT_TRUE(eventually([this] { return !list->Widget()->isVisible(); }));
    EXPECT_TRUE(formHasTheInput());

    // A click on an entry takes that entry.
    list->Popup(at.X, at.Y);
    x->Settle();
    x->Click(list->Widget(), QPoint(8, list->GetItemHeight() * 2 + list->GetItemHeight() / 2));
    EXPECT_TRUE(eventually([&] { return chosen.got.size() == 3 && chosen.got.back() == 2; }));
    EXPECT_TRUE(formHasTheInput());
}

// The hint shows above the other windows without taking the input, and near the screen's
// corner the server shows it whole.
TEST_F(PopupsOnTheXServer, HintShowsWithoutTakingTheInputAndStaysOnTheScreen)
{
    TZcHint hint(form);
    hint.AutoHide = false;
    hint.ActivateHintAtPos(form->ClientToScreen({20, 40}), "first ~bold~ line\r\nsecond line");
    ASSERT_TRUE(eventually([&] { return hint.GetVisible(); }));
    x->Settle();
    QWidget* w = hint.HintWindow()->Widget();
    SaveScreenshot(w, "TZcHintWindow_xserver");
    EXPECT_TRUE(formHasTheInput());
    x->Key("a");
    EXPECT_TRUE(eventually([this] { return host->keys.size() == 1; })) << "typing goes on in the window";
    EXPECT_TRUE(hint.GetVisible()) << "a hint without AutoHide stays";

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    hint.ActivateHintAtPos({screen.right() - 5, screen.bottom() - 5}, "near the corner");
    x->Settle();
    const QRect g = x->Geometry(w);
    EXPECT_TRUE(screen.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();

    hint.CancelHint();
    EXPECT_TRUE(eventually([&] { return !hint.GetVisible(); }));
}

// The sizeable popup takes the input while it is up: Escape and a click outside cancel it,
// Return accepts, and each time the window has the input again afterwards.
TEST_F(PopupsOnTheXServer, SizeablePopupAnswersKeysAndClicksAndGivesTheInputBack)
{
    auto* lb = new TListBox(form);
    lb->SetBounds(10, 10, 120, 90);
    lb->Items()->Add("one");
    lb->Items()->Add("two");
    lb->SetParent(form);
    // Once the popup is up, it gets the input as a window manager gives it, then Act runs.
    auto whenUp = [this](std::function<void(QWidget*)> Act) {
        QTimer::singleShot(0, [this, Act] {
            QWidget* m = nullptr;
            auto up = [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && isPopupWindow(w)) m = w;
                return m != nullptr;
            };
            if (!QTest::qWaitFor(up, 5000)) return;
            x->Settle();
            ASSERT_TRUE(x->Focus(m));
            SaveScreenshot(m, "TZcPopupWindow_xserver");
            Act(m);
            // A popup that does not answer fails the test instead of hanging it.
            QTimer::singleShot(5000, m, [m] {
                if (!m->isVisible()) return;
                ADD_FAILURE() << "the popup is still up";
                m->hide();
            });
        });
    };
    whenUp([this](QWidget*) { x->Key("Escape"); });
    EXPECT_FALSE(SizeablePopup(lb, form, 10, 100, true));
    EXPECT_TRUE(formHasTheInput());

    whenUp([this](QWidget*) { x->Key("Return"); });
    EXPECT_TRUE(SizeablePopup(lb, form, 10, 100, true));
    EXPECT_TRUE(formHasTheInput());
    EXPECT_EQ(lb->GetParent(), form);
    EXPECT_TRUE(lb->GetVisible());

    whenUp([this](QWidget*) { x->Click(form->Widget(), QPoint(340, 240)); });
    EXPECT_FALSE(SizeablePopup(lb, form, 10, 100, true));
    EXPECT_TRUE(formHasTheInput());

    // Another window taking the input cancels it too.
    whenUp([this](QWidget*) { x->Focus(form->Widget()); });
    EXPECT_FALSE(SizeablePopup(lb, form, 10, 100, true));
    EXPECT_TRUE(formHasTheInput());
}
