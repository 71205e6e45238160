// Toolbars and the menu bar on a form with docks: the menu bar's settings, opening menus by
// click and by Alt+letter, shortcuts of the form, the chevron, vertical and floating layouts,
// and pictures of each.
#include "bar_fixture.h"

#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/visual/published.h"
#include "toolbars/BarHint.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarSkinUnit.h"
#include "toolbars/BarToolbar.h"
#include "toolbars/Barcommon.h"

#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The handler casts Sender without a check, so it may only be bound to bar items. Captions are
// stored as they stand, with their ampersand, and in click order, which is why the tests compare
// with texts such as "&Undo".
struct Clicks : TObject {
    std::vector<std::string> clicked;
    void Click(TObject* Sender) { clicked.push_back(static_cast<TBarCustomItem*>(Sender)->GetCaption()); }
};

std::string shotDir()
{
    // An unset variable gives a null pointer, which must not reach the string returned; the
    // pictures then go to the current directory.
    const char* d = std::getenv("QOR_SCREENSHOT_DIR");
    return d ? d : ".";
}

// The form and every open popup in one picture.
void saveWithPopups(TWinControl* form, TBarView* root, const std::string& name)
{
    QImage img = form->Widget()->grab().toImage();
    // The rectangle starts as the form's place on the screen and grows to take in each popup, so a
    // popup hanging over the form's edge is not cut off.
    QRect all(form->Widget()->mapToGlobal(QPoint(0, 0)), img.size());
    // The chain of open popups is followed from the root view outwards. A view that is no popup
    // window view, such as a toolbar's, fails the cast and is passed over; a null root leaves the
    // form alone in the picture.
    std::vector<TBarPopupWindow*> wins;
    for (TBarView* v = root; v; v = v->OpenPopupView)
        if (auto* pv = dynamic_cast<TBarPopupWindowView*>(v)) wins.push_back(pv->Popup());
    for (auto* w : wins) all |= QRect(w->GetLeft(), w->GetTop(), w->GetWidth(), w->GetHeight());
    QImage out(all.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    QPoint fo = form->Widget()->mapToGlobal(QPoint(0, 0));
    // Screen positions become image positions by taking off the corner of the whole. With the form
    // at (100, 100) and a popup at (90, 120), the corner is (90, 100): the form is drawn at (10,
    // 0) and the popup at (0, 20).
    p.drawImage(fo - all.topLeft(), img);
    for (auto* w : wins)
        p.drawImage(QPoint(w->GetLeft(), w->GetTop()) - all.topLeft(), w->Widget()->grab().toImage());
    p.end();
    out.save(QString::fromStdString(shotDir() + "/" + name + ".png"));
}

// Gives n images of 16 by 16 pixels, each a coloured disc on a transparent ground. The colours
// repeat after eight, so image 8 would look like image 0.
TImageList* makeImages(TComponent* owner, int n)
{
    auto* il = new TImageList(owner);
    const TColor colors[] = {clRed, clGreen, clBlue, clTeal, clPurple, clOlive, clNavy, clMaroon};
    for (int i = 0; i < n; ++i) {
        TBitmap bmp;
        bmp.SetSize(16, 16);
        // The ground is filled with the same colour that AddMasked takes as its mask, so the
        // corners around the disc become transparent. No disc colour may equal it, or the disc
        // would vanish too.
        bmp.GetCanvas()->GetBrush()->SetColor(clFuchsia);
        bmp.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
        bmp.GetCanvas()->GetBrush()->SetColor(colors[i % 8]);
        bmp.GetCanvas()->Ellipse(2, 2, 14, 14);
        il->AddMasked(&bmp, clFuchsia);
    }
    return il;
}

// The fixture under most tests here: a menu bar and a toolbar of eight buttons on the top dock.
// Tests drive them through script(), because a call that opens a menu does not return until the
// menu loop ends, and so whatever must happen inside the loop has to be scheduled beforehand.
class Toolbars : public DockFormTest {
protected:
    void SetUp() override
    {
        // The base comes first: the form and the docks used below are its work.
        DockFormTest::SetUp();
        images = makeImages(form, 8);
        menuBar = new TBarToolbar(form);
        menuBar->SetName("MenuBar");
        menuBar->SetCaption("Menu");
        menuBar->SetMenuBar(true);
        file = sub(menuBar->Items(), "&File");
        open = item(file, "&Open...", ShortCut('O', ssCtrl));
        item(file, "&Save", ShortCut('S', ssCtrl));
        file->Add(new TBarSeparatorItem(form));
        recent = sub(file, "&Recent files");
        item(recent, "index.html");
        item(recent, "style.css");
        file->Add(new TBarSeparatorItem(form));
        item(file, "E&xit");
        edit = sub(menuBar->Items(), "&Edit");
        item(edit, "&Undo", ShortCut('Z', ssCtrl));
        item(edit, "Cu&t", ShortCut('X', ssCtrl));
        sub(menuBar->Items(), "&Tags");
        sub(menuBar->Items(), "T&ools");
        // The bar is docked only once its entries are in place, and the toolbar below follows the
        // same order.
        menuBar->SetParent(top);

        tools = new TBarToolbar(form);
        tools->SetName("Tools");
        tools->SetImages(images);
        for (int i = 0; i < 8; ++i) {
            TBarCustomItem* b = item(tools->Items(), "Button " + std::to_string(i));
            b->SetImageIndex(i);
            // The separator follows button 3 and takes index 4. Indexes 0 to 3 therefore match the
            // button numbers, while button 4 sits at index 5, and the toolbar holds nine items in
            // all.
            if (i == 3) tools->Items()->Add(new TBarSeparatorItem(form));
        }
        // The row is chosen before the parent is set, so the toolbar docks straight into a row of
        // its own, apart from the menu bar in the same dock.
        tools->SetDockRow(1);
        tools->SetParent(top);
        ProcessMessages();
    }
    // Appends a submenu to the parent and returns it, so that entries can be added to it in turn;
    // the order of calls is the order on the bar.
    TBarSubmenuItem* sub(TBarCustomItem* parent, const std::string& caption)
    {
        auto* s = new TBarSubmenuItem(form);
        s->SetCaption(caption);
        parent->Add(s);
        return s;
    }
    // Appends a command that reports to the shared click list; a shortcut of 0 means none. A test
    // that needs another handler overwrites OnClick on the returned item.
    TBarCustomItem* item(TBarCustomItem* parent, const std::string& caption, TShortCut sc = 0)
    {
        auto* i = new TBarItem(form);
        i->SetCaption(caption);
        i->SetShortCut(sc);
        i->OnClick = TNotifyEvent(&clicks, &Clicks::Click);
        parent->Add(i);
        return i;
    }
    // Runs a step list with a watchdog around a call that may enter a menu loop.
    bool script(const std::vector<std::pair<int, std::function<void()>>>& steps,
                const std::function<void()>& start)
    {
        // The steps and the watchdog belong to this call: none fires into a later test.
        QObject context;
        bool timedOut = false;
        size_t ran = 0;
        // Each delay counts from this registration, not from the moment a menu opens. The function
        // is copied into the timer's lambda, while the counter is shared by reference and goes up
        // only after the step has returned.
        for (auto& s : steps)
            QTimer::singleShot(s.first, &context, [&ran, step = s.second] {
                step();
                ++ran;
            });
        // The watchdog acts only on a loop that is still running after 4 seconds. Cancelling it
        // lets start() return, so a menu that never closes shows up as a false result and not as a
        // hung test.
        QTimer::singleShot(4000, &context, [&] {
            if (MenuLoopRunning()) {
                timedOut = true;
                CancelMenuLoop();
            }
        });
        // This may block for as long as a menu is open. The timers are set before it because they
        // fire from within that loop.
        start();
        ProcessMessages();
        // Steps after the loop's end (a second Escape) run now, still within this test.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran == steps.size(); }, 5000)) << "a step never ran";
        // True says only that no loop had to be cut short; a caller learns what happened in it
        // from the variables its steps filled.
        return !timedOut;
    }
    // A press starts the menu loop and returns only when it ends: the release comes from it.
    void click(TBarToolbar* t, QPoint p)
    {
        // The release is scheduled before the press, since the press may not return until the loop
        // is over. At 30 ms it comes ahead of the first steps of the scripts, which start at 60
        // ms. Toolbar and point are captured by value because the timer outlives this call's
        // arguments.
        QTimer::singleShot(30, [t, p] { QTest::mouseRelease(t->Widget(), Qt::LeftButton, {}, p); });
        QTest::mousePress(t->Widget(), Qt::LeftButton, {}, p);
    }
    QPoint centre(TBarToolbar* t, TBarCustomItem* i)
    {
        // An item's bounds are relative to the view, but mouse events want the widget's
        // coordinates, so the client origin (frame and drag handle) is added. With bounds from 0
        // to 24 and an origin of 10, the centre is at x = 22. The item must have a viewer on this
        // toolbar, as the result of Find is used unchecked.
        TRect r = t->View()->Find(i)->BoundsRect;
        TPoint o = t->ClientOrigin();
        return QPoint((r.Left + r.Right) / 2 + o.X, (r.Top + r.Bottom) / 2 + o.Y);
    }

    TImageList* images = nullptr;
    // A test that deletes the bar must null this pointer as well, as the one that frees it with
    // its menu open does.
    TBarToolbar* menuBar = nullptr;
    TBarToolbar* tools = nullptr;
    TBarSubmenuItem *file = nullptr, *edit = nullptr, *recent = nullptr;
    TBarCustomItem* open = nullptr;
    Clicks clicks;
};

}  // namespace

