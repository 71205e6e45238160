// The modeless find window gets out of the way of a found text: below it, or above it where
// below would reach the bottom of the screen.
#include "view_fixture.h"

#include "components/editor/view/zovedu_dialogs.h"
#include "platform/visual/forms.h"

TEST_F(VisualTest, TheFindWindowMovesOffAFoundText)
{
    const TRect work = Screen->WorkAreaRect();
    const int w = 300, h = 200, left = work.Left + 40;
    struct Case {
        const char* name;
        int top;      // the window's top
        TRect found;  // in screen pixels
        int expected;
    };
    const int low = work.Bottom - 250;  // a window near the bottom
    const Case cases[] = {
        {"apart from it",
         work.Top + 10,
         {left + 400, work.Top + 10, left + 420, work.Top + 26},
         work.Top + 10},
        {"beside it", work.Top + 10, {left + w, work.Top + 20, left + w + 20, work.Top + 36}, work.Top + 10},
        {"over it", work.Top + 10, {left + 20, work.Top + 20, left + 80, work.Top + 36}, work.Top + 36},
        {"over it near the bottom", low, {left + 20, low + 100, left + 80, low + 116}, low + 100 - h},
        // Below, its bottom would just touch the bottom of the screen.
        {"over it, below reaching the bottom",
         low,
         {left + 20, low + 34, left + 80, work.Bottom - h},
         low + 34 - h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrmSearRepl f(nullptr);
        f.SetBounds(left, c.top, w, h);
        f.MakeSearchVisible(c.found);
        EXPECT_EQ(f.GetTop(), c.expected);
        EXPECT_EQ(f.GetLeft(), left) << "only moved up or down";
    }
}
