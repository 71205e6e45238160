// Tests of controls: keys, focus, mouse, painting, timers and messages.
#include "visual_app.h"

#include "platform/visual/forms.h"
#include "platform/visual/menus.h"
#include "platform/visual/screenshot.h"

#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <stdexcept>
#include <vector>

namespace {

// A control that records every message it is performed and paints a colour.
class Recorder : public TCustomControl {
public:
    // Hooks the control's window procedure: the lambda sees each message first and hands it to Old
    // unless a test has asked for that key to be swallowed.
    explicit Recorder(TComponent* owner) : TCustomControl(owner)
    {
        SetTabStop(true);
        SetBounds(10, 10, 100, 60);
        Old = WindowProc;
        WindowProc = [this](TMessage& m) {
            // Stores a copy before anything is changed, so the log still shows the original key
            // when WParam is set to 0 below.
            Log.push_back(m);
            if (m.Msg == CN_KEYDOWN && TakeKey && m.WParam == TakeKey) {
                // A result of 1 at CN_KEYDOWN claims the key before shortcuts and WM_KEYDOWN get
                // their turn.
                m.Result = 1;
                return;
            }
            if (m.Msg == WM_KEYDOWN && ZeroKey && m.WParam == ZeroKey) {
                // Setting WParam to 0 does not hold back the character that follows; only this
                // call does.
                if (DiscardText) DiscardKeyText();
                m.WParam = 0;
                return;
            }
            Old(m);
        };
    }
    void Paint() override
    {
        Canvas()->GetBrush()->SetColor(Fill);
        Canvas()->FillRect(GetClientRect());
        Canvas()->GetFont()->SetColor(clBlack);
        Canvas()->GetBrush()->SetStyle(bsClear);
        Canvas()->TextOut(4, 4, "Recorder");
    }
    // Both ends of the range are included, so passing one value twice picks out a single message.
    std::vector<uint32_t> Messages(uint32_t lo, uint32_t hi) const
    {
        std::vector<uint32_t> v;
        for (const TMessage& m : Log)
            if (m.Msg >= lo && m.Msg <= hi) v.push_back(m.Msg);
        return v;
    }
    // The procedure in force before the hook; a test that puts in its own WindowProc passes on to
    // this one.
    TWndMethodEvent Old;
    std::vector<TMessage> Log;
    // Zero switches this off, and the same goes for ZeroKey.
    uint16_t TakeKey = 0;
    uint16_t ZeroKey = 0;      // handled at WM_KEYDOWN (Key set to 0)
    bool DiscardText = false;  // ... and its characters discarded
    TColor Fill = clRed;
};

// Gives each case a shown form with one focused Recorder in it. The form is made active before the
// focus is set, and the events are processed last so that the cases start from a settled window.
struct Fixture : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 300, 200);
        form->SetCaption("Controls");
        rec = new Recorder(form);
        rec->SetParent(form);
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        rec->SetFocus();
        QApplication::processEvents();
    }
    // The Recorder has the form as its owner, so it is not deleted separately here.
    void TearDown() override { delete form; }
    TForm* form = nullptr;
    Recorder* rec = nullptr;
};

}  // namespace