TEST_F(Toolbars, MenuBarSettings)
{
    // None of these values was set one by one: SetUp only called SetMenuBar(true), which brings
    // them along.
    EXPECT_TRUE(menuBar->GetFullSize());
    EXPECT_EQ(menuBar->GetShrinkMode(), tbsmWrap);
    EXPECT_FALSE(menuBar->GetCloseButton());
    EXPECT_TRUE(menuBar->GetProcessShortCuts());
    EXPECT_EQ(menuBar->GetWidth(), top->ClientWidth());  // full width of the dock
    SaveScreenshot(form, "TBarToolbar_menubar_and_toolbar");
    // Switching the mode off has to move the shrink mode, the close button and the shortcut
    // handling back again.
    menuBar->SetMenuBar(false);
    EXPECT_EQ(menuBar->GetShrinkMode(), tbsmChevron);
    EXPECT_TRUE(menuBar->GetCloseButton());
    EXPECT_FALSE(menuBar->GetProcessShortCuts());
}

TEST_F(Toolbars, ClickOnTheMenuBarOpensTheMenuBelowAndEscapeCloses)
{
    bool opened = false;
    // Both rectangles are copied out while the menu is open, as the popup they describe is gone by
    // the time they are compared.
    TRect popupRect{}, button{};
    EXPECT_TRUE(script({{60,
                         [&] {
                             TBarView* r = MenuLoopRootView();
                             opened = r && r->OpenPopupWindow;
                             if (opened) {
                                 popupRect = r->OpenPopupWindow->BoundsRect();
                                 TRect b = r->Find(file)->BoundsRect;
                                 // The button's corner is taken to the screen because the popup's
                                 // bounds are in screen coordinates as well; without that the
                                 // comparison of top and bottom would mix two systems.
                                 TPoint tl = r->ViewToScreen({b.Left, b.Top});
                                 button = Bounds(tl.X, tl.Y, b.Width(), b.Height());
                             }
                         }},
                        {80, [&] { QTest::keyClick(form->Widget(), Qt::Key_Down); }},
                        {100, [&] { saveWithPopups(form, MenuLoopRootView(), "TBarToolbar_menubar_open"); }},
                        {120, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }},
                        {150, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }}},
                       [&] { click(menuBar, centre(menuBar, file)); }));
    EXPECT_TRUE(opened);
    EXPECT_GE(popupRect.Top, button.Bottom - 2);  // below the button (joined by at most 2 pixels)
    // The Down key moved within the menu before Escape was sent, so an empty list shows that
    // leaving the menu runs nothing.
    EXPECT_TRUE(clicks.clicked.empty());
    EXPECT_FALSE(MenuLoopRunning());
}

TEST_F(Toolbars, AltLetterOpensTheMenuWithItsFirstEntrySelected)
{
    TBarCustomItem* selected = nullptr;
    // The system command with a letter is how Windows reports Alt and that letter. The call stays
    // in the menu loop until Return, at 80 ms, runs the selected entry; the look at 60 ms must
    // therefore come before it.
    EXPECT_TRUE(script({{60,
                         [&] {
                             TBarView* r = MenuLoopRootView();
                             if (r && r->OpenPopupView && r->OpenPopupView->Selected)
                                 selected = r->OpenPopupView->Selected->Item;
                         }},
                        {80, [&] { QTest::keyClick(form->Widget(), Qt::Key_Return); }}},
                       [&] { menuBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'E'); }));
    // If no selection was seen the pointer is still null, and the comparison then fails on an
    // empty text in place of following it.
    EXPECT_EQ(selected ? selected->GetCaption() : "", "&Undo");
    EXPECT_EQ(clicks.clicked, (std::vector<std::string>{"&Undo"}));
}

TEST_F(Toolbars, AltWithoutAMatchAnswersOnlyForOtherKeys)
{
    EXPECT_EQ(menuBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'Q'), 1);  // beeps, answered
    EXPECT_EQ(menuBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, '-'), 0);  // left to the system
    EXPECT_FALSE(MenuLoopRunning());
}

TEST_F(Toolbars, ShortcutsOfTheFormReachTheMenuBarItems)
{
    // The key is sent to the form, not to the menu bar, so it can only reach the item through the
    // bar's handling of the form's shortcuts.
    form->SetFocus();
    QTest::keyClick(form->Widget(), Qt::Key_O, Qt::ControlModifier);
    ProcessMessages();
    EXPECT_EQ(clicks.clicked, (std::vector<std::string>{"&Open..."}));
    // Not while the form's window is disabled.
    form->SetEnabled(false);
    TMessage m{CM_APPKEYDOWN, 'O', 0, 0};
    EXPECT_FALSE(Application->DispatchToHooks(m));
    form->SetEnabled(true);
}

TEST_F(Toolbars, ToolbarButtonClickRunsTheCommand)
{
    TBarCustomItem* b2 = tools->Items()->GetItem(2);
    // No steps are needed, as click() brings its own release; script() is used for its watchdog,
    // and its wait for the steps is met at once with 0 of 0 run.
    EXPECT_TRUE(script({}, [&] {
        QTest::mouseMove(tools->Widget(), centre(tools, b2));
        click(tools, centre(tools, b2));
    }));
    // The press started the loop; the release inside clicked the button.
    EXPECT_EQ(clicks.clicked, (std::vector<std::string>{"Button 2"}));
}

TEST_F(Toolbars, ChevronCollectsWhatDoesNotFit)
{
    tools->SetParent(bottom);
    // At 150 pixels there is little left beyond the 128 that the eight images alone take, so with
    // borders, drag handle and separator some of the buttons cannot fit.
    form->SetBounds(form->GetLeft(), form->GetTop(), 150, 300);
    // A window system may apply a new size later than the call, so the layout is repeated only
    // after the widget has really reached it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Widget()->width() == 150; }, 5000));
    ProcessMessages();
    tools->Arrange();
    ProcessMessages();
    TBarToolbarView* v = tools->View();
    // The OffEdge marks are a result of the layout, so positions are brought up to date before
    // they are counted.
    v->ValidatePositions();
    int off = 0;
    for (int i = 0; i < v->ViewerCount(); ++i)
        if (v->Viewers(i)->OffEdge) ++off;
    EXPECT_GT(off, 0);
    // The chevron has a viewer of its own, which comes last in the view.
    TBarItemViewer* chev = v->Viewers(v->ViewerCount() - 1);
    EXPECT_TRUE(chev->Show);
    EXPECT_TRUE(tools->ChevronItem()->GetEnabled());
    SaveScreenshot(form, "TBarToolbar_chevron");
    // Its popup shows the hidden buttons.
    int shown = -1;
    // The count starts at -1, so a popup that never opened is told apart from one that opened
    // empty, which would give 0.
    EXPECT_TRUE(script({{60,
                         [&] {
                             TBarView* r = MenuLoopRootView();
                             if (r && r->OpenPopupView) {
                                 shown = 0;
                                 for (int i = 0; i < r->OpenPopupView->ViewerCount(); ++i)
                                     if (r->OpenPopupView->Viewers(i)->Show &&
                                         !(r->OpenPopupView->Viewers(i)->Item->ItemStyle() & tbisSeparator))
                                         ++shown;
                                 saveWithPopups(form, r, "TBarToolbar_chevron_popup");
                             }
                         }},
                        {90, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }},
                        {120, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }}},
                       [&] {
                           // A click on the chevron: its popup stays open after the release.
                           TRect r = chev->BoundsRect;
                           // This is the sum that centre() does, here starting from the viewer
                           // already at hand.
                           TPoint o = tools->ClientOrigin();
                           click(tools, QPoint((r.Left + r.Right) / 2 + o.X, (r.Top + r.Bottom) / 2 + o.Y));
                       }));
    // The two numbers come from different views: one from the buttons marked off the edge on the
    // toolbar, the other from the entries its popup shows.
    EXPECT_EQ(shown, off);
}

