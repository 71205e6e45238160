// The editor session: a new one starts fresh and the one before comes back when it ends, a
// buffer that goes is forgotten by every live session, and option sets made before the first
// session stay in force.
#include "memo_test_util.h"

#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zcstring_session.h"

#include <gtest/gtest.h>

namespace {
struct QuietUI : TMemoSourceUI {};
}  // namespace

TEST(Session, OptionSetsMadeBeforeTheFirstBufferStayInForce)
{
    // In a process of its own this runs before any session exists.
    TSearchOptions* before = GetSearchOptions();
    before->TextToFind = "needle";
    auto m = makeMemo("hay needle");
    EXPECT_EQ(GetSearchOptions(), before);
    before->FirstSearch = true;
    int32_t len = 0;
    EXPECT_TRUE(m->InternalFind(len));
    EXPECT_EQ(len, 6);
    before->TextToFind.clear();
}

TEST(Session, ANewSessionStartsFreshAndTheOneBeforeComesBack)
{
    TMemoSession outer;
    QuietUI ui;
    TLocalMemoClipboard clip;
    auto m = makeMemo("text");
    outer.ModalSearchAndReplace = false;
    outer.ClipSelType = cfBlockSel;
    m->SetOverwrite(true);
    SetMemoSourceUI(&ui);
    SetMemoClipboard(&clip);
    TSearchOptions* outerSearch = GetSearchOptions();
    outerSearch->TextToFind = "outer";
    {
        TMemoSession inner;
        EXPECT_EQ(&MemoSession(), &inner);
        EXPECT_TRUE(inner.ModalSearchAndReplace);
        EXPECT_EQ(inner.ClipSelType, cfStreamSel);
        EXPECT_FALSE(m->GetOverwrite());
        EXPECT_NE(&MemoSourceUI(), &ui);
        EXPECT_NE(&MemoClipboard(), &clip);
        EXPECT_NE(GetSearchOptions(), outerSearch);
        EXPECT_EQ(GetSearchOptions()->TextToFind, "");
        GetSearchOptions()->TextToFind = "inner";
        m->SetOverwrite(false);
    }
    EXPECT_EQ(&MemoSession(), &outer);
    EXPECT_FALSE(outer.ModalSearchAndReplace);
    EXPECT_EQ(outer.ClipSelType, cfBlockSel);
    EXPECT_TRUE(m->GetOverwrite());
    EXPECT_EQ(&MemoSourceUI(), &ui);
    EXPECT_EQ(&MemoClipboard(), &clip);
    EXPECT_EQ(GetSearchOptions(), outerSearch);
    EXPECT_EQ(outerSearch->TextToFind, "outer");
    m.reset();
}

TEST(Session, ABufferThatGoesIsForgottenByEverySession)
{
    TMemoSession outer;
    auto m = makeMemo("text");
    outer.LastSource = outer.LastFocusedSource = m.get();
    {
        TMemoSession inner;
        inner.LastFocusedSource = m.get();
        m.reset();
        EXPECT_EQ(inner.LastFocusedSource, nullptr);
    }
    EXPECT_EQ(outer.LastSource, nullptr);
    EXPECT_EQ(outer.LastFocusedSource, nullptr);
}
