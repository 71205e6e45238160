// Tests of the shared window services: busy scope, error boxes, placement, go-to-line, fonts.
#include <gtest/gtest.h>

#include <memory>

#include "app_test_util.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/prgclass.h"
#include "editor/app/winhelpers.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"

using namespace qor::platform;

namespace {

// Exercises the window helper functions against real forms and controls, with a fresh global `prg`
// for each test because the tests set configuration, interface and shutdown flags through it.
// Message boxes are not answered by hand: the fixture's `ui` records each call, and the tests read
// caption, text and flags back from it. Set-up runs the base fixture before creating `prg`, and
// tear-down goes in reverse. The screen cursor does not belong to `prg`, so tear-down resets it
// separately to keep one test from affecting the next.
class WinHelpersTest : public AppCoreTest {
protected:
    void SetUp() override
    {
        AppCoreTest::SetUp();
        prg = new prgclass();
    }
    void TearDown() override
    {
        delete prg;
        prg = nullptr;
        Screen->SetCursor(crDefault);
        AppCoreTest::TearDown();
    }
};

TEST_F(WinHelpersTest, WindowControlPutsBackCursorAndCaptionButNotPanels)
{
    TForm form(nullptr);
    form.SetCaption("Editor");
    TStatusBar bar(&form);
    bar.SetParent(&form);
    for (int i = 0; i < 4; ++i) bar.GetPanels()->Add();
    {
        // The inner block matters: the cursor and caption are put back when `wc` goes out of
        // scope, so the checks after the brace see the result of its destructor.
        WindowControl wc(7, &form, &bar);
        wc.SetCursor(crHourGlass);
        EXPECT_EQ(Screen->GetCursor(), crHourGlass);
        wc.SetStatus("Validating...", 3, "Working");
        EXPECT_EQ(form.GetCaption(), "Validating...");
        // A second request for the same cursor sets nothing.
        Screen->SetCursor(crDefault);
        // `wc` still holds the hourglass as its last request, so it skips this one and the default
        // cursor set directly on `Screen` stays. An hourglass here would mean the call had reached
        // `Screen` again.
        wc.SetCursor(crHourGlass);
        EXPECT_EQ(Screen->GetCursor(), crDefault);
        // A panel index of -1 writes to the bar's simple text instead of one of its four panels.
        wc.SetPanelText(-1, "simple");
        EXPECT_EQ(bar.GetSimpleText(), "simple");
    }
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    EXPECT_EQ(form.GetCaption(), "Editor");
    // Panel text outlives the scope, unlike the caption: index 3 is the last of the four panels
    // added above and still reads "Working".
    EXPECT_EQ(bar.GetPanels()->Items(3)->GetText(), "Working");
}

TEST_F(WinHelpersTest, ErrorBoxesHandTheCodeBack)
{
    EXPECT_EQ(ReportFunctionError(-7, "ValidateDocument", "no buffer"), -7);
    EXPECT_EQ(QorError(-3, "RunTool", 1), -3);
    // 9 is a kind `QorError` has no message for, so the box reports an internal error in
    // `QorError()` itself and no longer names `RunTool`. The caller still gets its own code, -4,
    // back.
    EXPECT_EQ(QorError(-4, "RunTool", 9), -4);
    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].caption, "Qor ZEVE Rezevazev Error");
    EXPECT_EQ(calls[0].text,
              "Qor ZEVE Rezevazev error in function or function call for ValidateDocument(): no buffer");
    EXPECT_EQ(calls[1].text,
              "Qor ZEVE Rezevazev error in function or function call for RunTool(): NULL passed for needed "
              "parameter");
    EXPECT_EQ(calls[2].text,
              "Qor ZEVE Rezevazev error in function or function call for QorError(): internal error in "
              "QorError(); an error generated another error");
    EXPECT_EQ(calls[0].flags & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
}