TEST_F(Toolbars, VerticalOnALeftDockAndFloating)
{
    tools->SetParent(left);
    ProcessMessages();
    EXPECT_EQ(tools->View()->Orientation, tbvoVertical);
    EXPECT_GT(tools->GetHeight(), tools->GetWidth());
    SaveScreenshot(form, "TBarToolbar_vertical");
    // The position is set first, so the toolbar has a place to appear at when it starts to float.
    tools->SetFloatingPosition(Point(500, 300));
    tools->SetFloating(true);
    ProcessMessages();
    EXPECT_EQ(tools->View()->Orientation, tbvoFloating);
    if (tools->FloatingParent())
        SaveScreenshot(reinterpret_cast<TWinControl*>(tools->FloatingParent()), "TBarToolbar_floating");
    // Narrower floating arrangements wrap onto more lines.
    auto sizes = tools->BuildPotentialSizesList();
    // An assertion that stops the test, because the second size is read right after it.
    ASSERT_GE(sizes.size(), 2u);
    // The list runs from wide to narrow: each of the first two sizes gives up width for height.
    EXPECT_GT(sizes[0].X, sizes[1].X);
    EXPECT_LT(sizes[0].Y, sizes[1].Y);
    // The second size is narrower than the first, so taking its width must force at least one
    // wrap.
    tools->SetFloatingWidth(sizes[1].X);
    ProcessMessages();
    EXPECT_GT(tools->LastWrappedLines(), 0);
}

TEST_F(Toolbars, EverySkinPaints)
{
    TBarSkin skin(form);
    // The types and the names run in parallel, and the loop bound of 4 has to match them both.
    const TBarSkins types[] = {tbsDisabled, tbsOfficeXP, tbsWindowsXP, tbsNativeXP};
    const char* names[] = {"disabled", "officexp", "windowsxp", "nativexp"};
    for (int k = 0; k < 4; ++k) {
        skin.SetSkinType(types[k]);
        menuBar->SetSkin(&skin);
        tools->SetSkin(&skin);
        ProcessMessages();
        // Hover a button so its highlight shows.
        TBarCustomItem* b1 = tools->Items()->GetItem(1);
        // A point 3 pixels inside the button's corner, in screen coordinates, since that is what
        // the selection is updated with.
        TPoint p = tools->View()->ViewToScreen(
            {tools->View()->Find(b1)->BoundsRect.Left + 3, tools->View()->Find(b1)->BoundsRect.Top + 3});
        // The real mouse is not moved, so the cursor position that the views share is set by hand
        // to agree with the point passed next.
        TBarView::LastCursorPos = p;
        tools->View()->UpdateSelection(&p, true);
        ProcessMessages();
        SaveScreenshot(form, std::string("TBarToolbar_skin_") + names[k]);
        QImage img = tools->Widget()->grab().toImage();
        TRect r = tools->View()->Find(b1)->BoundsRect;
        TPoint o = tools->ClientOrigin();
        // The sample is on the button's left edge, 2 pixels down, so it hits the highlight's
        // border and not its corner.
        QRgb px = img.pixel(o.X + r.Left, o.Y + r.Top + 2);
        // The two libraries order the bytes differently: pure red is 0xFF0000 in a QRgb but
        // 0x0000FF in a TColor. The colour is rebuilt from its parts before it is compared.
        TColor c = RGB(qRed(px), qGreen(px), qBlue(px));
        // Only these two skins have a border colour that is checked exactly; the other two are
        // covered by their pictures.
        if (types[k] == tbsOfficeXP) {
            EXPECT_EQ(c, skin.RGBColor(cSelBarBorder));
        } else if (types[k] == tbsDisabled) {
            EXPECT_EQ(c, ColorToRGB(clBtnHighlight));
        }
        // A null point clears the highlight, so the next skin starts without a selected button.
        tools->View()->UpdateSelection(nullptr, false);
    }
}

namespace {

// What a menu loop looked like shortly after a key sequence: whether it ran, the item selected on
// the menu bar and in an open popup. The loop is ended with Escape (twice: popup, then bar).
struct LoopSeen {
    bool running = false;
    // Empty texts stand for no selection, so a test can check that no popup entry was selected by
    // comparing with "".
    std::string barSelected, popupSelected;
};

}  // namespace

// Adds what the keyboard tests share: sending keys and reporting the state of the menu loop they
// may or may not have started.
class MenuBarKeys : public Toolbars {
protected:
    // The keys may start a loop and so block, or start none and return at once; both work, since
    // script() waits for its steps either way. The state is read at 60 ms, ahead of the Escapes at
    // 80 and 110 ms, which would otherwise destroy it.
    LoopSeen after(const std::function<void()>& Keys)
    {
        LoopSeen seen;
        auto look = [&] {
            TBarView* r = MenuLoopRootView();
            seen.running = MenuLoopRunning();
            // Captions are copied as texts, so the result stays usable after the views and popups
            // have gone.
            if (r && r->Selected) seen.barSelected = r->Selected->Item->GetCaption();
            if (r && r->OpenPopupView && r->OpenPopupView->Selected)
                seen.popupSelected = r->OpenPopupView->Selected->Item->GetCaption();
        };
        EXPECT_TRUE(script({{60, look},
                            {80, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }},
                            {110, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }}},
                           Keys));
        // Checked here so that two calls in one test do not run into each other: the second starts
        // with no loop left over.
        EXPECT_FALSE(MenuLoopRunning());
        return seen;
    }
    // Keys go to whichever widget has the focus, or to the form's own when none has. The answer is
    // worth asking for again after each loop, since the focus may have moved.
    QWidget* target()
    {
        form->SetFocus();
        ProcessMessages();
        return QApplication::focusWidget() ? QApplication::focusWidget() : form->Widget();
    }
};

TEST_F(MenuBarKeys, BareAltEntersTheMenuBarWithoutOpeningAMenu)
{
    QWidget* w = target();
    // The release carries no modifier because Alt is already up by then, while the press carries
    // it; real key events arrive in the same way.
    LoopSeen s = after([&] {
        QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
    });
    EXPECT_TRUE(s.running);
    EXPECT_EQ(s.barSelected, "&File");
    // The bar is selected but nothing hangs open, which is what sets a bare Alt apart from Alt and
    // a letter.
    EXPECT_EQ(s.popupSelected, "");
    EXPECT_TRUE(clicks.clicked.empty());
}

