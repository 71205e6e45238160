// Tests of window placement and the form and menu helpers.
#include "visual_app.h"

#include "components/base/visual/zccommon_forms.h"
#include "components/base/visual/zccommon_menus.h"
#include "components/base/zcsystem_options.h"

#include <QScreen>

#include <cstdlib>
#include <cstring>

TEST(WindowPlacement, RegistryAndIniRoundTripsAndAbsurdValuesAreCorrected)
{
    qorTestApp();
    TForm form(nullptr);
    form.SetName("PlacedForm");
    form.SetBounds(30, 40, 300, 200);
    form.Show();
    // Showing and maximising take effect through the event queue, so the events are run before the
    // placement is read.
    QApplication::processEvents();
    WriteWinPosToReg(&form, "PlacedForm");
    TForm other(nullptr);
    ReadWinPosFromReg(&other, "PlacedForm");
    EXPECT_EQ(other.GetWidth(), 300);
    EXPECT_EQ(other.GetHeight(), 200);
    // With nothing stored under the name, the form must keep the bounds it had.
    TForm untouched(nullptr);
    TRect before = untouched.BoundsRect();
    ReadWinPosFromReg(&untouched, "NeverWritten");
    EXPECT_EQ(untouched.BoundsRect(), before);

    // Far off every screen and with a negative size: back on the screen, own size kept.
    unsigned char buf[44] = {};
    // Eleven 32-bit values fill the 44 bytes of a Win32 WINDOWPLACEMENT, whose first field is its
    // own size. The last four are the normal rectangle: left and top 90000, right and bottom
    // 89000, so width and height are -1000.
    int32_t fields[11] = {44, 0, 1, -1, -1, -1, -1, 90000, 90000, 89000, 89000};
    std::memcpy(buf, fields, sizeof buf);
    WriteBufToRegistry("Forms\\Absurd\\WinPos", buf, 44);
    // 77 is no window state; reading it has to fall back to the normal one.
    WriteToRegistry("Forms\\Absurd\\WindowState", Variant(77));
    TForm absurd(nullptr);
    ReadWinPosFromReg(&absurd, "Absurd");
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GT(absurd.GetWidth(), 0);
    // QRect::right() is left + width - 1, so one is added to get the edge that left plus width may
    // reach.
    EXPECT_LE(absurd.GetLeft() + absurd.GetWidth(), screen.right() + 1);
    EXPECT_LE(absurd.GetTop() + absurd.GetHeight(), screen.bottom() + 1);
    EXPECT_EQ(absurd.GetWindowState(), wsNormal);

    // Saved while maximised: restored with its normal bounds, then maximised again.
    TForm big(nullptr);
    big.SetBounds(50, 60, 320, 210);
    big.Show();
    big.SetWindowState(wsMaximized);
    QApplication::processEvents();
    WriteWinPosToReg(&big, "BigForm");
    big.SetWindowState(wsNormal);
    TForm again(nullptr);
    ReadWinPosFromReg(&again, "BigForm");
    again.Show();
    QApplication::processEvents();
    EXPECT_EQ(again.GetWindowState(), wsMaximized);
    // The form's own bounds are those of the maximised window now, so the normal size has to be
    // read from the placement.
    WINDOWPLACEMENT placed;
    ASSERT_TRUE(GetWindowPlacement(&again, placed));
    EXPECT_EQ(placed.rcNormalPosition.Width(), 320);
    EXPECT_EQ(placed.rcNormalPosition.Height(), 210);

    std::string ini = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/place.ini";
    WriteWinPosToIni(&form, nullptr, ini, "Main");
    TForm fromIni(nullptr);
    ReadWinPosFromIni(&fromIni, nullptr, ini, "Main");
    EXPECT_EQ(fromIni.GetWidth(), 300);
}

TEST(FormHelpers, FindingFormsAndComponents)
{
    qorTestApp();
    TForm form(nullptr);
    form.SetName("MainWin");
    auto* child = new TPanel(&form);
    child->SetName("Panel1");
    child->SetParent(&form);
    EXPECT_EQ(GlobalFindObject("MainWin"), &form);
    // The lookup ignores case and follows a dotted path from the form to a component it owns.
    EXPECT_EQ(GlobalFindObject("mainwin.Panel1"), child);
    EXPECT_EQ(GlobalFindObject("MainWin.Nothing"), nullptr);
    EXPECT_EQ(GetPForm(child), &form);
    EXPECT_EQ(GetTopOwner(child), &form);
    EXPECT_EQ(FindFormWithClass(TForm::StaticClass()) != nullptr, true);
    TCustomForm* made = CreateFormWithClass(TPanel::StaticClass());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassType(), TCustomForm::StaticClass()) << "a non-form class gives a plain form";
    // The form was made without an owner in this test, so the test frees it.
    delete made;

    TMessage m;
    MINMAXINFO mm;
    // As with the Windows message, LParam carries the address of the structure, and the function
    // writes its limits there.
    m.LParam = LPARAM(&mm);
    CalcEditorMinMaxInfo(m, &form, true);
    EXPECT_EQ(mm.ptMinTrackSize, (TPoint{320, 240}));
    TCreateParams p;
    UpdateParamsWithBorderStyle(p, bsSingle, true);
    EXPECT_EQ(p.ExStyle & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
}

