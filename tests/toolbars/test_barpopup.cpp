// Popup menus and the menu loop, driven by queued event scripts with a watchdog: Escape,
// arrows and Enter, accelerators, submenus by keyboard and by resting the mouse, clicks on
// entries and a click outside that still reaches its target once.
#include "toolbars/BarHint.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarSkinUnit.h"
#include "toolbars/Baranim.h"
#include "toolbars/Barcommon.h"

#include "platform/eventsound.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "tests/toolbars/menu_picture.h"
#include "tests/visual_app.h"
#include "tests/when_ready.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps the captions of the clicked items, ampersands included, so expected values are written as
// "&Save" rather than "Save".
struct Clicks : TObject {
    std::vector<std::string> clicked;
    // The caption is copied at the click, so the record stays valid whatever happens to the item
    // later. The cast relies on the handler being attached to toolbar items alone.
    void Click(TObject* Sender) { clicked.push_back(static_cast<TBarCustomItem*>(Sender)->GetCaption()); }
};

// A window outside the menu that counts the presses it receives.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The widget of the window that shows the view. BoundsRect of an entry is given in its
// coordinates, so mouse positions need no offset here; pictures of the whole popup do need the
// border added.
QWidget* clientWidget(TBarView* v) { return v->Window->Widget(); }

// The middle of an entry in the coordinates of clientWidget: edges at 10 and 50 give 30. The item
// must be shown in this view, since the result of Find is used unchecked.
QPoint centreOf(TBarView* v, TBarCustomItem* item)
{
    TRect r = v->Find(item)->BoundsRect;
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// Builds one menu for all the tests: Open, Save, a separator, Recent with two entries, Word wrap,
// Disabled and Exit. Popup does not return until the menu has closed, so a test hands its actions
// to run, which queues them as timers that fire inside the menu loop.
class PopupMenus : public VisualTest {
protected:
    void SetUp() override
    {
        VisualTest::SetUp();
        form = new TForm(nullptr);
        form->SetBounds(50, 50, 300, 200);
        form->Show();
        menu = new TBarPopupMenu(form);
        // Gives the item its caption and the recording handler before it enters the menu. The
        // separator is added without this helper and so has no handler.
        auto add = [&](TBarCustomItem* parent, TBarCustomItem* item, const std::string& caption) {
            item->SetCaption(caption);
            item->OnClick = TNotifyEvent(&clicks, &Clicks::Click);
            parent->Add(item);
            return item;
        };
        TBarCustomItem* root = menu->GetItems();
        open = add(root, new TBarItem(form), "&Open");
        open->SetShortCut(ShortCut('O', ssCtrl));
        save = add(root, new TBarItem(form), "&Save");
        root->Add(new TBarSeparatorItem(form));
        recent = add(root, new TBarSubmenuItem(form), "&Recent");
        // The first entry of the submenu is kept because opening the submenu by keyboard must
        // select it.
        one = add(recent, new TBarItem(form), "first.html");
        add(recent, new TBarItem(form), "second.css");
        checked = add(root, new TBarItem(form), "&Word wrap");
        checked->SetChecked(true);
        disabled = add(root, new TBarItem(form), "&Disabled");
        disabled->SetEnabled(false);
        add(root, new TBarItem(form), "E&xit");
    }
    void TearDown() override
    {
        // The form owns the menu and the items. Messages still queued after that are handled here,
        // while clicks and the other members of the fixture exist.
        form->Free();
        ProcessMessages();
    }
    // Runs the popup at (x, y) with the script queued and a watchdog; answers whether the
    // loop ended on its own.
    bool run(const std::vector<std::pair<int, std::function<void()>>>& steps, int x = 120, int y = 90)
    {
        // Set by the watchdog alone, so an answer of true means that the script itself brought the
        // loop to its end.
        bool timedOut = false;
        // Timers are owned by this object, so a step or the watchdog left over when the loop
        // ends early dies with this call instead of firing into a later test's menu.
        QObject scope;
        // Each step is timed from the one before, so a slow start cannot bunch steps into one
        // burst with no events handled between them.
        std::function<void(size_t)> queue = [&](size_t i) {
            // Past the last step nothing more is queued; this also covers an empty script.
            if (i >= steps.size()) return;
            // The times in a script count from its start, and the timer needs the distance to the
            // step before: 50, 80 and 110 become waits of 50, 30 and 30 ms.
            int gap = steps[i].first - (i ? steps[i - 1].first : 0);
            // The next step is queued after this one has returned, so a step that waits for
            // something delays the rest instead of being overtaken. The captured references stay
            // valid because the timers belong to scope, which ends with this call.
            QTimer::singleShot(std::max(gap, 0), &scope, [&, i] {
                steps[i].second();
                queue(i + 1);
            });
        };
        queue(0);
        // Popup blocks this function, so a menu that fails to close can be ended just from inside
        // its own loop. Without this the test would hang instead of failing.
        QTimer::singleShot(4000, &scope, [&] {
            if (MenuLoopRunning()) {
                timedOut = true;
                CancelMenuLoop();
            }
        });
        // Blocks until the menu closes; the steps run in the meantime.
        menu->Popup(x, y);
        ProcessMessages();  // the deferred click
        return !timedOut;
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Keys go to the form and not to the popup window. While a menu is open its loop takes
        // them, so the same call drives menus and submenus alike.
        QTest::keyClick(form->Widget(), Qt::Key(k), m);
    }

    TForm* form = nullptr;
    TBarPopupMenu* menu = nullptr;
    Clicks clicks;
    TBarCustomItem *open, *save, *recent, *one, *checked, *disabled;
};

}  // namespace

