// The scroll bars of a window: what they show after each change, as the window system shows it,
// and that moving them never asks the window to paint.
#include "visual_app.h"

#include "platform/visual/controls.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/scrollbars.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QScrollBar>

#include <string>

namespace {

// A window with both bars that counts the paint events it receives.
class Pane : public TCustomControl {
public:
    explicit Pane(TComponent* Owner) : TCustomControl(Owner) {}
    void Paint() override
    {
        Canvas()->GetBrush()->SetColor(clWhite);
        Canvas()->FillRect(GetClientRect());
        ++Paints;
    }
    int Paints = 0;
};

// What the window system shows of the widget now (its window's backing store), or a null image
// where the platform keeps no plain image behind its windows.

struct ScrollBarTest : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        pane = new Pane(nullptr);
        pane->SetBounds(0, 0, 320, 200);
        pane->Widget()->show();
        for (int bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO si;
            si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            si.nMax = 999;
            si.nPage = 100;
            SetScrollInfo(pane->GetHandle(), bar, si, true);
        }
        QApplication::processEvents();
    }
    void TearDown() override { delete pane; }
    QScrollBar* bar(int Kind)
    {
        for (QScrollBar* b : pane->Widget()->findChildren<QScrollBar*>())
            if (b->orientation() == (Kind == SB_VERT ? Qt::Vertical : Qt::Horizontal)) return b;
        return nullptr;
    }
    // The first pixel where the bar on screen differs from a plain bar of the style in the same
    // state ("" when none).
    std::string differenceFromStyle(int Kind, const std::string& Step)
    {
        QScrollBar* b = bar(Kind);
        if (!b) return Step + ": no bar";
        const QImage shown = ShownOnScreen(b);
        if (shown.isNull()) return {};
        QScrollBar plain(b->orientation(), pane->Widget());
        plain.hide();
        plain.resize(b->size());
        plain.setRange(b->minimum(), b->maximum());
        plain.setPageStep(b->pageStep());
        plain.setValue(b->value());
        plain.setEnabled(b->isEnabled());
        const QImage fresh = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                    SaveScreenshot(pane, "ScrollBars_" + Step);
                    return Step + ": first difference at (" + std::to_string(x) + ", " + std::to_string(y) +
                           ")";
                }
        return {};
    }
    Pane* pane = nullptr;
};

}  // namespace

TEST_F(ScrollBarTest, BarsShowWhatTheStyleDrawsAfterEveryChange)
{
    if (ShownOnScreen(pane->Widget()).isNull()) GTEST_SKIP() << "no image behind this platform's windows";
    SaveScreenshot(pane, "ScrollBars");
    for (int kind : {SB_HORZ, SB_VERT}) {
        const std::string k = kind == SB_VERT ? "vert" : "horz";
        // Steps of one off the first end, a jump, onto and off the last end (900 with this
        // range and page), and back to the first.
        for (int pos : {1, 2, 3, 450, 899, 900, 899, 0}) {
            SetScrollPos(pane->GetHandle(), kind, pos, true);
            EXPECT_EQ(differenceFromStyle(kind, k + " at " + std::to_string(pos)), "");
        }
        SetScrollRange(pane->GetHandle(), kind, 0, 300, true);
        SetScrollPos(pane->GetHandle(), kind, 40, true);
        EXPECT_EQ(differenceFromStyle(kind, k + " new range"), "");
        EnableScrollBar(pane->GetHandle(), kind, false);
        EXPECT_EQ(differenceFromStyle(kind, k + " disabled"), "");
        SetScrollPos(pane->GetHandle(), kind, 41, true);
        EXPECT_EQ(differenceFromStyle(kind, k + " disabled and moved"), "");
    }
}

TEST_F(ScrollBarTest, MovingABarAsksTheWindowForNoPaint)
{
    QApplication::processEvents();
    const int before = pane->Paints;
    for (int pos : {1, 2, 500, 0}) {
        SetScrollPos(pane->GetHandle(), SB_HORZ, pos, true);
        SetScrollPos(pane->GetHandle(), SB_VERT, pos, true);
        QApplication::processEvents();
    }
    EXPECT_EQ(pane->Paints, before);
    EXPECT_EQ(bar(SB_HORZ)->value(), 0);
}