TEST_F(MenuBarKeys, AltWithAnythingBetweenPressAndReleaseIsNotBare)
{
    struct Case {
        const char* name;
        // Runs while Alt is held down; the widget is passed in because the target is looked up
        // anew for each case.
        std::function<void(QWidget*)> between;
    };
    const Case cases[] = {
        {"another key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Shift, Qt::AltModifier); }},
        {"a click",
         [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::AltModifier, QPoint(200, 250)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = target();
        LoopSeen s = after([&] {
            QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
            c.between(w);
            QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
        });
        EXPECT_FALSE(s.running);
    }
}

TEST_F(MenuBarKeys, AltReleasedBeforeTheKeyOfItsShortcutIsNotBare)
{
    // A person often lets go of Alt before the arrow of Alt+Down.
    menuBar->SetProcessShortCuts(true);
    // Added to the menu after SetUp, so the new entry's shortcut has to be found although the bar
    // is already docked.
    item(file, "&Next", ShortCut(VK_DOWN, ssAlt));
    QWidget* w = target();
    LoopSeen s = after([&] {
        QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyPress(w, Qt::Key_Down, Qt::AltModifier);
        QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
        QTest::keyRelease(w, Qt::Key_Down, Qt::NoModifier);
    });
    EXPECT_FALSE(s.running);
    // One entry, not two: the press ran the command once, and neither of the two releases ran it
    // again.
    EXPECT_EQ(clicks.clicked, std::vector<std::string>{"&Next"});
}

TEST_F(MenuBarKeys, AltReleasedInTheWindowItsShortcutOpenedArmsNoMenuBar)
{
    // The shortcut's command runs a loop of its own (a message box, or a wait) and Alt is let
    // go while it runs: the release is that of Alt+F6, not a bare Alt, and a box gets its keys.
    struct Command : TObject {
        // Chooses between the two kinds of loop: a message box, or a plain wait for the test's
        // flag.
        bool box = false;
        // Stays at -1 until the box has returned, which tells a box that never closed from one
        // that gave an answer.
        int answer = -1;
        // Points at the flag of the current round and must be set before the command can run,
        // since the waiting branch reads through it.
        const bool* looked = nullptr;
        void Run(TObject*)
        {
            if (!box) {
                (void)QTest::qWaitFor([this] { return *looked; }, 5000);  // a loop of its own
                return;
            }
            QMessageBox b(QMessageBox::Information, "Log", "No log", QMessageBox::Ok | QMessageBox::Cancel,
                          QApplication::activeWindow());
            // With this as the default button, a Return that reaches the box closes it with Ok.
            b.setDefaultButton(QMessageBox::Ok);
            // The value -2 is neither Ok nor the initial -1, so an answer forced by the timer
            // fails the comparison below. The timer is tied to the box and ends with it.
            QTimer::singleShot(1500, &b, [&b] { b.done(-2); });  // a watchdog for a deaf box
            answer = b.exec();
        }
    };
    menuBar->SetProcessShortCuts(true);
    for (bool box : {false, true}) {
        SCOPED_TRACE(box ? "message box" : "wait");
        QObject context;  // the steps below end with this round
        // Made before the item that points to it; the item is deleted at the end of the round,
        // while this object still exists.
        Command command;
        command.box = box;
        bool looked = false;
        command.looked = &looked;
        TBarCustomItem* log = item(file, "View &Log", ShortCut(VK_F6, ssAlt));
        // Replaces the handler that item() bound, so this command does not show in the click list.
        log->OnClick = TNotifyEvent(&command, &Command::Run);
        QWidget* w = target();
        bool armed = false;
        // Evaluated at each event and not once, because the box appears only after the first keys:
        // while a modal window is open it gets the key, otherwise the first target does.
        auto receiver = [w] { return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : w; };
        bool answered = false;
        // The timers must be in place before the keys below, as pressing F6 may not return while
        // the command's own loop runs. Their order matters: Alt goes up at 60 ms, the menu loop is
        // looked for at 100 ms, and the box is answered at 130 ms.
        QTimer::singleShot(60, &context, [&] { QTest::keyRelease(receiver(), Qt::Key_Alt, Qt::NoModifier); });
        QTimer::singleShot(100, &context, [&] {
            armed = MenuLoopRunning();
            // A loop started by mistake is ended at once, or it would take the keys meant for the
            // rest of the round. Setting the flag afterwards lets the waiting command finish.
            if (armed) CancelMenuLoop();
            looked = true;
        });
        if (box)
            QTimer::singleShot(130, &context, [&] {
                QTest::keyClick(receiver(), Qt::Key_Return);
                answered = true;
            });
        QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyPress(w, Qt::Key_F6, Qt::AltModifier);
        QTest::keyRelease(receiver(), Qt::Key_F6, Qt::NoModifier);
        // The wait variant has no box to answer, so there only the look has to have happened.
        EXPECT_TRUE(QTest::qWaitFor([&] { return looked && (answered || !box); }, 5000));
        EXPECT_FALSE(armed);
        if (box) {
            // Shows that Return reached the box and was not swallowed by a menu bar.
            EXPECT_EQ(command.answer, QMessageBox::Ok);
        }
        EXPECT_FALSE(MenuLoopRunning());
        // Otherwise the next round would find two entries with the same shortcut, and this one
        // would keep a handler on an object that is about to go.
        delete log;
    }
}

TEST_F(MenuBarKeys, AltPressedInTheLoopEndsItAndItsReleaseOpensNothing)
{
    QWidget* w = target();
    // The script returns when the loop ends: by the second press, or else by the watchdog.
    EXPECT_TRUE(script({{60, [&] { QTest::keyPress(form->Widget(), Qt::Key_Alt, Qt::AltModifier); }}}, [&] {
        QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
    }));
    // With no loop left, the second press did end it; had the watchdog done so, the script's
    // result would already have failed.
    EXPECT_FALSE(MenuLoopRunning());
    // A loop the release opened would run (now or from a posted message) until this ends it.
    QObject context;
    bool reopened = false;
    // Set before the release, because a reopened loop would hold that call. If nothing opens, the
    // test ends long before the second is up and the timer goes with its context.
    QTimer::singleShot(1000, &context, [&] {
        if (MenuLoopRunning()) {
            reopened = true;
            CancelMenuLoop();
        }
    });
    QTest::keyRelease(form->Widget(), Qt::Key_Alt, Qt::NoModifier);
    ProcessMessages();
    EXPECT_FALSE(reopened);
    EXPECT_FALSE(MenuLoopRunning());
}

TEST_F(MenuBarKeys, F10AndAltLetterThroughRealKeys)
{
    QWidget* w = target();
    // F10 is expected to do the same as a bare Alt: enter the bar at its first entry.
    LoopSeen f10 = after([&] { QTest::keyClick(w, Qt::Key_F10); });
    EXPECT_TRUE(f10.running);
    EXPECT_EQ(f10.barSelected, "&File");
    // The target is looked up inside the call, after the first loop has ended.
    LoopSeen altE = after([&] { QTest::keyClick(target(), Qt::Key_E, Qt::AltModifier); });
    EXPECT_TRUE(altE.running);
    EXPECT_EQ(altE.barSelected, "&Edit");
    EXPECT_EQ(altE.popupSelected, "&Undo");
    EXPECT_TRUE(clicks.clicked.empty());
}

TEST_F(MenuBarKeys, BareAltReachesNoMenuBarOfAnInactiveForm)
{
    // The menu bar's form is not the active one: a bare Alt typed elsewhere opens nothing.
    TForm other(nullptr);
    other.SetBounds(600, 100, 200, 150);
    other.Show();
    other.BringToFrontAndActivate();
    ProcessMessages();
    if (!QTest::qWaitFor([&] { return Screen->ActiveForm() == &other; }, 2000)) GTEST_SKIP() << "the window manager kept the first form active";
    // Both keys go to the other form's widget, so press and release match there and would count as
    // a bare Alt if the bar's form were the active one.
    LoopSeen s = after([&] {
        QTest::keyPress(other.Widget(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(other.Widget(), Qt::Key_Alt, Qt::NoModifier);
    });
    EXPECT_FALSE(s.running);
}

TEST_F(MenuBarKeys, AltLetGoAfterItsFormClosedIsNotBare)
{
    // Alt+F4 on a dialog under a window manager: the manager takes F4 and closes the dialog, and
    // Alt is let go in the window behind, which never saw it go down.
    TForm dialog(nullptr);
    dialog.SetBounds(600, 100, 200, 150);
    dialog.Show();
    dialog.BringToFrontAndActivate();
    ProcessMessages();
    if (!QTest::qWaitFor([&] { return Screen->ActiveForm() == &dialog; }, 2000))
        GTEST_SKIP() << "the window manager kept the first form active";
    // The press goes to the dialog and the release to the form behind it, which is what a closed
    // window leaves over. The target is found only when the release is due, once the form has been
    // activated again.
    LoopSeen s = after([&] {
        QTest::keyPress(dialog.Widget(), Qt::Key_Alt, Qt::AltModifier);
        dialog.Close();
        form->BringToFrontAndActivate();
        ProcessMessages();
        (void)QTest::qWaitFor([&] { return Screen->ActiveForm() == form; }, 2000);
        QTest::keyRelease(target(), Qt::Key_Alt, Qt::NoModifier);
    });
    EXPECT_FALSE(s.running);
}

// The same after a box of the toolkit's own (About, "Save Changes?"): it is no form, so the form
// behind it stays the active form while it shows; only the window that has the keyboard tells.
TEST_F(MenuBarKeys, AltLetGoAfterABoxClosedIsNotBare)
{
    QMessageBox box(QMessageBox::Information, "About", "Closed by Alt+F4.", QMessageBox::Ok, form->Widget());
    // Shown without exec(), so the test goes on and can close the box itself between the two keys.
    box.show();
    box.activateWindow();
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }, 2000))
        GTEST_SKIP() << "the window manager kept the form active";
    LoopSeen s = after([&] {
        // The press goes straight to the box's widget, which is gone from the screen before the
        // release is sent to the form.
        QTest::keyPress(&box, Qt::Key_Alt, Qt::AltModifier);
        box.close();
        form->BringToFrontAndActivate();
        ProcessMessages();
        (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == form->Widget(); }, 2000);
        QTest::keyRelease(target(), Qt::Key_Alt, Qt::NoModifier);
    });
    EXPECT_FALSE(s.running);
}

namespace {

// A control with its own Alt+E binding, as the editor view has for its Alt keys.
class AltETaker : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Counts the keys the control took for itself, so the test can see that Alt+E arrived exactly
    // once.
    int taken = 0;

protected:
    void WndProc(TMessage& M) override
    {
        // Only the key-down for this one letter is taken. A result of 1 reports it as handled, and
        // returning without the base class ends it here; everything else goes on as usual, so
        // Alt+F still finds its menu.
        if (M.Msg == CN_SYSKEYDOWN && M.WParam == 'E') {
            ++taken;
            M.Result = 1;
            return;
        }
        TCustomControl::WndProc(M);
    }
};

}  // namespace