TEST_F(PopupMenus, EscapeEndsTheLoopWithoutAClick)
{
    EXPECT_TRUE(run({{50, [&] { key(Qt::Key_Escape); }}}));
    EXPECT_TRUE(clicks.clicked.empty());
    EXPECT_FALSE(MenuLoopRunning());
}

// A menu opens with the desktop's menu effect as Qt reports it: none, a slide or a fade, for
// 150 ms, and shows whole when it ends.
TEST_F(PopupMenus, OpeningFollowsTheDesktopsMenuEffects)
{
    struct Effects {
        bool general, animate, fade;
    };
    // These settings belong to the whole application, so they are remembered and set again after
    // the last row.
    const Effects before{QApplication::isEffectEnabled(Qt::UI_General),
                         QApplication::isEffectEnabled(Qt::UI_AnimateMenu),
                         QApplication::isEffectEnabled(Qt::UI_FadeMenu)};
    auto set = [](const Effects& e) {
        QApplication::setEffectEnabled(Qt::UI_General, e.general);
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, e.animate);
        QApplication::setEffectEnabled(Qt::UI_FadeMenu, e.fade);
    };
    // The first row switches both menu effects on but the general setting off, which must win. In
    // the last row the fade setting alone is enough for an animation.
    const struct {
        const char* what;
        Effects effects;
        bool animated, faded;
    } rows[] = {
        {"effects off", {false, true, true}, false, false},
        {"menus not animated", {true, false, false}, false, false},
        {"slide", {true, true, false}, true, false},
        {"fade", {true, false, true}, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        set(row.effects);
        bool animated = false, faded = false, endedWhole = false;
        // The step is queued without delay, since the effect lasts just 150 ms and has to be
        // caught while it runs.
        EXPECT_TRUE(run({{0,
                          [&] {
                              auto* root = dynamic_cast<TBarPopupWindowView*>(MenuLoopRootView());
                              // A failure here leaves the lambda and not the test, so the Escape
                              // of the next step still closes the menu.
                              ASSERT_NE(root, nullptr);
                              QWidget* w = root->Popup()->Widget();
                              // Both values are read before the wait below; afterwards the
                              // animation is over and the opacity is back at 1. The window is
                              // compared too, so an animation of some other window does not count.
                              animated =
                                  TBAnimationRunning() && TBAnimatedWindow() == root->Popup()->GetHandle();
                              faded = w->windowOpacity() < 1.0;
                              // Escape is queued when this step returns, so it cannot cut the
                              // animation short before the final state is looked at.
                              EXPECT_TRUE(QTest::qWaitFor([] { return !TBAnimationRunning(); }, 20000));
                              // A slide could leave a mask and a fade a partial opacity, so both
                              // are checked whichever effect was used.
                              endedWhole = w->windowOpacity() == 1.0 && w->mask().isEmpty();
                              SaveScreenshot(root->Popup(), std::string("TBarPopupWindow_after_") + row.what);
                          }},
                         {10, [&] { key(Qt::Key_Escape); }}}));
        EXPECT_EQ(animated, row.animated);
        EXPECT_EQ(faded, row.faded);
        EXPECT_TRUE(endedWhole);
    }
    set(before);
}

