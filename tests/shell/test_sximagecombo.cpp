// The image combo: entries drawn with indent, image and caption (filled in when drawn), the
// closed face without indent, the entry height from font and images, the end-of-choice events
// and the deletion of every entry's item when the window goes.
#include "shell/sximagecombo.h"

#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"
#include "tests/visual_app.h"
#include "tests/xserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QStyleOptionComboBox>

#include <memory>

namespace {

std::unique_ptr<TImageList> Squares(std::initializer_list<TColor> Colors)
{
    auto list = std::make_unique<TImageList>(nullptr);
    for (TColor c : Colors) {
        TBitmap b;
        b.SetSize(16, 16);
        b.GetCanvas()->GetBrush()->SetColor(c);
        b.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
        list->Add(&b, nullptr);
    }
    return list;
}

// The first column (from the left) of a row of an image holding the colour; -1 when none.
int FirstX(const QImage& img, int y, TColor c)
{
    for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == (qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF))
            return x;
    return -1;
}

struct Events : TObject {
    std::vector<std::string> log;
    int deleted = 0;
    std::function<void(TSxImageComboItem*)> fill;
    void CloseUp(TObject*) { log.push_back("closeup"); }
    void Ok(TObject*) { log.push_back("ok"); }
    void Cancel(TObject*) { log.push_back("cancel"); }
    void Deleted(TObject*, TSxImageComboItem*) { ++deleted; }
    void GetData(TObject*, TSxImageComboItem* i)
    {
        if (fill) fill(i);
    }
};

struct ImageComboTest : VisualTest {
    // Before the form: the combo calls its handlers while the form destroys it.
    Events ev;
    std::unique_ptr<TForm> form;
    TSxImageCombo* combo = nullptr;
    std::unique_ptr<TImageList> images;
    void SetUp() override
    {
        VisualTest::SetUp();
        images = Squares({RGB(0, 0, 255), RGB(0, 160, 0)});
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(60, 60, 260, 200);
        combo = new TSxImageCombo(form.get());
        combo->SetName("Combo");
        combo->SetParent(form.get());
        combo->SetBounds(8, 8, 220, 24);
        combo->SetImageList(images.get());
        combo->OnCloseUp = TNotifyEvent(&ev, &Events::CloseUp);
        combo->OnSelEndOk = TNotifyEvent(&ev, &Events::Ok);
        combo->OnSelEndCancel = TNotifyEvent(&ev, &Events::Cancel);
        combo->OnDeleteItem = TSxDeleteImageComboItemEvent(&ev, &Events::Deleted);
        combo->OnGetItemData = TSxImageComboGetItemDataEvent(&ev, &Events::GetData);
    }
    void Show()
    {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        combo->SetFocus();
        QApplication::processEvents();
    }
    // Draws one entry into a bitmap as the drop-down list does.
    QImage DrawEntry(int Index, TOwnerDrawState State, int Width = 200)
    {
        TBitmap b;
        b.SetSize(Width, combo->GetItemHeight());
        combo->DrawItem(b.GetCanvas(), Index, Rect(0, 0, Width, combo->GetItemHeight()), State);
        return b.Image().copy();
    }
};

TEST_F(ImageComboTest, EntriesDrawIndentImageAndCaptionFilledOnDemand)
{
    TSxImageComboItem* lazy = combo->AddItem("", -1, 2);
    combo->AddItem("Home", 1, 1);
    // Nothing to draw yet: only the background.
    QImage img = DrawEntry(0, 0);
    EXPECT_EQ(FirstX(img, 8, RGB(0, 0, 255)), -1);
    EXPECT_EQ(FirstX(img, 8, clBlack), -1);
    ev.fill = [&](TSxImageComboItem* i) {
        if (i == lazy) {
            i->SetCaption("Documents");
            i->SetImageIndex(0);
        }
    };
    img = DrawEntry(0, 0);
    EXPECT_EQ(FirstX(img, 8, RGB(0, 0, 255)), 2 + 12 * 2);
    const int textStart = 1 + 12 * 2 + 16 + 4;
    const int firstInk = [&] {
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qGray(img.pixel(x, y)) < 100 && x > 2 + 24 + 16) return x;
        return -1;
    }();
    EXPECT_GE(firstInk, textStart);
    EXPECT_LT(firstInk, textStart + 6);
    // The indent pixels are the combo's.
    combo->SetIndentPixels(20);
    EXPECT_EQ(FirstX(DrawEntry(1, 0), 8, RGB(0, 160, 0)), 2 + 20);
    // The closed face draws without indent.
    EXPECT_EQ(FirstX(DrawEntry(1, odComboBoxEdit), 8, RGB(0, 160, 0)), 2);
}

