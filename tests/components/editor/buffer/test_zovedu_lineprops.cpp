// The global editor options without a window: their defaults, the broadcast of every change
// (setters and edits in place of the owned objects), and their persistence.
#include "components/editor/buffer/zovedu_lineprops.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Hears the options' broadcast.
struct Listener : TObject {
    int updates = 0;
    // Registration follows the object's lifetime: the list keeps the address, so a listener on the
    // stack must leave it before its memory goes.
    Listener() { RegisterMemoEnvOptObject(this); }
    ~Listener() override { UnRegisterMemoEnvOptObject(this); }
    void Dispatch(TMessage& M) override
    {
        // The broadcast arrives as an ordinary message; others are ignored and not counted.
        if (M.Msg == cmUpdateOptions) ++updates;
    }
};

// The tests share the one global options object, so each must hand it on with default values.
struct EnvOptions : ::testing::Test {
    void SetUp() override
    {
        g = GlobalMemoOptions();
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override
    {
        // Fetched again because a test may have freed the object that g pointed to, as the
        // persistence test does.
        g = GlobalMemoOptions();
        // The bracket joins the many changes of the reset into one broadcast.
        g->BeginUpdate();
        g->InitValues();
        g->EndUpdate();
    }
    TMemoEnvOptions* g = nullptr;
};

}  // namespace

TEST_F(EnvOptions, Defaults)
{
    EXPECT_EQ(g->GetKey(), "CodeEdit\\");
    // Compared as a whole, so an extra option that is on by default fails as well as a missing
    // one.
    EXPECT_EQ(g->GetOptions(), MemoOptionBit(moDrawMargin) | MemoOptionBit(moDrawGutter) |
                                   MemoOptionBit(moThumbTracking) | MemoOptionBit(moColorSyntax));
    EXPECT_EQ(g->GetKeyMapping(), "Default");
    EXPECT_EQ(g->GetMarginPos(), 80);
    EXPECT_EQ(g->GetGutterWidth(), 32);
    EXPECT_EQ(g->GetGutterBrush()->GetColor(), clBtnFace);
    EXPECT_EQ(g->GetGutterBrush()->GetStyle(), bsSolid);
    for (TPen* p : {g->GetMarginPen(), g->GetLineSeparator()->GetPen(), g->GetLineHighlight()->GetPen()}) {
        EXPECT_EQ(p->GetWidth(), 1);
        EXPECT_EQ(p->GetStyle(), psSolid);
        EXPECT_EQ(p->GetColor(), clGrayText);
    }
    EXPECT_EQ(g->GetLineSeparator()->GetOptions(), 0u);
    EXPECT_EQ(g->GetLineHighlight()->GetBrush()->GetColor(), clBtnFace);
    EXPECT_FALSE(g->GetLineHighlight()->GetVisible());
    EXPECT_EQ(g->GetFont()->GetName(), "Courier New");
    EXPECT_EQ(g->GetFont()->GetSize(), 10);
    EXPECT_EQ(g->GetFont()->GetColor(), clBlack);
    EXPECT_EQ(g->GetTextStyles()->Count(), 25);
    EXPECT_EQ(g->GetColor(), clWindow);
    EXPECT_TRUE(g->GetUseMonoFont());
    EXPECT_EQ(g->GetReadOnlyColor(), clWindow);
    // The string is UTF-8: the bytes C2 B6 are U+00B6, the pilcrow sign.
    EXPECT_EQ(g->GetSpecialSymbols()->GetEOLString(), "\xC2\xB6");
    EXPECT_EQ(g->GetSpecialSymbols()->GetEOFString(), "_");
    EXPECT_EQ(g->GetColorSchema(), "");
}

TEST_F(EnvOptions, EveryChangeIsBroadcastOnce)
{
    Listener l;
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    TBrush brush;
    brush.SetColor(0x112233);
    TLineHighlight highlight;
    highlight.SetVisible(true);
    // Visibility and pen width both differ from the global highlight, so assigning it changes two
    // values and must still send one message.
    highlight.GetPen()->SetWidth(2);
    const Case cases[] = {
        {"MarginPos", [&] { g->SetMarginPos(60); }},
        {"GutterBrush colour in place", [&] { g->GetGutterBrush()->SetColor(0x445566); }},
        {"MarginPen colour in place", [&] { g->GetMarginPen()->SetColor(0x0000FF); }},
        {"separator pen in place", [&] { g->GetLineSeparator()->GetPen()->SetColor(0x00FF00); }},
        {"highlight brush in place", [&] { g->GetLineHighlight()->GetBrush()->SetColor(0xFF0000); }},
        {"font in place", [&] { g->GetFont()->SetSize(12); }},
        {"a text style in place", [&] { g->GetTextStyles()->GetItem(1)->SetColor(0x123456); }},
        {"special symbols in place", [&] { g->GetSpecialSymbols()->SetSpaceChar(U'.'); }},
        {"SetGutterBrush", [&] { g->SetGutterBrush(&brush); }},
        {"SetLineHighlight", [&] { g->SetLineHighlight(&highlight); }},
    };
    // The cases run in order on the same object, so each must set a value that differs from the
    // one left before it, or no message would come. The gutter brush, for example, goes to
    // 0x445566 in place and then to 0x112233 by assignment.
    for (const Case& c : cases) {
        l.updates = 0;
        c.change();
        EXPECT_EQ(l.updates, 1) << c.what;
    }
    EXPECT_EQ(g->GetGutterBrush()->GetColor(), 0x112233);
    EXPECT_TRUE(g->GetLineHighlight()->GetVisible());

    l.updates = 0;
    // The first case has already set 60, so this call must stay silent; the zero checked below
    // covers it together with the open bracket.
    g->SetMarginPos(60);  // no change
    g->BeginUpdate();
    g->GetGutterBrush()->SetColor(0x010101);
    g->SetGutterWidth(40);
    EXPECT_EQ(l.updates, 0) << "nothing while an update bracket is open";
    // Closing the bracket sends one message for both the colour and the width.
    g->EndUpdate();
    EXPECT_EQ(l.updates, 1);
}