// The menu's sounds follow the desktop's input feedback setting: with it on, the sound theme's
// "menu-popup" as the menu opens and "menu-click" as the chosen command runs; with it off, none.
TEST_F(PopupMenus, SoundsFollowTheDesktopsInputFeedbackSetting)
{
    std::vector<std::string> played;
    // Stands in for the sound theme: it notes the name of the sound and reports success, so
    // nothing needs to be audible.
    qor::platform::SetThemeSoundPlayerForTest([&](const std::string& Id) {
        played.push_back(Id);
        return true;
    });
    for (int on : {0, 1}) {
        SCOPED_TRACE(on ? "on" : "off");
        // The setting is changed before the menu opens, because the first sound belongs to the
        // opening.
        qor::platform::SetInputFeedbackSoundsForTest(on);
        played.clear();
        clicks.clicked.clear();
        // The first Down selects Open and the second Save, and Return chooses it. The command must
        // run in both rounds, so silence in the first is not due to a missing click.
        EXPECT_TRUE(run({{50, [&] { key(Qt::Key_Down); }},
                         {70, [&] { key(Qt::Key_Down); }},
                         {90, [&] { key(Qt::Key_Return); }}}));
        ASSERT_EQ(clicks.clicked, (std::vector<std::string>{"&Save"}));
        EXPECT_EQ(played,
                  on ? (std::vector<std::string>{"menu-popup", "menu-click"}) : std::vector<std::string>{});
    }
    qor::platform::SetInputFeedbackSoundsForTest(-1);
    qor::platform::SetThemeSoundPlayerForTest(nullptr);
}

TEST_F(PopupMenus, ArrowsAndEnterClickAfterTheMenuHasGone)
{
    // Starts as true, so the test also fails when the handler is never called.
    bool openDuringClick = true;
    save->OnClick = nullptr;
    struct Probe : TObject {
        bool* flag;
        // Asks at the moment of the command whether the menu loop is still running, which could
        // not be told after run has returned.
        void Click(TObject*) { *flag = MenuLoopRunning(); }
    } probe;
    probe.flag = &openDuringClick;
    save->OnClick = TNotifyEvent(&probe, &Probe::Click);
    EXPECT_TRUE(run({{50, [&] { key(Qt::Key_Down); }},
                     {80, [&] { key(Qt::Key_Down); }},
                     {110, [&] { key(Qt::Key_Return); }}}));
    EXPECT_FALSE(openDuringClick);  // the command ran after the loop
}

TEST_F(PopupMenus, AcceleratorOfTheOnlyEntryClicksIt)
{
    // X belongs to Exit alone, so the key both selects and clicks. The script has no Escape, and
    // run answers true just because the click closes the menu.
    EXPECT_TRUE(run({{50, [&] { key(Qt::Key_X); }}}));
    EXPECT_EQ(clicks.clicked, (std::vector<std::string>{"E&xit"}));
}

