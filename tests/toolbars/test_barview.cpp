// Views and layout on a fixed text measure: viewers in step with the tree, keyboard stepping,
// separators, the chevron and its victims, wrapping, right alignment, tall popups.
#include "toolbars/BarItem_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every character 7 pixels wide, every font 13 high.
struct FixedMeasurer : TBarTextMeasurer {
    int TextWidth(TFont*, const std::string& Text) override { return 7 * int(Text.size()); }
    int FontHeight(TFont*) override { return 13; }
    int ExternalLeading(TFont*) override { return 0; }
};

class ChevronView : public TBarView {
public:
    ChevronView(TBarCustomItem* parent, TBarCustomItem* chevron, bool priority)
        : TBarView(nullptr, nullptr, parent, nullptr, true, false, priority), chevron_(chevron)
    {
        RecreateAllViewers();
    }
    TBarCustomItem* GetChevronItem() override { return chevron_; }

private:
    TBarCustomItem* chevron_;
};

class Views : public ::testing::Test {
protected:
    FixedMeasurer measurer;
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TBarRootItem* root = new TBarRootItem(owner.get());
    template <class T = TBarItem>
    T* make(const std::string& caption, TBarCustomItem* parent = nullptr)
    {
        T* i = new T(owner.get());
        i->SetCaption(caption);
        (parent ? parent : root)->Add(i);
        return i;
    }
    TBarSeparatorItem* sep(TBarCustomItem* parent = nullptr) { return make<TBarSeparatorItem>("", parent); }
    std::unique_ptr<TBarView> view(bool toolbar, bool priority = false)
    {
        auto v = std::make_unique<TBarView>(nullptr, nullptr, root, nullptr, toolbar, false, priority);
        v->Measurer = &measurer;
        return v;
    }
    static std::vector<std::string> captions(TBarView& v, bool shownOnly = false)
    {
        std::vector<std::string> r;
        for (int i = 0; i < v.ViewerCount(); ++i)
            if (!shownOnly || v.Viewers(i)->Show) r.push_back(v.Viewers(i)->Item->GetCaption());
        return r;
    }
};

}  // namespace

TEST_F(Views, ViewersFollowTheTree)
{
    auto* a = make("a");
    auto* c = make("c");
    auto v = view(false);
    auto* b = new TBarItem(owner.get());
    b->SetCaption("b");
    root->Insert(1, b);
    EXPECT_EQ(captions(*v), (std::vector<std::string>{"a", "b", "c"}));

    auto* group = new TBarGroupItem(owner.get());
    group->SetCaption("g");
    make("g1", group);
    root->Insert(2, group);  // between b and c, with its children after it
    EXPECT_EQ(captions(*v), (std::vector<std::string>{"a", "b", "g", "g1", "c"}));
    make("g2", group);  // inserting into the group lands among its viewers
    EXPECT_EQ(captions(*v), (std::vector<std::string>{"a", "b", "g", "g1", "g2", "c"}));
    group->Free();  // the group and its children's viewers go
    EXPECT_EQ(captions(*v), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(v->Find(c)->Item, c);
    root->Remove(a);
    EXPECT_THROW(v->Find(a), EBarItemError);
    a->Free();
    // A link replaces the children shown.
    auto* other = new TBarSubmenuItem(owner.get());
    make("x", other);
    root->SetLinkSubitems(other);
    EXPECT_EQ(captions(*v), (std::vector<std::string>{"x"}));
    root->SetLinkSubitems(nullptr);
    EXPECT_EQ(captions(*v), (std::vector<std::string>{"b", "c"}));
    other->Free();
}

TEST_F(Views, KeyboardStepping)
{
    auto* a = make("a");
    sep();
    auto* b = make("b");
    auto v = view(false);
    v->ValidatePositions();
    EXPECT_EQ(v->NextSelectable(v->Find(a), true)->Item, b);  // the separator is skipped
    EXPECT_EQ(v->NextSelectable(v->Find(b), true)->Item, a);  // wraps around
    EXPECT_EQ(v->NextSelectable(nullptr, false)->Item, b);
    // Disabled items qualify; hidden ones do not.
    b->SetEnabled(false);
    EXPECT_EQ(v->NextSelectable(v->Find(a), true)->Item, b);
    b->SetVisible(false);
    EXPECT_EQ(v->NextSelectable(v->Find(a), true)->Item, a);  // the only one: itself again
    a->SetVisible(false);
    EXPECT_EQ(v->NextSelectable(nullptr, true), nullptr);
}

TEST_F(Views, FirstSelectableSkipsDontSelectFirst)
{
    struct Shy : TBarItem {
        explicit Shy(TComponent* o) : TBarItem(o) { itemStyle_ |= tbisDontSelectFirst; }
    };
    make<Shy>("s1");
    auto* b = make("b");
    auto v = view(false);
    EXPECT_EQ(v->FirstSelectable()->Item, b);
    b->Free();
    make<Shy>("s2");
    EXPECT_EQ(v->FirstSelectable()->Item->GetCaption(), "s1");  // all shy: the first found
}

TEST_F(Views, SeparatorsAtTheEdgesAndInPairsNeverShow)
{
    sep();
    make("ab");
    sep();
    sep();
    make("cd");
    sep();
    auto v = view(true);
    v->ValidatePositions();
    std::vector<bool> shown;
    for (int i = 0; i < v->ViewerCount(); ++i) shown.push_back(v->Viewers(i)->Show);
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, false, true, false}));
    // Toolbar buttons: 6 + 14 + 6 wide, 6 + 13 high; separators 6 wide, as high as the line.
    EXPECT_EQ(v->Viewers(1)->BoundsRect, Rect(0, 0, 26, 19));
    EXPECT_EQ(v->Viewers(2)->BoundsRect, Rect(26, 0, 32, 19));
    EXPECT_EQ(v->Viewers(4)->BoundsRect, Rect(32, 0, 58, 19));
    EXPECT_EQ(v->BaseSize, (TPoint{58, 19}));
}