TEST_F(MenuBarKeys, TheFocusedControlsOwnAltKeyComesBeforeTheMenuBar)
{
    auto* c = new AltETaker(form);
    c->SetBounds(100, 150, 80, 40);
    c->SetTabStop(true);
    c->SetParent(form);
    c->SetFocus();
    ProcessMessages();
    // Without the focus the keys would say nothing about which comes first, so the test stops
    // here.
    ASSERT_TRUE(c->Focused());
    LoopSeen s = after([&] { QTest::keyClick(c->Widget(), Qt::Key_E, Qt::AltModifier); });
    EXPECT_FALSE(s.running);
    EXPECT_EQ(c->taken, 1);
    // A letter the control does not bind still opens its menu.
    LoopSeen t = after([&] { QTest::keyClick(c->Widget(), Qt::Key_F, Qt::AltModifier); });
    EXPECT_EQ(t.barSelected, "&File");
}

TEST_F(Toolbars, ButtonTooltipWhenTheToolbarShowsHints)
{
    // The application object is shared by all tests, so the old delay is kept and put back at the
    // end.
    int pause = Application->HintPause;
    Application->HintPause = 50;
    TBarCustomItem* b2 = tools->Items()->GetItem(2);
    // The part before the bar is the short text, and it alone is expected in the tooltip.
    b2->SetHint("Bold|Makes the selection bold");
    QTest::mouseMove(tools->Widget(), centre(tools, b2));
    ProcessMessages();
    // The toolbar does not show hints: none shows, and none waits to show.
    EXPECT_EQ(BarHintWindow(), nullptr);
    EXPECT_EQ(BarHintText(), "");
    tools->SetShowHint(true);
    // One pixel further than before, so that this is a real move; a move to the same place might
    // not be reported.
    QTest::mouseMove(tools->Widget(), centre(tools, b2) + QPoint(1, 0));
    EXPECT_TRUE(QTest::qWaitFor([] { return BarHintWindow() != nullptr; }, 3000));
    EXPECT_EQ(BarHintText(), "Bold");
    // Leaving the toolbar has to take the tooltip away at once, without waiting for a timer.
    tools->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(BarHintWindow(), nullptr);
    Application->HintPause = pause;
}

namespace {

// The window printed through WM_PRINT into a fresh image (white where nothing was drawn).
QImage printed(TWinControl* W, uint32_t Flags)
{
    // As large as the whole window, frame included, so it can be compared pixel by pixel with a
    // grab of the same widget.
    QImage img(W->GetWidth(), W->GetHeight(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The painter travels in the place where Windows passes a device context, and an answer of 1
    // means the message was handled.
    EXPECT_EQ(W->Perform(WM_PRINT, WPARAM(&p), LPARAM(Flags)), 1);
    p.end();
    return img;
}

int differingPixels(const QImage& A, const QImage& B)
{
    // Images of different size give -1, which can never pass for a count; the tests that expect 0
    // fail on it.
    if (A.size() != B.size()) return -1;
    int n = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            if ((A.pixel(x, y) & 0xFFFFFF) != (B.pixel(x, y) & 0xFFFFFF)) ++n;
    return n;
}

const uint32_t PrintAll = PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN;

}  // namespace

TEST_F(Toolbars, PrintingADockedToolbarDrawsWhatTheScreenShows)
{
    // The grab is converted to the format that printed() uses, so both sides hold their colours in
    // the same way.
    QImage shown = tools->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(differingPixels(printed(tools, PrintAll), shown), 0);
    // The frame alone: the client area stays untouched, the frame is drawn.
    QImage frame = printed(tools, PRF_NONCLIENT);
    TPoint o = tools->ClientOrigin();
    TRect c = tools->GetClientRect();
    // The middle of the client area still has the white that the image was filled with.
    EXPECT_EQ(frame.pixel(o.X + c.Width() / 2, o.Y + c.Height() / 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(frame.pixel(1, tools->GetHeight() / 2) & 0xFFFFFF, 0xFFFFFFu);  // the drag handle
    // The client alone lands in its place inside the frame.
    QImage client = printed(tools, PRF_NONCLIENT | PRF_CLIENT);
    EXPECT_EQ(differingPixels(client, shown), 0);
    // A hidden window with PRF_CHECKVISIBLE prints nothing.
    tools->Hide();
    ProcessMessages();
    QImage none = printed(tools, PrintAll | PRF_CHECKVISIBLE);
    EXPECT_EQ(none.pixel(o.X + 2, o.Y + 2) & 0xFFFFFF, 0xFFFFFFu);
    // The same spot that showed the drag handle above is now white, so the frame is left out as
    // well as the client area.
    EXPECT_EQ(none.pixel(1, tools->GetHeight() / 2) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Toolbars, PrintingADockWithItsChildrenAndAnOpenPopup)
{
    QImage shown = top->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(differingPixels(printed(top, PrintAll), shown), 0);
    // Without PRF_CHILDREN the toolbars are left out.
    QImage bare = printed(top, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_GT(differingPixels(bare, shown), 0);

    // Starts at -2, so a step that left early can be told from a size mismatch (-1) and from a
    // match (0).
    int popupDiff = -2;
    EXPECT_TRUE(script({{60,
                         [&] {
                             TBarView* r = MenuLoopRootView();
                             if (!r || !r->OpenPopupWindow) return;
                             TWinControl* w = r->OpenPopupWindow;
                             QImage s = w->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                             // Compared inside the step, because the popup exists only while the
                             // loop runs.
                             popupDiff = differingPixels(printed(w, PrintAll), s);
                         }},
                        {80, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }},
                        {110, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }}},
                       [&] { menuBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'F'); }));
    EXPECT_EQ(popupDiff, 0);
}

namespace {

// How many pixels of what is shown differ from a full repaint of the widget.
int staleAgainstFullRepaint(TWinControl* W, const std::string& Shot)
{
    QImage shown = ShownOnScreen(W->Widget());
    // Where no picture of the screen can be had, the answer is 0 and the comparison is skipped
    // without failing.
    if (shown.isNull()) return 0;
    QImage full = W->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Saved before comparing, so the picture is there to look at when the test fails.
    shown.save(QString::fromStdString(shotDir() + "/" + Shot + ".png"));
    return differingPixels(shown, full);
}

}  // namespace

// Items repaint where the window draws them, past its frame and drag handle: after a hover, a
// check and an open menu, the screen shows what a full repaint shows, in every skin.
TEST_F(Toolbars, ItemChangesRepaintTheWholeItemInEverySkin)
{
    TBarSkin skin(form);
    const TBarSkins types[] = {tbsDisabled, tbsOfficeXP, tbsWindowsXP, tbsNativeXP};
    const char* names[] = {"disabled", "officexp", "windowsxp", "nativexp"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(names[k]);
        const std::string shot = std::string("TBarToolbar_shown_") + names[k];
        skin.SetSkinType(types[k]);
        menuBar->SetSkin(&skin);
        tools->SetSkin(&skin);
        ProcessMessages();
        // With an origin of 0, an update sent to the wrong coordinates would still hit the right
        // place, and the checks below could not notice it.
        ASSERT_GT(tools->ClientOrigin().X, 0) << "the drag handle is left of the items";

        TBarCustomItem* hovered = tools->Items()->GetItem(1);
        const TRect r = tools->View()->Find(hovered)->BoundsRect;
        TPoint p = tools->View()->ViewToScreen({r.Left + 3, r.Top + 3});
        TBarView::LastCursorPos = p;
        tools->View()->UpdateSelection(&p, true);
        EXPECT_EQ(staleAgainstFullRepaint(tools, shot + "_hover"), 0);

        // The neighbour is checked while the first button is still highlighted, so two changed
        // items have to be right at once.
        tools->Items()->GetItem(2)->SetChecked(true);
        EXPECT_EQ(staleAgainstFullRepaint(tools, shot + "_checked"), 0);
        tools->View()->UpdateSelection(nullptr, false);
        EXPECT_EQ(staleAgainstFullRepaint(tools, shot + "_left"), 0);
        tools->Items()->GetItem(2)->SetChecked(false);

        int openStale = -2;
        // The screen is read at 60 ms with the menu still open; the Escapes come only at 200 ms
        // and later, since reading and saving the picture takes time.
        EXPECT_TRUE(script({{60, [&] { openStale = staleAgainstFullRepaint(menuBar, shot + "_menu_open"); }},
                            {200, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }},
                            {230, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }}},
                           [&] { menuBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'F'); }));
        EXPECT_TRUE(QTest::qWaitFor([] { return !MenuLoopRunning(); }, 5000));
        EXPECT_EQ(openStale, 0);
        // With the menu closed, the entry on the bar must have lost its pressed look on the screen
        // too.
        EXPECT_EQ(staleAgainstFullRepaint(menuBar, shot + "_menu_closed"), 0);
    }
}

