// The clipboard-watching buffer.
#include "memo_test_util.h"

#include "components/editor/buffer/zcstring_clipsource.h"
#include "components/editor/buffer/zcstring_session.h"

#include <gtest/gtest.h>

TEST(ClipboardSource, CollectsEveryNewTextButNotItsOwnCopies)
{
    TMemoSession session;
    TLocalMemoClipboard clip;
    // Installed before the watchers are built, and it outlives them because they sit in the inner
    // scope.
    SetMemoClipboard(&clip);
    {
        TClipBoardSource other(nullptr);  // a second watcher keeps receiving
        TClipbrdMemoSource s(nullptr);
        clip.SetForeignText("first");
        clip.SetForeignText("second");
        EXPECT_EQ(text(s), "first\nsecond");
        EXPECT_EQ(text(other), "first\nsecond");
        s.SetSelection(stStreamSel, 0, 0, 5, 0);
        s.CopyBlock();
        EXPECT_EQ(clip.GetText(), "first");
        EXPECT_EQ(text(s), "first\nsecond");
        EXPECT_EQ(text(other), "first\nsecond\nfirst");
        clip.SetForeignNonText();  // a picture
        EXPECT_EQ(s.GetStrCount(), 2);
        s.SetObjectName("other");
        EXPECT_EQ(s.GetObjectName(), "Clipboard");
    }
    // A watcher still registered here would be called after its destruction.
    clip.SetForeignText("after");  // the destroyed buffers no longer watch
}