TEST_F(Views, EmptyViewHasABaseSize)
{
    auto v = view(true);
    TPoint base, total{0, 0};
    int lines = 0;
    v->CalculatePositions(false, tbvoHorizontal, 0, 0, 0, base, total, lines);
    EXPECT_EQ(base, (TPoint{23, 22}));
    EXPECT_EQ(total, (TPoint{23, 22}));
}

TEST_F(Views, ChevronTakesVictimsByPriority)
{
    TBarChevronItem chevron(nullptr);
    auto* a = make("ab");
    auto* b = make("ab");
    sep();
    auto* c = make("ab");
    auto* d = make("ab");
    for (bool priority : {false, true}) {
        ChevronView v(root, &chevron, priority);
        v.Measurer = &measurer;
        v.ChevronOffset = 80;
        v.ChevronSize = 12;
        if (priority) {
            // The most recently preferred goes last: d was given priority, then c.
            v.GivePriority(v.Find(d));
            v.GivePriority(v.Find(c));
        }
        v.ValidatePositions();
        // 4 × 26 + 6 = 110 > 80: items go until 68 is left for them; the separator left at
        // the end goes too.
        if (!priority) {
            EXPECT_EQ(captions(v, true).size(), 3u);  // a, b and the chevron
            EXPECT_TRUE(v.Find(c)->OffEdge);
            EXPECT_TRUE(v.Find(d)->OffEdge);
            EXPECT_FALSE(v.Viewers(2)->Show);  // the separator
        } else {
            EXPECT_TRUE(v.Find(a)->OffEdge);
            EXPECT_TRUE(v.Find(b)->OffEdge);
            EXPECT_TRUE(v.Find(c)->Show);
            EXPECT_TRUE(v.Find(d)->Show);
            EXPECT_FALSE(v.Viewers(2)->Show);  // a separator at the start
        }
        TBarItemViewer* cv = v.Viewers(v.ViewerCount() - 1);
        EXPECT_TRUE(cv->Show);
        EXPECT_EQ(cv->BoundsRect, Rect(68, 0, 80, 19));
        EXPECT_TRUE(chevron.GetEnabled());
    }
    // With no room at all one button stays.
    ChevronView v(root, &chevron, false);
    v.Measurer = &measurer;
    v.ChevronOffset = 10;
    v.ChevronSize = 12;
    v.ValidatePositions();
    EXPECT_EQ(captions(v, true).size(), 2u);
    EXPECT_TRUE(v.Find(a)->Show);
}