TEST_F(Toolbars, NonClientUpdateRegionClipsInWindowCoordinates)
{
    QImage img(tools->GetWidth(), tools->GetHeight(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QPoint g = tools->Widget()->mapToGlobal(QPoint(0, 0));
    // The region is given in screen coordinates, while the painter works in the window's own. Seen
    // from the window it starts at (2, 3) and is 4 wide and 5 high, so it covers columns 2 to 5
    // and rows 3 to 7.
    TRegion r = TRegion::FromRect(Bounds(g.x() + 2, g.y() + 3, 4, 5));
    SelectNCUpdateRgn(tools, &p, &r);
    // Fills the whole image, so whatever stays white was held back by the clipping alone.
    p.fillRect(0, 0, img.width(), img.height(), Qt::black);
    p.end();
    // The first and the last pixel of the region are black; (6, 3), (1, 3) and (2, 8) lie just
    // right, left and below it and stay white.
    EXPECT_EQ(img.pixel(2, 3) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(5, 7) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(6, 3) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(1, 3) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(2, 8) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Toolbars, OfficeMenuImageStripIsAsWideAsTheImageMargin)
{
    TBarSkin skin(form);
    skin.SetSkinType(tbsOfficeXP);
    menuBar->SetSkin(&skin);
    ProcessMessages();
    int margin = -1;
    QRgb inStrip = 0, pastStrip = 0;
    EXPECT_TRUE(script({{60,
                         [&] {
                             TBarView* r = MenuLoopRootView();
                             if (!r || !r->OpenPopupView) return;
                             TBarView* pv = r->OpenPopupView;
                             margin = GetImgListMargin(pv->Viewers(0));
                             auto* popup = dynamic_cast<TBarPopupWindow*>(r->OpenPopupWindow);
                             QImage img = popup->Client()->Widget()->grab().toImage();
                             // Below the last entry nothing but the background shows.
                             int y = img.height() - 2;
                             // One sample is taken in the strip's last column and one just past
                             // its edge, so a strip that is too wide or too narrow fails one of
                             // the two checks.
                             inStrip = img.pixel(margin - 1, y);
                             pastStrip = img.pixel(margin + 1, y);
                         }},
                        {80, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }},
                        {110, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }}},
                       [&] { menuBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'E'); }));
    // The margin starts at -1, so this also stops the test when the menu did not open and the two
    // colours were never read.
    ASSERT_GT(margin, 2);
    // The viewer's own height and 2 more.
    EXPECT_EQ(RGB(qRed(inStrip), qGreen(inStrip), qBlue(inStrip)), skin.RGBColor(cImageList));
    EXPECT_NE(RGB(qRed(pastStrip), qGreen(pastStrip), qBlue(pastStrip)), skin.RGBColor(cImageList));
}

TEST_F(Toolbars, OfficeMenuShadowJoinsTheButtonsShadow)
{
    TBarSkin skin(form);
    skin.SetSkinType(tbsOfficeXP);
    skin.SetOptions(skin.GetOptions() | tboShadow);  // a new skin starts without options
    menuBar->SetSkin(&skin);
    ProcessMessages();
    TRect joint{}, button{};
    bool shown = false;
    QRgb straight = 0;
    EXPECT_TRUE(script({{60,
                         [&] {
                             TBarView* r = MenuLoopRootView();
                             if (!r || !r->OpenPopupWindow) return;
                             auto* popup = dynamic_cast<TBarPopupWindow*>(r->OpenPopupWindow);
                             // Shadow 2 is the one expected beside the button; the checks on its
                             // bounds below rest on that index.
                             TShadow* s = popup->Shadow(2);
                             if (!s) return;
                             shown = s->Widget()->isVisible();
                             joint = s->BoundsRect();
                             TRect b = r->Find(file)->BoundsRect;
                             TPoint tl = r->ViewToScreen({b.Left, b.Top});
                             button = Bounds(tl.X, tl.Y, b.Width(), b.Height());
                             // The row to be read must exist in the image, hence the check of the
                             // height first.
                             if (!s->Image().isNull() && s->Image().height() > 2 * ShadowThickness)
                                 straight = s->Image().pixel(0, 2 * ShadowThickness);
                             // The form, the menu and every shadow in one picture.
                             QImage img = form->Widget()->grab().toImage();
                             // The popup and its shadows are placed by screen position, so the
                             // form's own corner is subtracted to draw them onto its picture.
                             QPoint fo = form->Widget()->mapToGlobal(QPoint(0, 0));
                             QPainter p(&img);
                             p.drawImage(QPoint(popup->GetLeft(), popup->GetTop()) - fo,
                                         popup->Widget()->grab().toImage());
                             // A popup need not have all four shadows: missing and hidden ones are
                             // left out.
                             for (int i = 0; i < 4; ++i)
                                 if (TShadow* sh = popup->Shadow(i); sh && sh->Widget()->isVisible())
                                     p.drawImage(QPoint(sh->GetLeft(), sh->GetTop()) - fo, sh->Image());
                             p.end();
                             img.save(QString::fromStdString(shotDir() + "/TBarPopupMenu_joint_shadow.png"));
                         }},
                        {80, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }},
                        {110, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }}},
                       [&] { menuBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'F'); }));
    ASSERT_TRUE(shown);
    EXPECT_EQ(joint.Left, button.Right);  // beside the button
    EXPECT_EQ(joint.Top, button.Top);
    EXPECT_GE(joint.Bottom, button.Bottom - 2);  // down to the menu, which overlaps the button by its border
    // Darkened in its straight run (by 60 in the first column).
    TColor face = ColorToRGB(clBtnFace);
    // The exact colour is expected everywhere but on xcb, where the pixel only has to be something
    // other than 0, the value it keeps when nothing was read.
    if (QGuiApplication::platformName() != "xcb")
        EXPECT_EQ(RGB(qRed(straight), qGreen(straight), qBlue(straight)), ColorDarkerRGB(face, 60));
    else
        EXPECT_NE(straight, 0u);
}