TEST_F(ImageComboTest, EntryHeightFollowsFontAndImages)
{
    auto font = std::make_unique<TFont>();
    font->SetHeight(-13);
    font->SetName("DejaVu Sans");
    combo->SetFont(font.get());
    EXPECT_EQ(combo->GetItemHeight(), std::max(16, QFontMetrics(font->GetQFont()).height() + 2));
    // A small font: the images' height rules.
    font->SetHeight(-6);
    combo->SetFont(font.get());
    EXPECT_EQ(combo->GetItemHeight(), 16);
}

TEST_F(ImageComboTest, ChoicesEndWithOkOrCancelThenCloseUp)
{
    combo->AddItem("Desktop", 0, 0);
    combo->AddItem("Home", 1, 1);
    combo->AddItem("Projects", 0, 2);
    combo->SetItemIndex(1);
    Show();
    SaveScreenshot(combo, "TSxImageCombo_closed");
    // The closed face shows the selected entry's image at the left, without its indent.
    const QImage face = combo->Widget()->grab().toImage();
    // Focused, the image is drawn blended with the highlight: look for green ink.
    int x = -1;
    for (int i = 0; i < face.width() && x < 0; ++i) {
        const QColor c = face.pixelColor(i, face.height() / 2);
        if (c.green() > c.red() + 60 && c.green() > c.blue() + 20) x = i;
    }
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 12);

    // Down on the closed combo drops the list instead of choosing the next entry.
    if (XServer* x = XServer::Get()) x->Focus(form->Widget());
    combo->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->Focused(); }, 5000));
    QTest::keyClick(combo->Widget(), Qt::Key_Down);
    QWidget* popup = combo->Q()->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
    EXPECT_EQ(combo->GetItemIndex(), 1);
    EXPECT_TRUE(ev.log.empty());
    SaveScreenshot(popup->window(), "TSxImageCombo_open");
    QTest::keyClick(popup, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ev.log.size() == 2; }, 5000));
    EXPECT_EQ(ev.log, (std::vector<std::string>{"cancel", "closeup"}));

    ev.log.clear();
    combo->SetDroppedDown(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ev.log.size() == 2; }, 5000));
    EXPECT_EQ(ev.log, (std::vector<std::string>{"ok", "closeup"}));
    EXPECT_EQ(combo->GetItemIndex(), 2);
}

TEST_F(ImageComboTest, EveryItemIsFreedOnceWhenTheWindowGoes)
{
    for (int i = 0; i < 4; ++i) combo->AddItem("e" + std::to_string(i), 0, i);
    Show();
    combo->Items()->Delete(0);
    EXPECT_EQ(ev.deleted, 1);
    delete combo;
    EXPECT_EQ(ev.deleted, 4);
}

}  // namespace

TEST_F(ImageComboTest, ANarrowFilterListShowsItsEntriesWhole)
{
    // The file browser's filter box (a window made before its style was set: an editable one)
    // and the dialogs' file types: narrower than their texts, with more entries than the list
    // shows at once.
    auto* filter = new TComboBox(form.get());
    filter->SetParent(form.get());
    filter->SetBounds(8, 40, 120, 24);
    auto* types = new TSxCombobox(form.get());
    types->SetParent(form.get());
    types->SetBounds(8, 72, 120, 24);
    types->Style = csDropDownList;
    const std::string longest = "PHP/ASP/CFM Files (*.php;*.php3;*.php4;*.asa;*.asp;*.cfm;*.cfml)";
    for (int i = 0; i < 12; ++i) {
        const std::string s = "Files " + std::to_string(i) + " (*." + std::to_string(i) + ")";
        filter->Items()->Add(i == 7 ? longest : s);
        types->Items()->Add(i == 7 ? longest : s);
    }
    Show();
    struct Case {
        const char* name;
        QComboBox* box;
    } cases[] = {{"filter", filter->Q()}, {"types", types->Q()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.box->showPopup();
        QAbstractItemView* view = c.box->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 5000));
        QApplication::processEvents();
        SaveScreenshot(view->window(), std::string("TSxCombobox_narrow_") + c.name);
        const int text = view->fontMetrics().horizontalAdvance(QString::fromStdString(longest));
        EXPECT_GE(view->viewport()->width(), text + 4) << "the entries are cut";
        c.box->hidePopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 5000));
    }
}
