// The editor session: a new one starts fresh and the one before comes back when it ends, a
// buffer that goes is forgotten by every live session, and option sets made before the first
// session stay in force.
#include "memo_test_util.h"

#include "components/base/zcsystem_options.h"
#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zcstring_session.h"
#include "components/editor/buffer/zovedu_lineprops.h"
#include "platform/registry.h"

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

// The buffer and view options a session loads: a stored value the buffers or views would
// refuse, or that would make them unusable, reads as its default (a list with a stop beyond the
// farthest column as the list up to that column), so a start never fails on the store.
TEST(Session, StoredOptionsTheBuffersRefuseReadAsTheirDefaults)
{
    const struct {
        const char* name;  // below the components' root
        Variant stored;
        std::string tabStops;
        int32_t blockIndent;
        int32_t marginPos;
        int32_t gutterWidth;
    } cases[] = {
        {"CodeEdit\\MemoSource\\TabStops", Variant(std::string("9,5")), "9,17", 1, 80, 32},
        {"CodeEdit\\MemoSource\\TabStops", Variant(std::string("0")), "9,17", 1, 80, 32},
        {"CodeEdit\\MemoSource\\TabStops", Variant(std::string("abc")), "9,17", 1, 80, 32},
        {"CodeEdit\\MemoSource\\TabStops", Variant(std::string("9,1001")), "9,1000", 1, 80, 32},
        {"CodeEdit\\MemoSource\\TabStops", Variant(std::string("9,1000000000")), "9,1000", 1, 80, 32},
        {"CodeEdit\\MemoSource\\TabStops", Variant(std::string("4,8")), "4,8", 1, 80, 32},
        {"CodeEdit\\MemoSource\\BlockIndent", Variant(2000000000), "9,17", 1, 80, 32},
        {"CodeEdit\\MemoSource\\BlockIndent", Variant(-3), "9,17", 1, 80, 32},
        {"CodeEdit\\MemoSource\\BlockIndent", Variant(1000), "9,17", 1000, 80, 32},
        {"CodeEdit\\MarginPos", Variant(0), "9,17", 1, 80, 32},
        {"CodeEdit\\MarginPos", Variant(-5), "9,17", 1, 80, 32},
        {"CodeEdit\\MarginPos", Variant(2), "9,17", 1, 2, 32},
        {"CodeEdit\\GutterWidth", Variant(0x7FFFFFFF), "9,17", 1, 80, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.stored.AsString());
        WriteToRegistry(c.name, c.stored);
        {
            TMemoSession session;
            TMemoSourceOptions* buffers = GlobalMemoSourceOptions();
            TMemoEnvOptions* views = GlobalMemoOptions();
            EXPECT_EQ(buffers->GetTabStops(), c.tabStops);
            EXPECT_EQ(buffers->GetBlockIndent(), c.blockIndent);
            EXPECT_EQ(views->GetMarginPos(), c.marginPos);
            EXPECT_EQ(views->GetGutterWidth(), c.gutterWidth);
            // A buffer that follows the options takes them.
            auto m = makeMemo("\tx");
            EXPECT_NO_THROW(m->LoadGlobalOptions());
            EXPECT_EQ(m->GetTabStops(), c.tabStops);
        }
        const std::string name = c.name;
        qor::platform::TRegistry reg;
        if (reg.OpenKey("\\" + RegistryKey + "\\" + name.substr(0, name.rfind('\\')), false))
            reg.DeleteValue(name.substr(name.rfind('\\') + 1));
    }
}