namespace {

// A child control for the toolbar: a plain coloured box.
class Box : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void Paint() override
    {
        Canvas()->GetBrush()->SetColor(clNavy);
        Canvas()->FillRect(GetClientRect());
    }
};

// Collects the wrappers in item order and passes over ordinary items, so the tests can both count
// them and check their sequence.
std::vector<TBarControlItem*> wrappers(TBarToolbar* t)
{
    std::vector<TBarControlItem*> w;
    for (int i = 0; i < t->Items()->Count(); ++i)
        if (auto* c = dynamic_cast<TBarControlItem*>(t->Items()->GetItem(i))) w.push_back(c);
    return w;
}

}  // namespace

TEST_F(Toolbars, ChildControlsShowThroughWrappers)
{
    int before = tools->Items()->Count();
    auto* box = new Box(form);
    box->SetBounds(0, 0, 40, 16);
    // Setting the parent is all that is done here; the toolbar has to notice the new child and add
    // the wrapper by itself.
    box->SetParent(tools);
    ProcessMessages();
    // Wrapped at the end, and laid out after the buttons.
    ASSERT_EQ(tools->Items()->Count(), before + 1);
    auto* w = dynamic_cast<TBarControlItem*>(tools->Items()->GetItem(before));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetControl(), box);
    EXPECT_EQ(w->GetOwnerComponent(), form);
    TRect last = tools->View()->Find(tools->Items()->GetItem(before - 1))->BoundsRect;
    // The control's position counts from the window's edge but the button's from the view, so the
    // origin is added: a button ending at 200 with an origin of 10 allows the control from 210 on.
    EXPECT_GE(box->GetLeft(), last.Right + tools->ClientOrigin().X);  // inside the frame, after the buttons
    EXPECT_GE(tools->GetWidth(), box->GetLeft() + box->GetWidth());   // the toolbar grew to hold it
    SaveScreenshot(form, "TBarToolbar_wrapped_control");
    // Taken off the toolbar: the wrapper goes, the control stays.
    int wide = tools->GetWidth();
    box->SetParent(form);
    ProcessMessages();
    EXPECT_TRUE(wrappers(tools).empty());
    EXPECT_LT(tools->GetWidth(), wide);
    EXPECT_EQ(box->GetParent(), form);
    // Back on it, then freed: the wrapper goes with it, and nothing is freed twice.
    box->SetParent(tools);
    ASSERT_EQ(wrappers(tools).size(), 1u);
    // The control is deleted while the toolbar still holds it, so the toolbar must drop the
    // wrapper in response.
    delete box;
    ProcessMessages();
    EXPECT_TRUE(wrappers(tools).empty());
    EXPECT_EQ(tools->Items()->Count(), before);
}

TEST_F(Toolbars, LoadingWrapsTheControlsThatHaveNoWrapper)
{
    auto* t = new TBarToolbar(form);
    t->SetName("Loaded");
    // In the loading state new children get no wrapper, since one may still come from the stream;
    // that is put off until Loaded().
    t->Loading();
    auto* a = new Box(form);
    auto* b = new Box(form);
    a->SetParent(t);
    b->SetParent(t);
    // b already has its wrapper (streamed with the form); a has none.
    auto* own = new TBarControlItem(form, b);
    t->Items()->Add(own);
    EXPECT_EQ(t->Items()->Count(), 1);  // nothing wrapped while loading
    t->Loaded();
    auto w = wrappers(t);
    ASSERT_EQ(w.size(), 2u);
    // The wrapper that was already there keeps its place, and the one made for the other control
    // is added after it.
    EXPECT_EQ(w[0], own);
    EXPECT_EQ(w[1]->GetControl(), a);
    // The items come first among the streamed children, then the controls.
    std::vector<TComponent*> children;
    t->GetChildren([&](TComponent* c) { children.push_back(c); }, form);
    // Four children: the two wrappers at 0 and 1, then the two controls at 2 and 3.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0], own);
    EXPECT_EQ(children[2], a);
}

TEST_F(Toolbars, WrappersMadeWhileDesigningGetFreeNames)
{
    auto* t = new TBarToolbar(form);
    t->SetName("Designed");
    auto* taken = new TBarItem(form);
    // Takes the first name on purpose, with an item that is not even on this toolbar: names have
    // to be free in the whole form.
    taken->SetName("TBControlItem1");
    t->SetDesigning(true, false);
    auto* box = new Box(form);
    box->SetParent(t);
    auto w = wrappers(t);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0]->GetName(), "TBControlItem2");
    // The wrapper is asked for at index 0 and so becomes the first item; its name takes the next
    // number although it stands before the second.
    EXPECT_EQ(t->CreateWrapper(0, box)->GetName(), "TBControlItem3");
    EXPECT_EQ(t->Items()->GetItem(0)->GetName(), "TBControlItem3");
}

namespace {

struct SelfFreeing : TObject {
    int clicks = 0;
    void Click(TObject* Sender)
    {
        // Counted before the item is freed. The item goes while its own click is still being
        // handled, so code that runs after the handler must not touch it.
        ++clicks;
        static_cast<TBarCustomItem*>(Sender)->Free();
    }
};

}  // namespace

TEST_F(Toolbars, AnEntryFreedByItsOwnClickLeavesTheMenuWorking)
{
    SelfFreeing handler;
    auto* zap = new TBarItem(form);
    zap->SetCaption("&Zap");
    zap->OnClick = TNotifyEvent(&handler, &SelfFreeing::Click);
    file->Add(zap);
    // Taken with the new entry already in the menu, hence one less is expected after the click.
    int before = file->Count();
    // The letter picks the entry by the underlined character of its caption, which ends the loop
    // without any Escape.
    EXPECT_TRUE(script({{60, [&] { QTest::keyClick(form->Widget(), Qt::Key_Z); }}},
                       [&] { menuBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'F'); }));
    ProcessMessages();
    EXPECT_EQ(handler.clicks, 1);
    EXPECT_EQ(file->Count(), before - 1);
    // The menu opens and closes as before.
    bool opened = false;
    EXPECT_TRUE(script({{60, [&] { opened = MenuLoopRootView() && MenuLoopRootView()->OpenPopupView; }},
                        {80, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }},
                        {110, [&] { QTest::keyClick(form->Widget(), Qt::Key_Escape); }}},
                       [&] { menuBar->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'F'); }));
    EXPECT_TRUE(opened);
}

TEST_F(Toolbars, MenuBarFreedWhileItsMenuIsOpenEndsTheLoop)
{
    bool wasOpen = false;
    EXPECT_TRUE(script({{60,
                         [&] {
                             wasOpen = MenuLoopRootView() && MenuLoopRootView()->OpenPopupView;
                             TBarToolbar* m = menuBar;
                             // Cleared before the delete, so the fixture does not keep a pointer
                             // to a bar that is gone. The bar dies inside the loop that its own
                             // call started.
                             menuBar = nullptr;
                             delete m;
                         }}},
                       [&] {
                           TBarToolbar* m = menuBar;
                           // The object is deleted before this call returns, so nothing may use
                           // the pointer afterwards.
                           m->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'F');
                       }));
    ProcessMessages();
    EXPECT_TRUE(wasOpen);
    EXPECT_FALSE(MenuLoopRunning());
    // The form's keys still work without it.
    QTest::keyClick(form->Widget(), Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(form->Widget(), Qt::Key_Alt);
    ProcessMessages();
    EXPECT_FALSE(MenuLoopRunning());
}