TEST_F(Fixture, KeysArriveAsDownCharUpWithVirtualKeys)
{
    // Showing and focusing the form has already filled the log.
    rec->Log.clear();
    QTest::keyClick(rec->Widget(), Qt::Key_A);
    std::vector<uint32_t> seq;
    std::vector<WPARAM> params;
    for (const TMessage& m : rec->Log)
        if (m.Msg == CN_KEYDOWN || m.Msg == WM_KEYDOWN || m.Msg == WM_CHAR || m.Msg == WM_KEYUP) {
            seq.push_back(m.Msg);
            params.push_back(m.WParam);
        }
    ASSERT_EQ(seq, (std::vector<uint32_t>{CN_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    // The key-down carries the virtual key, which is the capital letter even without Shift;
    // WM_CHAR carries the character typed.
    EXPECT_EQ(params[1], WPARAM('A'));
    EXPECT_EQ(params[2], WPARAM('a'));

    // Function keys and the keypad have their own codes; Alt makes system key messages.
    rec->Log.clear();
    QTest::keyClick(rec->Widget(), Qt::Key_F6);
    QTest::keyClick(rec->Widget(), Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(rec->Widget(), Qt::Key_X, Qt::AltModifier);
    std::vector<std::pair<uint32_t, WPARAM>> downs;
    // Pressing Alt for the third click makes a key-down of its own, VK_MENU. It is left out so
    // that three clicks give three entries.
    for (const TMessage& m : rec->Log)
        if ((m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN) && m.WParam != VK_MENU)
            downs.emplace_back(m.Msg, m.WParam);
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0], std::make_pair(uint32_t(WM_KEYDOWN), WPARAM(VK_F6)));
    EXPECT_EQ(downs[1], std::make_pair(uint32_t(WM_KEYDOWN), WPARAM(VK_NUMPAD5)));
    EXPECT_EQ(downs[2], std::make_pair(uint32_t(WM_SYSKEYDOWN), WPARAM('X')));
}

TEST_F(Fixture, AControlTakesAKeyBeforeTheMenuShortcut)
{
    int shortcuts = 0;
    auto* menu = new TMainMenu(form);
    auto* item = new TMenuItem(menu);
    item->SetCaption("Save");
    item->ShortCut = ShortCut('S', ssCtrl);
    // An event binds an object and a method, so the count is reached through a pointer held by a
    // small local object.
    struct Counter : TObject {
        int* n;
        void Click(TObject*) { ++*n; }
    } counter;
    counter.n = &shortcuts;
    item->OnClick = TNotifyEvent(&counter, &Counter::Click);
    menu->GetItems()->Add(item);
    form->SetMenu(menu);

    rec->Log.clear();
    QTest::keyClick(rec->Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 1);
    // Counts any WM_CHAR, not just 'S', because Ctrl+S would arrive as a control character.
    // CN_KEYDOWN is not counted: the control may see that one even when the key goes elsewhere.
    auto keyS = [&] {
        int n = 0;
        for (const TMessage& m : rec->Log) n += (m.Msg == WM_KEYDOWN && m.WParam == 'S') || m.Msg == WM_CHAR;
        return n;
    };
    EXPECT_EQ(keyS(), 0) << "the shortcut took the key";

    // From here the Recorder answers 1 to CN_KEYDOWN for S, so the count must stay at the 1
    // reached above.
    rec->TakeKey = 'S';
    rec->Log.clear();
    QTest::keyClick(rec->Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 1) << "the control took the key first";
    EXPECT_EQ(keyS(), 0) << "a taken key produces no key-down and no character";
}

// A key handled at WM_KEYDOWN still types unless its control discards the key's text (a key
// binding does); the keys around it are not affected.
TEST_F(Fixture, AKeyTypesNothingOnlyWhenItsControlDiscardsItsText)
{
    // Each row types keypad plus and then A. The first handles no key, the second zeroes the plus
    // but keeps its text, and the third discards the text too, leaving just the 'a' of the next
    // key.
    const struct {
        uint16_t zero;
        bool discard;
        std::vector<WPARAM> chars;
    } cases[] = {
        {0, false, {'+', 'a'}},
        {VK_ADD, false, {'+', 'a'}},
        {VK_ADD, true, {'a'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.zero) + (c.discard ? " discarded" : ""));
        rec->ZeroKey = c.zero;
        rec->DiscardText = c.discard;
        rec->Log.clear();
        QTest::keyClick(rec->Widget(), Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(rec->Widget(), Qt::Key_A);
        std::vector<WPARAM> chars;
        for (const TMessage& m : rec->Log)
            if (m.Msg == WM_CHAR) chars.push_back(m.WParam);
        EXPECT_EQ(chars, c.chars);
    }
}

TEST_F(Fixture, TabMovesTheFocusUnlessTheControlWantsIt)
{
    auto* second = new Recorder(form);
    second->SetParent(form);
    // Recorders start at x = 10 and are 100 wide, so 150 keeps the two apart.
    second->SetLeft(150);
    QApplication::processEvents();
    ASSERT_TRUE(rec->Focused());
    QTest::keyClick(rec->Widget(), Qt::Key_Tab);
    EXPECT_TRUE(second->Focused());
    // The form's own record of the active control has to follow the real focus.
    EXPECT_EQ(form->GetActiveControl(), second);
    QTest::keyClick(second->Widget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(rec->Focused());
}

namespace {
// A child without a window of its own: the form's widget receives the mouse and passes it on in
// the box's coordinates.
class Box : public TGraphicControl {
public:
    explicit Box(TComponent* o) : TGraphicControl(o) { SetBounds(150, 20, 40, 40); }
    void Paint() override
    {
        Canvas()->GetBrush()->SetColor(clBlue);
        Canvas()->FillRect(GetClientRect());
    }
    void MouseDown(TMouseButton, TShiftState s, int x, int y) override { Events.push_back({'D', x, y, s}); }
    void MouseMove(TShiftState s, int x, int y) override { Events.push_back({'M', x, y, s}); }
    void MouseUp(TMouseButton, TShiftState s, int x, int y) override { Events.push_back({'U', x, y, s}); }
    void Click() override { ++Clicks; }
    void DblClick() override { ++DblClicks; }
    // x and y count from the box's corner and can lie beyond its 40 pixels while it holds the
    // capture.
    struct Ev {
        char kind;
        int x, y;
        TShiftState shift;
    };
    std::vector<Ev> Events;
    int Clicks = 0, DblClicks = 0;
};
}  // namespace

TEST_F(Fixture, GraphicChildrenGetMouseMessagesWithCaptureAndDoubleClicks)
{
    auto* box = new Box(form);
    box->SetParent(form);
    QWidget* w = form->Widget();
    // The form's point (160, 30) is (10, 10) in the box, whose corner is at (150, 20).
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(160, 30));
    EXPECT_EQ(GetCaptureControl(), box);
    QTest::mouseMove(w, QPoint(250, 150));  // outside the box: the capture keeps it
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
    EXPECT_EQ(GetCaptureControl(), nullptr);
    // At least three, since the number of moves in between does not matter; only the first and
    // last events are looked at.
    ASSERT_GE(box->Events.size(), 3u);
    EXPECT_EQ(box->Events.front().kind, 'D');
    EXPECT_EQ(box->Events.front().x, 10);
    EXPECT_EQ(box->Events.back().kind, 'U');
    // 250 - 150 = 100, well past the box's width of 40, so the release reached it through the
    // capture.
    EXPECT_EQ(box->Events.back().x, 100);
    EXPECT_EQ(box->Clicks, 0) << "released outside: no click";

    box->Events.clear();
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(160, 30));
    EXPECT_EQ(box->DblClicks, 1);
    bool sawDouble = false;
    // The second press comes as a MouseDown with ssDouble set, in addition to the DblClick call.
    for (auto& e : box->Events) sawDouble |= e.kind == 'D' && (e.shift & ssDouble);
    EXPECT_TRUE(sawDouble);
    EXPECT_EQ(PixelOf(w, 170, 40), clBlue);
}

TEST_F(Fixture, PaintReachesTheCanvasAndTheScreenshotIsWritten)
{
    QWidget* w = rec->Widget();
    // (90, 50) is near the lower right corner, away from the text drawn at (4, 4).
    EXPECT_EQ(PixelOf(w, 90, 50), clRed);
    rec->Fill = clLime;
    // Fill is a plain field, so changing it repaints nothing until the control is invalidated.
    rec->Invalidate();
    EXPECT_EQ(PixelOf(w, 90, 50), clLime);
    SaveScreenshot(form, "TForm_controls");
}

TEST_F(Fixture, TimersPostedAndSentMessagesReachTheWindowProcedure)
{
    HWND h = rec->GetHandle();
    ASSERT_NE(h, 0);
    EXPECT_EQ(FindControl(h), rec);
    rec->Log.clear();
    // SendMessage runs the window procedure before it returns, so the log can be checked at once.
    // PostMessage below only queues, and ProcessMessages delivers.
    SendMessage(h, WM_USER + 5, 1, 2);
    ASSERT_EQ(rec->Messages(WM_USER + 5, WM_USER + 5).size(), 1u);
    PostMessage(h, WM_USER + 6, 0, 0);
    EXPECT_TRUE(rec->Messages(WM_USER + 6, WM_USER + 6).empty()) << "posted: later";
    ProcessMessages();
    EXPECT_EQ(rec->Messages(WM_USER + 6, WM_USER + 6).size(), 1u);

    // The timer keeps the id it was given, 7, and WM_TIMER brings that id back in WParam.
    ASSERT_EQ(SetTimer(h, 7, 5), 7u);
    auto timer7 = [&] {
        for (const TMessage& m : rec->Log)
            if (m.Msg == WM_TIMER && m.WParam == 7) return true;
        return false;
    };
    // Waits for the event rather than a fixed time: a loaded machine fires timers late.
    EXPECT_TRUE(QTest::qWaitFor(timer7, 5000));
    KillTimer(h, 7);

    // A handle of a freed control is never delivered to again.
    delete rec;
    // Only the number h is left to test with: a message sent to it answers 0, and the lookup finds
    // no control.
    rec = nullptr;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(FindControl(h), nullptr);
}

TEST_F(Fixture, AControlFreedInItsOwnHandlerAndExceptionsStayInside)
{
    struct Freer : TObject {
        // Frees the control while its own mouse message is still being handled, so the code that
        // called the handler must not touch it afterwards.
        void Click(TObject* Sender) { static_cast<TControl*>(Sender)->Free(); }
    } freer;
    rec->OnClick = TNotifyEvent(&freer, &Freer::Click);
    QWidget* w = rec->Widget();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Lets any work put off during the click finish before the children are counted. Neither w nor
    // rec may be used from here on.
    QApplication::processEvents();
    EXPECT_EQ(form->ControlCount(), 0);

    auto* other = new Recorder(form);
    other->SetParent(form);
    struct Thrower : TObject {
        // Thrown inside a Qt event; it must be caught on the way out and reach OnException rather
        // than pass through Qt's event loop.
        void Down(TObject*, TMouseButton, TShiftState, int, int) { throw std::runtime_error("boom"); }
        void Report(TObject*, const std::exception& e) { Seen = e.what(); }
        std::string Seen;
    } thrower;
    other->OnMouseDown = TMouseEvent(&thrower, &Thrower::Down);
    Application->OnException = TExceptionEvent(&thrower, &Thrower::Report);
    QTest::mouseClick(other->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Application outlives this test while thrower is a local, so the handler must not stay set.
    Application->OnException = nullptr;
    EXPECT_EQ(thrower.Seen, "boom");
}

TEST_F(Fixture, ModalFormsEndByResultByCloseAndWhenFreed)
{
    auto* dlg = new TForm(nullptr);
    // Queued beforehand because ShowModal returns only when its own loop ends.
    QTimer::singleShot(10, [dlg] { dlg->SetModalResult(mrOk); });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    // Ending by result hides the form without freeing it, which is why it can be shown again
    // below.
    EXPECT_FALSE(dlg->GetVisible());
    QTimer::singleShot(10, [dlg] { dlg->Close(); });
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    // Release frees the form, so dlg is not deleted here and must not be used after ShowModal
    // returns.
    QTimer::singleShot(10, [dlg] { dlg->Release(); });
    EXPECT_EQ(dlg->ShowModal(), mrCancel) << "freed inside its own loop";
}

TEST_F(Fixture, AlignPlacesChildrenAndFollowsResizes)
{
    auto* top = new TCustomControl(form);
    top->SetHeight(20);
    // alTop takes the full width of the parent and keeps the height of 20 set above.
    top->SetAlign(alTop);
    top->SetParent(form);
    auto* client = new TCustomControl(form);
    client->SetAlign(alClient);
    client->SetParent(form);
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 300, 20));
    // The client child gets what is left under the top one, from y = 20 down to 200. The Recorder
    // has no alignment and takes no room.
    EXPECT_EQ(client->BoundsRect(), Rect(0, 20, 300, 200));
    form->SetBounds(100, 100, 400, 300);
    QApplication::processEvents();
    EXPECT_EQ(client->BoundsRect(), Rect(0, 20, 400, 300));
}

TEST_F(Fixture, FilesDroppedFromOutsideArriveAsDropFiles)
{
    std::vector<std::string> got;
    // Replaces the Recorder's hook, so nothing is logged in this case; other messages go straight
    // to the original procedure.
    rec->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_DROPFILES) {
            // The index 0xFFFFFFFF asks for the number of files; a smaller index asks for that
            // file's path.
            unsigned n = DragQueryFile(m.WParam, 0xFFFFFFFFu, nullptr);
            for (unsigned i = 0; i < n; ++i) {
                std::string s;
                DragQueryFile(m.WParam, i, &s);
                got.push_back(s);
            }
            // Gives the drop handle back, so the names have to be copied out before this.
            DragFinish(m.WParam);
            return;
        }
        rec->Old(m);
    };
    rec->DragAcceptFiles(true);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.html"), QUrl::fromLocalFile("/tmp/b.css")});
    // The events are built by hand, without a real drag. The mime data stays owned by the test and
    // has to outlive both.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rec->Widget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rec->Widget(), &drop);
    EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a.html", "/tmp/b.css"}));
}