TEST_F(PopupMenus, StatusLineShowsTheLongHintOfTheSelection)
{
    save->SetHint("Save|Saves the current document");
    std::string during;
    EXPECT_TRUE(run({{50, [&] { key(Qt::Key_Down); }},
                     {70, [&] { key(Qt::Key_Down); }},
                     {90, [&] { during = Application->Hint; }},
                     {110, [&] { key(Qt::Key_Escape); }}}));
    EXPECT_EQ(during, "Saves the current document");
    EXPECT_EQ(Application->Hint, "");  // cleared when the menu closes
}

TEST_F(PopupMenus, SharedAcceleratorMovesTheSelection)
{
    // Gives S a second owner besides Save. This entry comes last in the menu, so the order of the
    // two is known.
    auto* second = new TBarItem(form);
    second->SetCaption("&Select all");
    second->OnClick = TNotifyEvent(&clicks, &Clicks::Click);
    menu->GetItems()->Add(second);
    TBarCustomItem* selected[2] = {nullptr, nullptr};
    // With two owners the key must select and not click: the first S goes to Save and the next
    // moves on to the new entry. Had the first one clicked, the menu would be gone and the second
    // selection missing.
    EXPECT_TRUE(run({{50, [&] { key(Qt::Key_S); }},
                     {80, [&] { selected[0] = MenuLoopRootView()->Selected->Item; }},
                     {90, [&] { key(Qt::Key_S); }},
                     {120, [&] { selected[1] = MenuLoopRootView()->Selected->Item; }},
                     {130, [&] { key(Qt::Key_Escape); }}}));
    EXPECT_EQ(selected[0], save);
    EXPECT_EQ(selected[1], second);
    EXPECT_TRUE(clicks.clicked.empty());
}

TEST_F(PopupMenus, SubmenuByKeyboardAndEscapeClosesOneLevel)
{
    // All start as false and are set from inside the loop, so a step that never ran shows up as a
    // failure.
    bool subOpen = false, subClosed = false, firstSelected = false;
    // R opens the submenu at once because no other entry has this letter. The first Escape takes
    // back the submenu and the second the menu itself, with a look at the state after each stage.
    EXPECT_TRUE(run({{50, [&] { key(Qt::Key_R); }},
                     {100,
                      [&] {
                          TBarView* r = MenuLoopRootView();
                          subOpen = r->OpenPopupView != nullptr;
                          // Without an open submenu the test stops at subOpen, so the pointer is
                          // not followed.
                          firstSelected = subOpen && r->OpenPopupView->Selected &&
                                          r->OpenPopupView->Selected->Item == one;
                          saveMenuPicture(r, "TBarPopupMenu_submenu");
                      }},
                     {120, [&] { key(Qt::Key_Escape); }},
                     {150,
                      [&] {
                          TBarView* r = MenuLoopRootView();
                          // If Escape had closed everything there might be no root view left; then
                          // this stays false instead of following a null pointer.
                          subClosed = r && !r->OpenPopupView;
                      }},
                     {170, [&] { key(Qt::Key_Escape); }}}));
    EXPECT_TRUE(subOpen);
    EXPECT_TRUE(firstSelected);
    EXPECT_TRUE(subClosed);
    // Opening a plain submenu counts as clicking its item; nothing else ran.
    EXPECT_EQ(clicks.clicked, (std::vector<std::string>{"&Recent"}));
}