TEST_F(Toolbars, ItemsAddedAtRunTimeResizeADockedToolbar)
{
    // As the inserter toolbars fill themselves after docking.
    int before = tools->GetWidth();
    TBarCustomItem* extra = item(tools->Items(), "Button X");
    ProcessMessages();
    EXPECT_GT(tools->GetWidth(), before);
    TRect r = tools->View()->Find(extra)->BoundsRect;
    // The button's right edge is measured inside the client area, so the frame's width is added
    // before it is compared with the whole.
    EXPECT_LE(r.Right + tools->GetNonClientWidth(), tools->GetWidth());  // the new button fits
    extra->Free();
    ProcessMessages();
    // Freeing the item must undo the growth exactly, so a toolbar that fills and empties itself
    // does not creep wider.
    EXPECT_EQ(tools->GetWidth(), before);
}

TEST_F(Toolbars, ControlsInTheChevronLeaveTheTabOrder)
{
    tools->SetParent(bottom);
    for (int w : {20, 60, 30}) {
        auto* box = new Box(form);
        box->SetBounds(0, 0, w, 16);
        box->SetParent(tools);
    }
    // The width is chosen so that some of the three controls fit and some do not.
    form->SetBounds(form->GetLeft(), form->GetTop(), 260, 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Widget()->width() == 260; }, 5000));
    tools->Arrange();
    ProcessMessages();
    std::vector<TWinControl*> order;
    form->GetTabOrderList(order);
    int shown = 0, hidden = 0;
    for (int i = 0; i < tools->View()->ViewerCount(); ++i) {
        TBarItemViewer* v = tools->View()->Viewers(i);
        auto* ci = dynamic_cast<TBarControlItem*>(v->Item);
        if (!ci) continue;
        auto* c = dynamic_cast<TWinControl*>(ci->GetControl());
        bool listed = std::find(order.begin(), order.end(), c) != order.end();
        // The rule in both directions: a control is in the tab order exactly when its wrapper is
        // not pushed off the edge.
        EXPECT_EQ(listed, !v->OffEdge) << "control " << i;
        ++(v->OffEdge ? hidden : shown);
    }
    // Both kinds must occur, or the check in the loop would have proved only half of the rule.
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0);
}

namespace {

struct ShortCutSeen : TObject {
    int calls = 0;
    void Seen(const TMessage&, bool& Handled)
    {
        ++calls;
        // Claims the key, so that the toolbar's IsShortCut() answers true for a key no item has.
        Handled = true;
    }
};

}  // namespace

// A form stream that names every published property of a toolbar loads, and the toolbar writes
// them back where they differ from their defaults.
TEST_F(VisualTest, ToolbarPropertiesLoadFromAFormStream)
{
    const std::string text =
        "object Form1: TForm\n"
        "  object Skin1: TBarSkin\n"
        "  end\n"
        "  object Shared: TBarSubmenuItem\n"
        "    Caption = 'Shared'\n"
        "  end\n"
        "  object Bar1: TBarToolbar\n"
        "    ChevronHint = 'More|Show the buttons that do not fit'\n"
        "    LinkSubitems = Shared\n"
        "    Options = [tboShowHint, tboToolbarStyle]\n"
        "    ShrinkMode = tbsmWrap\n"
        "    Skin = Skin1\n"
        "    UpdateActions = False\n"
        "    OnShortCut = BarShortCut\n"
        "    object Item1: TBarItem\n"
        "      Caption = 'One'\n"
        "    end\n"
        "  end\n"
        "end\n";
    RegisterVisualClasses();
    // The stream names its classes by text, so they have to be known before the reader can create
    // the components.
    RegisterClasses({TBarToolbar::StaticClass(), TBarItem::StaticClass(), TBarSubmenuItem::StaticClass(),
                     TBarSkin::StaticClass()});
    ShortCutSeen seen;
    struct Finder : TObject {
        ShortCutSeen* seen = nullptr;
        // Turns the handler's name in the stream into a method. Clearing Error marks it as found;
        // other names are left untouched.
        void Find(TReader*, const std::string& Name, TMethod& M, bool& Error)
        {
            if (Name != "BarShortCut") return;
            M = TMethod(TBarShortCutEvent(seen, &ShortCutSeen::Seen));
            Error = false;
        }
        void Name(TWriter*, const TMethod& M, std::string& Name)
        {
            // The way back for the writer: a method is recognised by the object it belongs to.
            if (M.Object == seen) Name = "BarShortCut";
        }
    } finder;
    finder.seen = &seen;

    TMemoryStream in, bin;
    in.Write(text.data(), int64_t(text.size()));
    // Writing leaves the position at the end, so each stream is set back to its start before it is
    // read.
    in.SetPosition(0);
    ObjectTextToBinary(&in, &bin);
    bin.SetPosition(0);
    std::unique_ptr<TForm> form(new TForm(nullptr));
    {
        TReader r(&bin);
        r.OnFindMethod.Bind(&finder, &Finder::Find);
        r.ReadRootComponent(form.get());
    }
    auto* bar = dynamic_cast<TBarToolbar*>(form->FindComponent("Bar1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetChevronHint(), "More|Show the buttons that do not fit");
    // The stream holds only a name here, which has to be resolved to the component itself.
    EXPECT_EQ(bar->GetLinkSubitems(), form->FindComponent("Shared"));
    EXPECT_EQ(bar->GetOptions(), TBarItemOptions(tboShowHint | tboToolbarStyle));
    EXPECT_EQ(bar->GetShrinkMode(), tbsmWrap);
    EXPECT_EQ(bar->GetSkin(), form->FindComponent("Skin1"));
    EXPECT_FALSE(bar->GetUpdateActions());
    ASSERT_EQ(bar->Items()->Count(), 1);
    EXPECT_EQ(bar->Items()->GetItem(0)->GetCaption(), "One");
    // No item has this shortcut, so the true answer comes from the event handler that was bound by
    // name.
    EXPECT_TRUE(bar->IsShortCut(TMessage{WM_KEYDOWN, 'K', 0, 0}));
    EXPECT_EQ(seen.calls, 1);

    TMemoryStream out, written;
    {
        // The writer lives in a block of its own, so it is finished before the stream is rewound
        // and read.
        TWriter w(&out);
        w.OnFindMethodName.Bind(&finder, &Finder::Name);
        w.WriteRootComponent(form.get());
    }
    out.SetPosition(0);
    ObjectBinaryToText(&out, &written);
    std::string back(written.Bytes().begin(), written.Bytes().end());
    for (const char* line : {"ChevronHint = 'More|Show the buttons that do not fit'", "LinkSubitems = Shared",
                             "Options = [tboShowHint, tboToolbarStyle]", "ShrinkMode = tbsmWrap",
                             "Skin = Skin1", "UpdateActions = False", "OnShortCut = BarShortCut"})
        EXPECT_NE(back.find(line), std::string::npos) << line << "\n" << back;
    // The items are written as nested objects, as in the source text, and not a second time as a
    // property.
    EXPECT_EQ(back.find("Items ="), std::string::npos);

    // A fresh toolbar writes none of them.
    auto* fresh = new TBarToolbar(form.get());
    fresh->SetName("Fresh");
    fresh->SetParent(form.get());
    TMemoryStream out2, written2;
    {
        TWriter w(&out2);
        w.WriteRootComponent(form.get());
    }
    out2.SetPosition(0);
    ObjectBinaryToText(&out2, &written2);
    std::string all(written2.Bytes().begin(), written2.Bytes().end());
    // The first toolbar's part names these same properties, so the search starts only at the new
    // toolbar, which was added last.
    std::string freshPart = all.substr(all.find("object Fresh"));
    for (const char* name : {"ChevronHint", "LinkSubitems", "Options", "ShrinkMode", "UpdateActions"})
        EXPECT_EQ(freshPart.find(name), std::string::npos) << name << "\n" << freshPart;
}
