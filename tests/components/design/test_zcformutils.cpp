// Tests of the shortcut choice list and the form, control and colour helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "components/design/zcformutils.h"
#include "components/design/zcshortcuts.h"
#include "platform/visual/menus.h"
#include "platform/visual/stdctrls_qt.h"
#include "tests/visual_app.h"

namespace {

// Both callbacks cast their context pointer without a check, so collect must be given a vector of
// uint32_t and collectName a vector of strings.
void collect(uint32_t s, void* d) { static_cast<std::vector<uint32_t>*>(d)->push_back(s); }
void collectName(const std::string& s, void* d) { static_cast<std::vector<std::string>*>(d)->push_back(s); }

TEST(ShortCuts, OrderOfTheChoiceList)
{
    std::vector<uint32_t> all;
    ZcEnumShortCuts(&collect, &all);
    // The terms follow the order of the list: Ctrl+letter, Ctrl+Alt+letter, four runs of twelve
    // function keys, then eight fixed entries, 108 in total. The runs therefore start at 0, 26,
    // 52, 64, 76, 88 and 100, which is where the indexes below come from. ASSERT stops the test
    // before a short list is indexed.
    ASSERT_EQ(all.size(), 26u + 26u + 4 * 12u + 8u);
    EXPECT_EQ(all[0], 0x4041u);           // Ctrl+A
    // Modifiers are bits above the key code: 0x4000 for Ctrl plus 0x8000 for Alt plus 0x41 for A
    // gives 0xC041.
    EXPECT_EQ(all[26], 0xC041u);          // Ctrl+Alt+A
    EXPECT_EQ(all[52], 0x70u);            // F1
    EXPECT_EQ(all[64], 0x4070u);          // Ctrl+F1
    EXPECT_EQ(all[76], 0x2070u);          // Shift+F1
    EXPECT_EQ(all[88 + 11], 0x607Bu);     // Shift+Ctrl+F12
    // Three key codes with differing modifiers close the list, and their order counts because the
    // tail is compared as a whole.
    const std::vector<uint32_t> fixed{0x2D, 0x202D, 0x402D, 0x2E, 0x202E, 0x402E, 0x8008, 0xA008};
    EXPECT_EQ(std::vector<uint32_t>(all.end() - 8, all.end()), fixed);

    std::vector<std::string> names;
    ZcEnumShortCutNames(&collectName, &names);
    // The name list has one extra entry in front, the text of shortcut 0, so names[i + 1] belongs
    // to all[i].
    ASSERT_EQ(names.size(), all.size() + 1);
    EXPECT_EQ(names[0], ShortCutToText(0));
    EXPECT_EQ(names[1], ShortCutToText(0x4041));
    EXPECT_EQ(names.back(), ShortCutToText(0xA008));

    const uint32_t table[] = {0x10041, 0x42, 0x43};
    std::vector<uint32_t> some;
    // The second argument acts as the last index and not as a count: 1 yields two entries and
    // leaves 0x43 out. The modifier joins each code without disturbing its higher bits, so 0x10041
    // with 0x2000 becomes 0x12041.
    ZcEnumKeyCodes(table, 1, 0x2000, &collect, &some);
    EXPECT_EQ(some, (std::vector<uint32_t>{0x12041, 0x2042}));
}

TEST(FormUtils, StylesAndColours)
{
    EXPECT_EQ(ToolsFormStyle(), fsNormal);
    ToolFormsOnTop = true;
    EXPECT_EQ(ToolsFormStyle(), fsStayOnTop);
    // The flag is global, so it is put back for tests that run later in the same process.
    ToolFormsOnTop = false;
    // The two special colours come back with 0xFF in the top byte, while a plain colour passes
    // through unchanged.
    EXPECT_EQ(GetRGBColor(clNone), 0xFFFFFFFFu);
    EXPECT_EQ(GetRGBColor(clDefault), 0xFF000000u);
    EXPECT_EQ(GetRGBColor(TColor(0x123456)), 0x123456u);
}

TEST(FormUtils, CompareVariants)
{
    EXPECT_EQ(CompareVariants(Variant(5), Variant(5)), 0);
    EXPECT_EQ(CompareVariants(Variant("abc"), Variant("abc")), 0);
    EXPECT_LT(CompareVariants(Variant(4), Variant(5)), 0);
    EXPECT_GT(CompareVariants(Variant("abd"), Variant("abc")), 0);
    // Equal numbers of different variant types must not compare as equal, so an integer 1 differs
    // from a double 1.0.
    EXPECT_NE(CompareVariants(Variant(1), Variant(1.0)), 0) << "another type code";
    EXPECT_EQ(CompareVariants(Variant(), Variant()), 0);
}

using FormControls = VisualTest;

TEST_F(FormControls, TabVisibilityAndTheActivePage)
{
    TForm form(nullptr);
    auto* pages = new TPageControl(&form);
    pages->SetParent(&form);
    std::vector<TTabSheet*> sheets;
    for (const char* n : {"One", "Two", "Three"}) {
        TTabSheet* s = CreateNewTabSheet(pages);
        s->SetName(n);
        sheets.push_back(s);
    }
    // A new sheet belongs to the owner of the page control, here the form, and not to the page
    // control itself.
    EXPECT_EQ(sheets[0]->GetOwnerComponent(), &form);
    ASSERT_EQ(pages->PageCount(), 3);
    pages->SetActivePage(sheets[2]);
    SetAllTabsVisible(pages, false);
    CorrectActiveTab(pages);
    EXPECT_EQ(pages->GetActivePage(), sheets[2]) << "no visible tab: the page stays";
    TStringList names;
    // The unknown name must be skipped without an error. Showing Two also has to move the active
    // page there, since the page active until now is still hidden; no CorrectActiveTab call is
    // made in between.
    names.SetCommaText("Two,NoSuchSheet");
    SetTabsVisible(pages, &names, true);
    EXPECT_TRUE(sheets[1]->TabVisible);
    EXPECT_FALSE(sheets[0]->TabVisible);
    EXPECT_EQ(pages->GetActivePage(), sheets[1]);
    SetAllTabsVisible(pages, true);
    CorrectActiveTab(pages);
    // Two was active and visible before these two calls, yet they end on the first page: the
    // current page is not kept merely because it is visible.
    EXPECT_EQ(pages->GetActivePage(), sheets[0]);
}

TEST_F(FormControls, ListRowsMoveWithWhatTheyHold)
{
    TForm form(nullptr);
    auto* list = new TListView(&form);
    list->SetParent(&form);
    std::vector<TListItem*> rows;
    for (const char* c : {"a", "b", "c", "d"}) {
        TListItem* r = list->GetItems()->Add();
        r->SetCaption(c);
        r->GetSubItems()->Add(std::string(c) + "1");
        rows.push_back(r);
    }
    // Joins the captions from top to bottom, so that the row order can be compared as one short
    // string.
    auto order = [&] {
        std::string s;
        for (int i = 0; i < list->GetItems()->Count(); ++i) s += list->GetItems()->Items(i)->GetCaption();
        return s;
    };
    // naInsert places the row in front of the target: a goes before c, turning abcd into bacd.
    MoveListItem(rows[0], rows[2], naInsert);
    EXPECT_EQ(order(), "bacd");
    // The pointers in rows are used again after each move, so a move has to keep them valid and
    // tied to the same captions. Here d goes before b.
    MoveListItem(rows[3], rows[1], naInsert);
    EXPECT_EQ(order(), "dbac");
    // naAdd needs no target row and sends b to the end.
    MoveListItem(rows[1], nullptr, naAdd);
    EXPECT_EQ(order(), "dacb");
    EXPECT_EQ(rows[1]->GetSubItems()->Get(0), "b1");
}

TEST_F(FormControls, HandlesImagesAndSymbols)
{
    TForm form(nullptr);
    EXPECT_EQ(GetVCLControlFromHWND(form.GetHandle()), &form);
    EXPECT_EQ(GetVCLControlFromHWND(0), nullptr);

    TImageList images(nullptr);
    images.SetWidth(4);
    images.SetHeight(4);
    TBitmap red;
    red.SetSize(4, 4);
    red.GetCanvas()->GetBrush()->SetColor(clRed);
    red.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
    images.Add(&red, nullptr);
    images.Add(&red, nullptr);
    // The folder comes from TMPDIR when it is set and is /tmp otherwise.
    const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/strip.bmp";
    ImageListSaveToFile(&images, file);
    TBitmap back;
    back.LoadFromFile(file);
    // Two images of 4 by 4 are saved side by side as one strip of 8 by 4. Pixel (6, 2) lies in the
    // second image, so its colour shows that more than the first one was drawn.
    EXPECT_EQ(back.GetWidth(), 8);
    EXPECT_EQ(back.GetHeight(), 4);
    EXPECT_EQ(back.GetCanvas()->GetPixel(6, 2), clRed);

    TFont font;
    // The sizes depend on the font installed, so the widths are compared with each other and not
    // with fixed numbers.
    EXPECT_GT(GetSymbolWidth(U'W', &font), GetSymbolWidth(U'i', &font));
    EXPECT_GT(GetSymbolHeight(U'x', &font), 0);
}

TEST_F(FormControls, MemoTabsMenusAndLabels)
{
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->Lines()->SetTextStr("one_two");
    // The correction works in both directions: text with an underscore ends up on two lines, while
    // a real line break is removed and its parts are joined without a blank.
    CorrectMemoText(memo);
    EXPECT_EQ(memo->Lines()->Count(), 2);
    memo->Lines()->SetTextStr("one\ntwo");
    CorrectMemoText(memo);
    ASSERT_EQ(memo->Lines()->Count(), 1);
    EXPECT_EQ(memo->Lines()->Get(0), "onetwo");

    auto* tabs = new TTabControl(&form);
    tabs->SetParent(&form);
    for (const char* t : {"a", "b", "c"}) tabs->Tabs()->Add(t);
    DeleteTab(tabs, "c");
    // Tabs are deleted by caption. Removing the last one, c, leaves index 1 selected, which is b;
    // a caption that is not there changes nothing.
    EXPECT_EQ(tabs->GetTabIndex(), 1);
    DeleteTab(tabs, "zz");
    EXPECT_EQ(tabs->Tabs()->Count(), 2);

    // The menu and its items are created on the heap with the form as owner, because
    // ClearComponent empties the form below. The loose item has no owner and can live on the
    // stack.
    auto& menu = *new TPopupMenu(&form);
    auto* top = new TMenuItem(&form);
    auto* inner = new TMenuItem(&form);
    menu.GetItems()->Add(top);
    top->Add(inner);
    TMenuItem loose(nullptr);
    // inner sits two levels down, under top, so the check has to look beyond the direct parent. A
    // null item simply counts as not belonging.
    EXPECT_TRUE(IsChildMenu(inner, &menu));
    EXPECT_FALSE(IsChildMenu(&loose, &menu));
    EXPECT_FALSE(IsChildMenu(nullptr, &menu));
    form.SetPopupMenu(&menu);
    // The memo was given no menu of its own, so the answer has to come from the form it sits on.
    EXPECT_EQ(GetControlPopupMenu(memo), &menu);

    auto* label = new TLabel(&form);
    label->FocusControl = memo;
    memo->SetEnabled(false);
    // The label follows the control named in its FocusControl, so disabling the memo greys the
    // label once the update runs.
    UpdateLabelsEnabled(&form);
    EXPECT_FALSE(label->GetEnabled());

    // This has to stay last: afterwards the form holds none of the components that the pointers
    // above refer to.
    ClearComponent(&form);
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.ControlCount(), 0);
}

}  // namespace