// A drop-down combo entry whose own part does nothing (the editor's Toggle Bookmark) opens its
// submenu by its accelerator, by Enter and by a click on its caption, instead of closing the
// menu without a word; one with a handler of its own still runs it.
TEST_F(PopupMenus, ComboEntryWithoutAHandlerOpensItsSubmenu)
{
    auto* combo = static_cast<TBarSubmenuItem*>(recent);
    // The entry now has two parts, one that clicks and one that opens the submenu. Without OnClick
    // the first part has nothing to do.
    combo->SetDropdownCombo(true);
    recent->OnClick = nullptr;
    // Answers false when the menu has closed altogether, which is the very failure this test looks
    // for.
    auto subOpen = [] {
        TBarView* r = MenuLoopRootView();
        return r && r->OpenPopupView;
    };
    bool byKey = false, byEnter = false, byClick = false;
    // Three ways in, one menu. Each Escape closes just the submenu and leaves Recent selected, so
    // Return at 140 acts on the same entry. The last two Escapes close the submenu and then the
    // menu.
    EXPECT_TRUE(run({{50, [&] { key(Qt::Key_R); }},
                     {100, [&] { byKey = subOpen(); }},
                     {110, [&] { key(Qt::Key_Escape); }},
                     {140, [&] { key(Qt::Key_Return); }},
                     {190, [&] { byEnter = subOpen(); }},
                     {200, [&] { key(Qt::Key_Escape); }},
                     {230,
                      [&] {
                          TBarView* r = MenuLoopRootView();
                          // 20 pixels left of the middle, so the press falls on the caption and
                          // not on the part with the arrow.
                          QTest::mouseClick(clientWidget(r), Qt::LeftButton, {}, centreOf(r, recent) - QPoint(20, 0));
                      }},
                     {280,
                      [&] {
                          byClick = subOpen();
                          if (byClick) saveMenuPicture(MenuLoopRootView(), "TBarPopupMenu_comboSubmenuClicked");
                      }},
                     {290, [&] { key(Qt::Key_Escape); }},
                     {320, [&] { key(Qt::Key_Escape); }}}));
    EXPECT_TRUE(byKey);
    EXPECT_TRUE(byEnter);
    EXPECT_TRUE(byClick);
    EXPECT_TRUE(clicks.clicked.empty());

    // With a handler the same key runs the command and closes the menu, so this script needs no
    // Escape.
    recent->OnClick = TNotifyEvent(&clicks, &Clicks::Click);
    EXPECT_TRUE(run({{50, [&] { key(Qt::Key_R); }}}));
    EXPECT_EQ(clicks.clicked, (std::vector<std::string>{"&Recent"}));
}

TEST_F(PopupMenus, RestingTheMouseOpensTheSubmenuAfterTheDelay)
{
    // The move is delivered synchronously, so "not open yet" is checked before the delay can
    // have run out however loaded the machine is; the later check waits rather than guessing.
    bool openEarly = true, stillClosed = true, openLater = false;
    // Measures the real time since the mouse move; the times in the script are no proof on a slow
    // machine.
    QElapsedTimer moved;
    auto isOpen = [] { return MenuLoopRootView()->OpenPopupView != nullptr; };
    EXPECT_TRUE(run({{50,
                      [&] {
                          QWidget* w = clientWidget(MenuLoopRootView());
                          QPoint p = centreOf(MenuLoopRootView(), recent);
                          QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton,
                                           Qt::NoButton, Qt::NoModifier);
                          // The move is handled before sendEvent returns, so the check two lines
                          // on sees its direct effect.
                          QApplication::sendEvent(w, &move);
                          moved.start();
                          openEarly = isOpen();
                      }},
                     {80,
                      [&] {
                          // Asked just while less than half of the delay has passed. On a machine
                          // that is later than this, stillClosed keeps its true and the check is
                          // left out, since the submenu may rightly be open.
                          if (moved.elapsed() < GetMenuShowDelay() / 2) stillClosed = !isOpen();
                      }},
                     {GetMenuShowDelay() + 100, [&] {
                          // Waits up to 2.5 s more for the submenu, which stays within the 4 s of
                          // the watchdog at ordinary delays.
                          openLater = QTest::qWaitFor(isOpen, 2500);
                          key(Qt::Key_Escape);
                          // The first Escape closes the submenu, and this one, a little later, the
                          // menu itself.
                          QTimer::singleShot(30, [&] { key(Qt::Key_Escape); });
                      }}}));
    EXPECT_FALSE(openEarly);
    EXPECT_TRUE(stillClosed);
    EXPECT_TRUE(openLater);
}