TEST_F(Views, WrappingTurnsTheSeparatorIntoALine)
{
    make("ab");
    make("ab");
    sep();
    make("ab");
    auto v = view(true);
    v->WrapOffset = 60;
    v->ValidatePositions();
    TBarItemViewer* s = v->Viewers(2);
    EXPECT_TRUE(s->LineSeparator);
    EXPECT_EQ(s->BoundsRect, Rect(0, 19, 60, 25));  // across the wrapped width, 6 high
    EXPECT_EQ(v->Viewers(3)->BoundsRect, Rect(0, 25, 26, 44));
    TPoint base, total{0, 0};
    int lines = 0;
    v->CalculatePositions(false, tbvoHorizontal, 60, 0, 0, base, total, lines);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(total, (TPoint{60, 44}));
    // Without a separator the item itself wraps.
    s->Item->Free();
    v->ValidatePositions();
    EXPECT_EQ(v->Viewers(2)->BoundsRect, Rect(0, 19, 26, 38));
}

TEST_F(Views, RightAlignOnlyWithAWrapLength)
{
    struct Right : TBarItem {
        explicit Right(TComponent* o) : TBarItem(o) { itemStyle_ |= tbisRightAlign; }
    };
    make("ab");
    auto* r = make<Right>("ab");
    auto v = view(true);
    v->ValidatePositions();
    EXPECT_EQ(v->Find(r)->BoundsRect.Left, 26);
    // A toolbar lays out with its own width as the least total size: the item goes to the
    // far end of it.
    TPoint base, total{200, 0};
    int lines = 0;
    v->CalculatePositions(true, tbvoHorizontal, 200, 0, 0, base, total, lines);
    EXPECT_EQ(v->Find(r)->BoundsRect.Right, 200);
    total = {200, 0};
    v->CalculatePositions(true, tbvoHorizontal, 0, 0, 0, base, total, lines);
    EXPECT_EQ(v->Find(r)->BoundsRect.Left, 26);
}

TEST_F(Views, MenuItemsShareTheWidestWidthAndTallMenusScroll)
{
    make("short");
    auto* longer = make("a longer one");
    longer->SetShortCut(ShortCut('S', ssCtrl));
    sep();
    for (int i = 0; i < 10; ++i) make("item");
    auto v = view(false);
    v->ValidatePositions();
    // Menu rows: 13 + 4 high; text + image column (17) + 6 + arrow column (17); the
    // shortcut adds its width + 17 - 6.
    int expectW = 7 * 12 + 17 + 6 + 7 * 6 + 11 + 17;
    EXPECT_EQ(v->Viewers(0)->BoundsRect, Rect(0, 0, expectW, 17));
    EXPECT_EQ(v->Viewers(1)->BoundsRect, Rect(0, 17, expectW, 34));
    EXPECT_EQ(v->Viewers(2)->BoundsRect.Height(), 9);  // two thirds of the font, rounded up

    v->MaxHeight = 100;
    v->ScrollOffset = 30;
    v->InvalidatePositions();
    TPoint size = v->UpdatePositions();
    EXPECT_EQ(size.Y, 100);
    EXPECT_TRUE(v->ShowUpArrow);
    EXPECT_TRUE(v->ShowDownArrow);
    for (int i = 0; i < v->ViewerCount(); ++i) {
        TBarItemViewer* x = v->Viewers(i);
        if (x->Show) {
            EXPECT_GE(x->BoundsRect.Top, 19);
            EXPECT_LE(x->BoundsRect.Bottom, 100 - 19);
        }
    }
    EXPECT_TRUE(v->Viewers(0)->Clipped);
    // Scrolled to the end: no down arrow.
    v->ScrollOffset = 10000;
    v->InvalidatePositions();
    v->ValidatePositions();
    EXPECT_FALSE(v->ShowDownArrow);
    EXPECT_TRUE(v->ShowUpArrow);
    EXPECT_TRUE(v->Viewers(v->ViewerCount() - 1)->Show);
}

TEST_F(Views, VerticalToolbarsMirrorAndRotate)
{
    make("abc");
    make("d");
    auto v = view(true);
    v->Orientation = tbvoVertical;
    v->ValidatePositions();
    // Rotated: as wide as the font plus 6, as high as the text plus 12.
    EXPECT_EQ(v->Viewers(0)->BoundsRect, Rect(0, 0, 19, 33));
    EXPECT_EQ(v->Viewers(1)->BoundsRect, Rect(0, 33, 19, 52));
}
