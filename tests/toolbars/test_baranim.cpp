// Tests of the popup opening animation.
#include "visual_app.h"

#include "platform/visual/controls.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/qorwidget.h"
#include "platform/visual/screenshot.h"
#include "toolbars/Baranim.h"

#include <QCursor>
#include <QElapsedTimer>

#include <vector>

namespace {

// A popup-like window that hands the animation messages to the animation and records the steps.
class AnimatedPopup : public TCustomControl {
public:
    explicit AnimatedPopup(TComponent* Owner) : TCustomControl(Owner)
    {
        floating_ = true;
        visible_ = false;
        SetBounds(200, 200, 120, 80);
    }
    std::vector<int> Steps;
    int Ended = 0;

protected:
    QWidget* CreateWidget(QWidget*) override { return new QorWidget(this, nullptr); }
    void Paint() override
    {
        Canvas()->GetBrush()->SetColor(clNavy);
        Canvas()->FillRect(GetClientRect());
    }
    void WndProc(TMessage& M) override
    {
        if (M.Msg == TBM_ANIMATIONSTEP) {
            TBStepAnimation(M);
            if (TBAnimationRunning()) Steps.push_back(TBAnimationStep());
            return;
        }
        if (M.Msg == TBM_ANIMATIONENDED) ++Ended;
        TCustomControl::WndProc(M);
    }
};

class BarAnim : public VisualTest {
protected:
    void SetUp() override
    {
        VisualTest::SetUp();
        QCursor::setPos(0, 0);
    }
    void TearDown() override { TBEndAnimation(0); }
    static void runUntil(const std::function<bool()>& Done, int Ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!Done() && t.elapsed() < Ms) {
            ProcessMessages();
            QTest::qWait(2);
        }
    }
};

TEST_F(BarAnim, StepsRiseBySixteenthsAndTheLastMessageEndsIt)
{
    AnimatedPopup popup(nullptr);
    TBStartAnimation(popup.GetHandle(), 150, false, tbadDown);
    EXPECT_TRUE(TBAnimationRunning());
    EXPECT_TRUE(popup.Widget()->isVisible());
    runUntil([&] { return popup.Ended > 0; });
    EXPECT_FALSE(TBAnimationRunning());
    EXPECT_EQ(popup.Ended, 1);
    ASSERT_FALSE(popup.Steps.empty());
    int last = 0;
    for (int s : popup.Steps) {
        EXPECT_EQ(s % 16, 0);
        EXPECT_LE(s, 240);
        EXPECT_GT(s, last);
        last = s;
    }
    // Shown whole at the end: no mask left.
    EXPECT_TRUE(popup.Widget()->mask().isEmpty());
    SaveScreenshot(&popup, "TBarAnimation_slid");
}

TEST_F(BarAnim, StartingAnotherFinishesTheFirst)
{
    AnimatedPopup first(nullptr), second(nullptr);
    second.SetBounds(400, 200, 100, 60);
    TBStartAnimation(first.GetHandle(), 1000, false, tbadRight);
    uint32_t oldSerial = TBAnimationSerial();
    TBStartAnimation(second.GetHandle(), 1000, true, tbadDown);
    EXPECT_EQ(TBAnimatedWindow(), second.GetHandle());
    EXPECT_TRUE(first.Widget()->mask().isEmpty());  // the first shows whole
    // A step message of the first animation changes nothing.
    int step = TBAnimationStep();
    TMessage stale;
    stale.Msg = TBM_ANIMATIONSTEP;
    stale.LParam = LPARAM(oldSerial);
    TBStepAnimation(stale);
    EXPECT_EQ(TBAnimationStep(), step);
    EXPECT_TRUE(TBAnimationRunning());
    TBEndAnimation(first.GetHandle());  // not the animated window: nothing happens
    EXPECT_TRUE(TBAnimationRunning());
    TBEndAnimation(0);
    EXPECT_FALSE(TBAnimationRunning());
    EXPECT_DOUBLE_EQ(second.Widget()->windowOpacity(), 1.0);
}

TEST_F(BarAnim, CursorReachingThePopupFinishesAtOnce)
{
    // A real X server moves its pointer only when nothing else holds it: offscreen decides alone.
    if (QGuiApplication::platformName() == "xcb") GTEST_SKIP() << "the X server owns the pointer";
    // The animation looks at the cursor on each tick of its pacer, which ticks twice a
    // sixteenth of its time: an animation of half a minute ticks first after about a second,
    // and the test gives up long before the animation's own end could come, so the only end
    // it can see is the one the cursor makes.
    const int animationMs = 30000;
    AnimatedPopup popup(nullptr);
    TBStartAnimation(popup.GetHandle(), animationMs, false, tbadDown);
    QCursor::setPos(250, 230);
    if (QCursor::pos() != QPoint(250, 230)) GTEST_SKIP() << "this platform does not move the cursor";
    runUntil([&] { return popup.Ended > 0; }, animationMs * 2 / 3);
    EXPECT_EQ(popup.Ended, 1);
    EXPECT_FALSE(TBAnimationRunning());
    // At once: the first tick that saw the cursor ended it, before any step was shown.
    EXPECT_TRUE(popup.Steps.empty()) << popup.Steps.size() << " steps, the last " << popup.Steps.back();
}

}  // namespace