TEST_F(PopupMenus, ClickOnAnEntry)
{
    EXPECT_TRUE(run({{50, [&] {
                          TBarView* r = MenuLoopRootView();
                          // Moving first selects the entry, so the picture shows it highlighted
                          // before the click closes the menu.
                          QTest::mouseMove(clientWidget(r), centreOf(r, save));
                          SaveScreenshot(dynamic_cast<TBarPopupWindowView*>(r)->Popup(),
                                         "TBarPopupMenu_selected");
                          QTest::mouseClick(clientWidget(r), Qt::LeftButton, {}, centreOf(r, save));
                      }}}));
    EXPECT_EQ(clicks.clicked, (std::vector<std::string>{"&Save"}));
}

TEST_F(PopupMenus, DisabledEntryDoesNotClick)
{
    // The click must leave the menu open and do nothing. Escape then closes it, so an empty record
    // means the click was ignored.
    EXPECT_TRUE(run({{50,
                      [&] {
                          TBarView* r = MenuLoopRootView();
                          QTest::mouseClick(clientWidget(r), Qt::LeftButton, {}, centreOf(r, disabled));
                      }},
                     {100, [&] { key(Qt::Key_Escape); }}}));
    EXPECT_TRUE(clicks.clicked.empty());
}

TEST_F(PopupMenus, ClickOutsideEndsTheLoopAndReachesItsTargetOnce)
{
    PressCounter outside;
    // Far from the menu, which opens at (120, 90), so the click cannot land on an entry.
    outside.setGeometry(600, 500, 100, 60);
    outside.show();
    bool popupHiddenFirst = false;
    // No Escape follows, so an answer of true shows that the outside click itself ended the loop.
    EXPECT_TRUE(run({{50, [&] { QTest::mouseClick(&outside, Qt::LeftButton, {}, QPoint(10, 10)); }}}));
    popupHiddenFirst = !MenuLoopRunning();
    // Exactly one: a count of 0 would mean that the menu swallowed the press, and 2 that it was
    // both delivered and repeated.
    EXPECT_EQ(outside.presses, 1);
    EXPECT_TRUE(popupHiddenFirst);
    EXPECT_TRUE(clicks.clicked.empty());
}

TEST_F(PopupMenus, SkinnedPopupPixels)
{
    TBarSkin skin(form);
    skin.SetSkinType(tbsOfficeXP);
    menu->SetSkin(&skin);
    // Read while the popup exists and compared after the loop, when its window is gone.
    TColor border = 0, strip = 0, selected = 0;
    EXPECT_TRUE(run({{50, [&] {
                          TBarView* r = MenuLoopRootView();
                          auto* win = dynamic_cast<TBarPopupWindowView*>(r)->Popup();
                          key(Qt::Key_Down);
                          // Handles the repaint that the new selection asked for, so the picture
                          // shows Open as selected.
                          ProcessPaintMessages();
                          QImage img = win->Widget()->grab().toImage();
                          img.save(QString::fromStdString(std::string(std::getenv("QOR_SCREENSHOT_DIR")
                                                                          ? std::getenv("QOR_SCREENSHOT_DIR")
                                                                          : ".") +
                                                          "/TBarPopupMenu_officexp.png"));
                          // Turns a pixel into the colour format of the skin, so the values can be
                          // compared directly.
                          auto px = [&](int x, int y) {
                              QRgb c = img.pixel(x, y);
                              return RGB(qRed(c), qGreen(c), qBlue(c));
                          };
                          // The outermost column at half height, where there is nothing but the
                          // frame.
                          border = px(0, img.height() / 2);
                          int b = win->Border();
                          // Three pixels inside the border at the lower left, beside the last
                          // entry, which is not selected; there the strip behind the images shows
                          // plainly.
                          strip = px(b + 3, img.height() - b - 3);
                          TRect sel = r->Find(open)->BoundsRect;
                          // Bounds count from the client area and the picture from the window's
                          // corner, so the border is added: with a border of 2 and a right edge of
                          // 100, x is 92.
                          selected = px(b + sel.Right - 10, b + (sel.Top + sel.Bottom) / 2);
                          key(Qt::Key_Escape);
                      }}}));
    EXPECT_EQ(border, skin.RGBColor(cBorder));
    EXPECT_EQ(strip, skin.RGBColor(cImageList));
    EXPECT_EQ(selected, skin.RGBColor(cSelItem));
}