TEST(FontSubstitution, NamesTheDebianFacesAndPassesOthers)
{
    EXPECT_EQ(SubstituteFontName("Courier New"), "Liberation Mono");
    // Names are matched without regard to case.
    EXPECT_EQ(SubstituteFontName("times new roman"), "Liberation Serif");
    EXPECT_EQ(SubstituteFontName("Arial"), "Liberation Sans");
    EXPECT_EQ(SubstituteFontName("MS Sans Serif"), "DejaVu Sans");
    EXPECT_EQ(SubstituteFontName("DejaVu Sans Mono"), "DejaVu Sans Mono");
    TFont f;
    f.SetSize(0);
    EXPECT_EQ(f.GetSize(), 8) << "a zero size is corrected";
    f.SetHeight(0);
    EXPECT_NE(f.GetHeight(), 0);
    TFont g;
    g.Assign(&f);
    // The handle depends on the font's properties and not on the TFont object, so an assigned copy
    // gets the same one until its style changes.
    EXPECT_EQ(f.GetHandle(), g.GetHandle()) << "equal fonts share a handle";
    g.SetStyle(fsBold);
    EXPECT_NE(f.GetHandle(), g.GetHandle());
}

TEST(ShortCuts, TextRoundTrips)
{
    EXPECT_EQ(ShortCutToText(ShortCut('S', ssCtrl)), "Ctrl+S");
    // The text puts Shift before Ctrl; the flags themselves have no order.
    EXPECT_EQ(ShortCutToText(ShortCut(VK_F6, ssShift | ssCtrl)), "Shift+Ctrl+F6");
    EXPECT_EQ(TextToShortCut("Ctrl+K"), ShortCut('K', ssCtrl));
    // Text that cannot be read gives 0, so a caller can tell it from a real shortcut.
    EXPECT_EQ(TextToShortCut("nonsense"), 0);
}
