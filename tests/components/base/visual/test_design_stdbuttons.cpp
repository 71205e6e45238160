// The standard dialog buttons: without Help, OK and Cancel close up to the right into the
// places of Cancel and Help; with it, all three stay. And the check-box size of the style.
#include "visual_app.h"

#include "components/base/visual/zccommon_stdbuttons.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"

#include <QStyle>

namespace {

struct Dialog {
    Dialog()
    {
        form.SetCaption("Buttons");
        form.SetClientWidth(280);
        form.SetClientHeight(60);
        ok = make("OkBut", 20, "x");
        cancel = make("CancelBut", 100, "y");
        help = make("HelpBut", 180, "z");
    }
    TButton* make(const char* name, int left, const char* caption)
    {
        auto* b = new TButton(&form);
        b->SetName(name);
        b->SetParent(&form);
        b->SetBounds(left, 16, 75, 25);
        b->SetCaption(caption);
        return b;
    }
    TForm form{nullptr};
    TButton* ok;
    TButton* cancel;
    TButton* help;
};

class StandardButtons : public VisualTest {};

TEST_F(StandardButtons, WithoutHelpTheButtonsCloseUpToTheRight)
{
    Dialog d;
    UpdateStandardButtons(d.ok, d.cancel, d.help);
    d.form.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.form.Widget()->isVisible(); }, 5000));
    SaveScreenshot(&d.form, "StandardButtons_withoutHelp");
    EXPECT_FALSE(d.help->GetVisible());
    EXPECT_EQ(d.ok->GetLeft(), 100);
    EXPECT_EQ(d.cancel->GetLeft(), 180);
    EXPECT_EQ(d.ok->GetCaption(), "OK");
    EXPECT_EQ(d.cancel->GetCaption(), "Cancel");
    EXPECT_EQ(d.help->GetCaption(), "&Help");
    // Where OK stood, the form shows through; the Help place holds Cancel now.
    EXPECT_EQ(PixelOf(d.form.Widget(), 40, 28), PixelOf(d.form.Widget(), 5, 5));
    EXPECT_TRUE(d.cancel->Widget()->geometry().contains(200, 28));
}

TEST_F(StandardButtons, WithHelpTheButtonsStay)
{
    boolShowHelpButton = true;
    Dialog d;
    UpdateStandardButtons(d.ok, d.cancel, d.help);
    boolShowHelpButton = false;
    d.form.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.form.Widget()->isVisible(); }, 5000));
    SaveScreenshot(&d.form, "StandardButtons_withHelp");
    EXPECT_TRUE(d.help->GetVisible());
    EXPECT_EQ(d.ok->GetLeft(), 20);
    EXPECT_EQ(d.cancel->GetLeft(), 100);
    EXPECT_EQ(d.help->GetLeft(), 180);
    EXPECT_EQ(d.help->GetCaption(), "&Help");
}

TEST_F(StandardButtons, CheckSizeIsTheStylesIndicator)
{
    EXPECT_EQ(DefaultCheckWidth(), QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth));
    EXPECT_EQ(DefaultCheckHeight(), QApplication::style()->pixelMetric(QStyle::PM_IndicatorHeight));
    EXPECT_GT(DefaultCheckHeight(), 0);
}

}  // namespace