TEST(MenuHelpers, SeparatorsTabsPatternsAndOptionForms)
{
    qorTestApp();
    TMenuItem root(nullptr);
    // The separators at both ends go and the pair in the middle becomes one, so six items shrink
    // to "A", a line and "B".
    for (const char* c : {"-", "A", "-", "-", "B", "-"}) {
        auto* i = new TMenuItem(nullptr);
        i->SetCaption(c);
        root.Add(i);
    }
    RemoveExtraMenuSeparators(&root);
    // An assertion that stops the test, because the lines below index the items.
    ASSERT_EQ(root.Count(), 3);
    EXPECT_EQ(root.Items(0)->GetCaption(), "A");
    EXPECT_TRUE(root.Items(1)->IsLine());
    EXPECT_EQ(root.Items(2)->GetCaption(), "B");

    TTabControl tabs(nullptr);
    tabs.Tabs()->Add("one");
    tabs.Tabs()->Add("two");
    tabs.Tabs()->Add("three");
    tabs.SetTabIndex(0);
    // False steps backward, and from the first tab that wraps round to the last, index 2.
    ChangeTab(&tabs, false);
    EXPECT_EQ(tabs.GetTabIndex(), 2);
    // A caption that already exists, compared without case, selects its tab instead of adding
    // another; the new caption "four" then brings the count from 3 to 4.
    AddNewTab(&tabs, "TWO");
    EXPECT_EQ(tabs.GetTabIndex(), 1);
    AddNewTab(&tabs, "four");
    EXPECT_EQ(tabs.Tabs()->Count(), 4);

    TBitmap pattern;
    // The pattern is a checkerboard: pixels whose coordinates add up to an even number take the
    // second colour, the others the first, as the three checked here show.
    CreateBrushPatternEx(&pattern, clWhite, clBlack);
    EXPECT_EQ(pattern.GetCanvas()->GetPixel(0, 0), clBlack);
    EXPECT_EQ(pattern.GetCanvas()->GetPixel(1, 0), clWhite);
    EXPECT_EQ(pattern.GetCanvas()->GetPixel(1, 1), clBlack);

    TBitmap box;
    box.SetSize(9, 9);
    box.GetCanvas()->GetBrush()->SetColor(clWhite);
    box.GetCanvas()->FillRect(Rect(0, 0, 9, 9));
    // In a box of 9 the sign covers pixels 2 to 6 around the middle at 4. False draws the plus, so
    // the column through the middle is black as well.
    PaintExpandCollapse(box.GetCanvas(), 0, 0, 9, 0, false);
    TCanvas* c = box.GetCanvas();
    EXPECT_EQ(c->GetPixel(2, 4), clBlack);  // the sign's left end: offset 2, 5 wide
    EXPECT_EQ(c->GetPixel(6, 4), clBlack);
    EXPECT_EQ(c->GetPixel(4, 2), clBlack);  // the plus's vertical bar
    PaintExpandCollapse(c, 0, 0, 9, 0, true);
    c->GetBrush()->SetColor(clBtnFace);

    RegisterOptionsFormOrder(TForm::StaticClass(), 5, "Editor");
    RegisterOptionsFormOrder(TPanel::StaticClass(), 5, "Same order");
    // Registered last but with the lowest order, this form must come first in the list.
    RegisterOptionsFormOrder(TCustomForm::StaticClass(), 1, "General");
    EXPECT_EQ(OptionFormCount(), 2) << "a second form of the same order is ignored";
    EXPECT_EQ(OptionFormClass(0), TCustomForm::StaticClass());
    EXPECT_EQ(GetOptionsFormCaption(TPanel::StaticClass()), "Same order") << "the caption list takes both";
    // Unregistering removes both the form and its caption, after which asking for the caption
    // gives an empty text.
    UnregisterOptionsForm(TForm::StaticClass());
    EXPECT_EQ(OptionFormCount(), 1);
    EXPECT_EQ(GetOptionsFormCaption(TForm::StaticClass()), "");
}