TEST_F(PopupMenus, ClassicPopupPicture)
{
    TColor face = 0, highlight = 0;
    EXPECT_TRUE(run({{50, [&] {
                          TBarView* r = MenuLoopRootView();
                          auto* win = dynamic_cast<TBarPopupWindowView*>(r)->Popup();
                          // The second Down moves on to Save, which leaves Open unselected for
                          // comparison in the same picture.
                          key(Qt::Key_Down);
                          key(Qt::Key_Down);
                          ProcessPaintMessages();
                          SaveScreenshot(win, "TBarPopupMenu_classic");
                          QImage img = win->Widget()->grab().toImage();
                          int b = win->Border();
                          TRect sel = r->Find(save)->BoundsRect;
                          // Sampled near the upper right corner of the entry, 5 pixels from the
                          // edge and 2 from the top, away from the line of text.
                          QRgb h = img.pixel(b + sel.Right - 5, b + sel.Top + 2);
                          highlight = RGB(qRed(h), qGreen(h), qBlue(h));
                          TRect other = r->Find(open)->BoundsRect;
                          QRgb f = img.pixel(b + other.Right - 5, b + other.Top + 2);
                          face = RGB(qRed(f), qGreen(f), qBlue(f));
                          key(Qt::Key_Escape);
                      }}}));
    // Both are names for desktop colours rather than values, so they are resolved before the
    // comparison.
    EXPECT_EQ(highlight, ColorToRGB(clHighlight));
    EXPECT_EQ(face, ColorToRGB(clMenu));
}