// The cap belongs to the owned pens themselves. It works on a width set in place, on a separator
// outside the global options and on a pen that is assigned, where 9 becomes 2 in the copy only.
TEST_F(EnvOptions, PensAreCappedAtTwoPixels)
{
    g->GetMarginPen()->SetWidth(5);
    EXPECT_EQ(g->GetMarginPen()->GetWidth(), 2);
    g->GetLineHighlight()->GetPen()->SetWidth(3);
    EXPECT_EQ(g->GetLineHighlight()->GetPen()->GetWidth(), 2);
    TLineSeparator wide;
    wide.GetPen()->SetWidth(7);
    EXPECT_EQ(wide.GetPen()->GetWidth(), 2);
    TPen pen;
    pen.SetWidth(9);
    g->SetMarginPen(&pen);
    EXPECT_EQ(g->GetMarginPen()->GetWidth(), 2);
    EXPECT_EQ(pen.GetWidth(), 9) << "the caller's pen is left alone";
}

TEST_F(EnvOptions, RegisteringTwiceKeepsOneEntry)
{
    TObject o;
    // Other objects may already be in the list, so sizes are compared with this starting count.
    const size_t n = EnvOptObjectList().size();
    RegisterMemoEnvOptObject(&o);
    RegisterMemoEnvOptObject(&o);
    EXPECT_EQ(EnvOptObjectList().size(), n + 1);
    // One call is enough after two registrations, as the second added no entry; registrations are
    // not counted in pairs.
    UnRegisterMemoEnvOptObject(&o);
    EXPECT_EQ(EnvOptObjectList().size(), n);
}

TEST_F(EnvOptions, BrushAndPensPersistBelowTheirKey)
{
    g->GetGutterBrush()->SetColor(0x204060);
    g->GetGutterBrush()->SetStyle(bsDiagCross);
    g->GetMarginPen()->SetColor(0x0000A0);
    // 2 is the widest pen the cap lets through, so the value read back is the one set here.
    g->GetMarginPen()->SetWidth(2);
    g->GetMarginPen()->SetStyle(psDashDot);
    g->GetLineHighlight()->GetPen()->SetMode(pmXor);
    g->SetMarginPos(72);
    g->SaveConfig();
    // Without this the next call would return the same object and prove nothing about the store.
    // The new object has to read its values from there, and g must not be used again in this test.
    g->Free();
    TMemoEnvOptions* again = GlobalMemoOptions();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetGutterBrush()->GetColor(), 0x204060);
    EXPECT_EQ(again->GetGutterBrush()->GetStyle(), bsDiagCross);
    EXPECT_EQ(again->GetMarginPen()->GetColor(), 0x0000A0);
    EXPECT_EQ(again->GetMarginPen()->GetWidth(), 2);
    EXPECT_EQ(again->GetMarginPen()->GetStyle(), psDashDot);
    EXPECT_EQ(again->GetLineHighlight()->GetPen()->GetMode(), pmXor);
    EXPECT_EQ(again->GetMarginPos(), 72);
    // The saved values stay for later tests of this process unless the defaults are saved.
    again->BeginUpdate();
    again->InitValues();
    again->EndUpdate();
    again->SaveConfig();
}

TEST_F(EnvOptions, AnEditableCopyTellsNobodyUntilApplied)
{
    Listener l;
    auto* copy = New<TMemoEnvOptions>();
    // Being the global object is what separates the two: the copy's setters work in the same way
    // but reach no listener.
    ASSERT_FALSE(copy->IsGlobal());
    copy->GetGutterBrush()->SetColor(0x0A0B0C);
    copy->SetMarginPos(50);
    EXPECT_EQ(l.updates, 0);
    EXPECT_NE(g->GetGutterBrush()->GetColor(), 0x0A0B0C);
    // Carries the copy's values into the global object. The brush colour and the margin both
    // change there, yet listeners hear one message.
    copy->ApplyOptions();
    EXPECT_EQ(l.updates, 1);
    EXPECT_EQ(g->GetGutterBrush()->GetColor(), 0x0A0B0C);
    EXPECT_EQ(g->GetMarginPos(), 50);
    // The copy belongs to the caller even after it has been applied, so it is freed here.
    copy->Free();
}