TEST_F(WinHelpersTest, StoredPlacesOffTheScreenComeBack)
{
    const int sw = Screen->Width(), sh = Screen->Height();
    // The first case expects a left edge of `sw - 300`, which is only a positive position on a
    // screen wider than 300.
    ASSERT_GT(sw, 300);
    TForm form(nullptr);
    struct Case {
        int left, top, width, height;
        int wantLeft, wantTop, wantWidth, wantHeight;
    };
    // Each row gives the requested place, then the expected one. In the first, left 5000 lies past
    // the right edge and becomes `sw - 300`, so the 300-wide window ends at the edge, while top
    // -20 becomes 0. In the second, a top equal to `sh` already counts as off the screen and
    // becomes `sh - 200`.
    const Case cases[] = {
        {5000, -20, 300, 200, sw - 300, 0, 300, 200},
        {-50, sh, 300, 200, 0, sh - 200, 300, 200},
        // Only the left and top edges are tested.
        {sw - 10, sh - 10, 300, 200, sw - 10, sh - 10, 300, 200},
        // A size larger than the screen is cut to it, so the window starts on the screen.
        {100000, 100000, 100000, 100000, 0, 0, sw, sh},
    };
    for (const Case& c : cases) {
        KeepFormOnScreen(&form, c.left, c.top, c.width, c.height);
        EXPECT_EQ(form.GetLeft(), c.wantLeft) << c.left;
        EXPECT_EQ(form.GetTop(), c.wantTop) << c.top;
        EXPECT_EQ(form.GetWidth(), c.wantWidth);
        EXPECT_EQ(form.GetHeight(), c.wantHeight);
    }
    form.SetBounds(-40, 30, 250, 150);
    // With no values given, the form's current bounds are used: left -40 moves to 0, and top 30 is
    // already on the screen and stays.
    KeepFormOnScreen(&form, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(form.GetLeft(), 0);
    EXPECT_EQ(form.GetTop(), 30);
}

TEST_F(WinHelpersTest, WindowStatesAndFocusStopWhileShuttingDown)
{
    TForm form(nullptr);
    form.SetBounds(10, 10, 200, 100);
    EXPECT_EQ(SetFormWindowState(nullptr, 2), -1);
    EXPECT_EQ(SetFormWindowState(&form, 2), 0);
    EXPECT_EQ(form.GetWindowState(), wsMaximized);
    EXPECT_EQ(SetFormWindowState(&form, 0), 0);
    EXPECT_EQ(form.GetWindowState(), wsNormal);
    EXPECT_EQ(BringFormToFront(nullptr, 1), -1);

    form.SetWindowState(wsMinimized);
    // The form is minimized and has not been shown, so this one call must both restore it to
    // normal and make it visible.
    EXPECT_EQ(BringFormToFront(&form, 0x81), 0);
    EXPECT_EQ(form.GetWindowState(), wsNormal);
    EXPECT_TRUE(form.GetVisible());

    TEdit hidden(&form);
    hidden.SetParent(&form);
    hidden.SetVisible(false);
    // A control that cannot take the focus because it is hidden is not an error; the result is
    // still 0.
    EXPECT_EQ(FocusControl(&hidden), 0);

    // From here both helpers still report success with 0 but the window state must not change. The
    // form was left normal above, so a maximized state would show that the request had been
    // carried out.
    prg->vol->ShuttingDown = 1;
    EXPECT_EQ(SetFormWindowState(&form, 2), 0);
    EXPECT_EQ(form.GetWindowState(), wsNormal);
    EXPECT_EQ(FocusControl(&form), 0);
}

TEST_F(WinHelpersTest, GoToLineDialog)
{
    TGoToLineForm form(nullptr);
    EXPECT_EQ(form.GetCaption(), "Go To Line");
    EXPECT_EQ(form.ClientWidth(), 217);
    EXPECT_EQ(form.ClientHeight(), 77);
    EXPECT_EQ(form.GoToLineEdit->GetTabOrder(), 0);
    EXPECT_EQ(form.OKBitBtn->GetTabOrder(), 1);
    EXPECT_EQ(form.CancelBitBtn->GetTabOrder(), 2);
    // A caption with a four-digit upper limit is set before the form is shown, so the position
    // check at the end measures the label at this length rather than with its initial text.
    form.GoToLineLabel->SetCaption("Go to line (1-1234):");
    form.Show();
    SaveScreenshot(&form, "TGoToLineForm");
    // The label ends right beside the edit box.
    EXPECT_LE(form.GoToLineLabel->GetLeft() + form.GoToLineLabel->GetWidth(), form.GoToLineEdit->GetLeft());
}

TEST_F(WinHelpersTest, EditorFontKeepsTheCharacterGrid)
{
    prg->cfg->EditorBackgroundColor = 0x00EEEEEE;
    prg->cfg->EditorLineNumberColor = 0x00112233;
    prg->cfg->Flags40 &= ~prgconfigclass::UseBoldItalicStyles;
    prg->intf->Flags2V45 |= interfaceclass::SelectOnlyText;
    // A bold face as wide as the plain one keeps its style; a wider one loses it.
    struct Case {
        const char* face;
        TMemoFontStyles want;
    };
    // The view's base font and the added style use the same face and size, so only the width of
    // the bold face differs between the rows. The second face is proportional and its bold is
    // wider, so its style is expected to drop to 0.
    for (const Case c : {Case{"DejaVu Sans Mono", fsBold}, Case{"DejaVu Sans", 0}}) {
        TForm form(nullptr);
        auto* view = new TZOVedu(&form);
        view->SetParent(&form);
        prg->cfg->EditorFont->SetName(c.face);
        prg->cfg->EditorFont->SetSize(10);
        TTextStyles* styles = view->GetTextStyles();
        styles->AddStyle("bold", clBlack, clWhite);
        // The style just added is the last in the list, so it is reached through `Count() - 1`,
        // here and in the check after the font is applied.
        TTextStyle* bold = styles->GetItem(styles->Count() - 1);
        bold->GetFont()->SetName(c.face);
        bold->GetFont()->SetSize(10);
        bold->GetFont()->SetStyle(fsBold);

        ApplyEditorFont(view, 1, nullptr);
        EXPECT_EQ(view->GetFont()->GetName(), c.face);
        EXPECT_EQ(view->GetFont()->GetColor(), 0x800000);
        EXPECT_EQ(view->GetColor(), 0x00EEEEEE);
        EXPECT_EQ(view->LineNumColor, 0x00112233);
        EXPECT_EQ(styles->GetItem(styles->Count() - 1)->GetFont()->GetStyle(), c.want) << c.face;
        EXPECT_TRUE(view->GetOptions() & MemoOptionBit(moSelectOnlyText));
    }

    TForm form(nullptr);
    auto* view = new TZOVedu(&form);
    view->SetParent(&form);
    prg->intf->Flags2V45 &= ~interfaceclass::SelectOnlyText;
    // With 0 as the second argument the configured background is not applied; the loop above
    // passed 1 and got exactly that colour.
    ApplyEditorFont(view, 0, nullptr);
    EXPECT_NE(view->GetColor(), 0x00EEEEEE);
    ApplyEditorFont(view, 1, nullptr);
    // The option follows the interface flag, which was cleared above, whereas the views in the
    // loop had it set.
    EXPECT_FALSE(view->GetOptions() & MemoOptionBit(moSelectOnlyText));
}

}  // namespace