TEST_F(PopupMenus, TooltipOfTheEntryUnderTheRestingMouse)
{
    // The pause belongs to the whole application. It is shortened to keep the test quick and put
    // back as soon as the menu has closed, ahead of the assertion that may leave the test.
    int pause = Application->HintPause;
    Application->HintPause = 100;
    open->SetHint("Open a file|Opens a document from the disk");
    open->SetOptions(tboShowHint);
    save->SetHint("Save the document");  // no tooltip: neither it nor the view asks for one
    // early starts as true and the others as false, so a script that breaks off cannot pass.
    bool early = true, shown = false, gone = false, noneForSave = false;
    std::string text;
    TRect hint{};
    QPoint cursor;
    auto picture = [&] {
        // The popup and its tooltip in one picture.
        auto* popup = dynamic_cast<TBarPopupWindowView*>(MenuLoopRootView())->Popup();
        // The smallest rectangle around both windows, in screen coordinates. Its corner is
        // subtracted when drawing: a popup at 120 and a tooltip at 150 are drawn at 0 and 30.
        QRect all = QRect(popup->GetLeft(), popup->GetTop(), popup->GetWidth(), popup->GetHeight()) |
                    QRect(hint.Left, hint.Top, hint.Width(), hint.Height());
        QImage img(all.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.drawImage(popup->GetLeft() - all.left(), popup->GetTop() - all.top(),
                    popup->Widget()->grab().toImage());
        p.drawImage(hint.Left - all.left(), hint.Top - all.top(),
                    BarHintWindow()->Widget()->grab().toImage());
        p.end();
        const char* dir = std::getenv("QOR_SCREENSHOT_DIR");
        img.save(QString::fromStdString(std::string(dir ? dir : ".") + "/TBarPopupMenu_tooltip.png"));
    };
    auto onSave = [&] {
        // Onto an entry that shows no tooltip: the shown one goes at once, and none comes.
        TBarView* r = MenuLoopRootView();
        QTest::mouseMove(clientWidget(r), centreOf(r, save));
        // Under X the move arrives from the server a little later.
        WhenReady([] { return BarHintWindow() == nullptr; },
                 [&](bool ok) {
                     gone = ok;
                     // Three times the pause of 100 ms, so a tooltip for Save would have come by
                     // now.
                     QTimer::singleShot(300, [&] {
                         noneForSave = BarHintWindow() == nullptr;
                         key(Qt::Key_Escape);
                     });
                 },
                 1000);
    };
    EXPECT_TRUE(run({{50, [&] {
                          TBarView* r = MenuLoopRootView();
                          cursor = clientWidget(r)->mapToGlobal(centreOf(r, open));
                          QTest::mouseMove(clientWidget(r), centreOf(r, open));
                          // Looked at right after the move, before the pause can have run out.
                          early = BarHintWindow() != nullptr;
                          WhenReady([] { return BarHintWindow() && BarHintWindow()->IsHintVisible(); },
                                   [&](bool ok) {
                                       shown = ok;
                                       if (ok) {
                                           text = BarHintWindow()->GetCaption();
                                           // Text and place are copied now, because the tooltip is
                                           // gone by the time they are checked.
                                           hint = BarHintWindow()->BoundsRect();
                                           picture();
                                       }
                                       // Called whether or not the tooltip came, since this path
                                       // leads to the Escape that closes the menu.
                                       onSave();
                                   },
                                   3000);
                      }}}));
    Application->HintPause = pause;
    EXPECT_FALSE(early);  // only after the pause
    ASSERT_TRUE(shown);
    EXPECT_EQ(text, "Open a file");   // the short part of the hint
    // The tooltip is placed by the mouse and not by the entry: at or below the cursor, with its
    // left edge within 2 pixels of it.
    EXPECT_GE(hint.Top, cursor.y());  // below the cursor
    EXPECT_NEAR(hint.Left, cursor.x(), 2);
    EXPECT_TRUE(gone);
    EXPECT_TRUE(noneForSave);
    EXPECT_EQ(BarHintWindow(), nullptr);  // the loop's end leaves none behind
}

// On the X server a right click opens the menu on the press, whose control then held the
// mouse: a left click on an entry must still reach the menu and click the entry.
TEST_F(PopupMenus, RealClickOnAnEntryOfARightClickMenu)
{
    QOR_REQUIRE_XSERVER(x);
    form->SetPopupMenu(menu);
    ASSERT_TRUE(x->Show(form->Widget()));
    bool sent = false;
    int seen = 0;
    // The menu is opened by a real click and not by run, so a timer has to watch for it from
    // within whichever loop is running.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TBarView* r = MenuLoopRootView();
        // Until the popup is the root view there is nothing to click, and these rounds are not
        // counted.
        if (!r || !dynamic_cast<TBarPopupWindowView*>(r)) return;
        // The first four rounds with the menu open just wait; the click goes out on the fifth,
        // some 100 ms after the menu was first seen.
        if (sent || ++seen < 5) {
            if (seen > 200) CancelMenuLoop();  // the click went nowhere: end instead of hanging
            return;
        }
        // Set before the click, so another tick of the timer cannot send a second one.
        sent = true;
        x->Click(clientWidget(r), centreOf(r, save));
    });
    poll.start();
    // Button 3 is the right button in X.
    x->Click(form->Widget(), QPoint(60, 40), 3);
    // Both conditions are needed: before the menu opens no loop is running either, and sent tells
    // that moment from the end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent && !MenuLoopRunning(); }, 5000));
    poll.stop();
    if (MenuLoopRunning()) CancelMenuLoop();
    // The chosen command is deferred until the menu has gone, so it runs here, before the record
    // is checked.
    ProcessMessages();
    EXPECT_EQ(clicks.clicked, (std::vector<std::string>{"&Save"}));
}
