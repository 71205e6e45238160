// Tests of the control update brackets, editor groups and folder helpers.
#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

#include "components/base/zcsystem_classreg.h"
#include "components/design/zcgen.h"
#include "platform/visual/extctrls.h"
#include "tests/test_files.h"
#include "tests/visual_app.h"

namespace {

// A panel that counts its repaint requests.
class CountingPanel : public TPanel {
public:
    using TPanel::TPanel;
    // Counts the request and then passes it on, so the panel still behaves like a normal one.
    void Invalidate() override
    {
        ++invalidations;
        TPanel::Invalidate();
    }
    int invalidations = 0;
};

using ControlUpdate = VisualTest;

TEST_F(ControlUpdate, NoNestingAndNoWindowMade)
{
    // The panel has no window yet. The bracket must neither create one nor ask for a repaint.
    CountingPanel panel(nullptr);
    BeginControlUpdate(&panel);
    FinishControlUpdate(&panel);
    EXPECT_FALSE(panel.HandleAllocated());
    EXPECT_EQ(panel.invalidations, 0);

    // Asking for the widget creates it, so from here on the same calls take effect.
    QWidget* w = panel.Widget();
    BeginControlUpdate(&panel);
    // The brackets do not count their depth: after two begins, a single finish turns updates on
    // again.
    BeginControlUpdate(&panel);
    EXPECT_FALSE(w->updatesEnabled());
    FinishControlUpdate(&panel);
    EXPECT_TRUE(w->updatesEnabled());
    EXPECT_EQ(panel.invalidations, 1);
    FinishControlUpdate(&panel);  // alone: only repaints
    EXPECT_TRUE(w->updatesEnabled());
    EXPECT_EQ(panel.invalidations, 2);
    BeginControlUpdate(nullptr);
    FinishControlUpdate(nullptr);
}

TEST(PropertyEditors, GroupsFromMinusOneToTheCurrent)
{
    // Static storage lets the lambda below use the vector without capturing it.
    static std::vector<int> freed;
    FreeEditorGroupProc = [](int32_t group) { freed.push_back(group); };
    const int32_t saved = CurrentGroup;
    // Groups are freed in rising order from -1 up to the current one: 1 gives -1, 0, 1, and -1
    // gives just itself. With -2 the range is empty and nothing is freed.
    for (int current : {1, -1, -2}) {
        freed.clear();
        CurrentGroup = current;
        FreePropEditors();
        const std::vector<int> want = current == 1    ? std::vector<int>{-1, 0, 1}
                                      : current == -1 ? std::vector<int>{-1}
                                                      : std::vector<int>{};
        EXPECT_EQ(freed, want) << "current group " << current;
    }
    // Both globals are put back, so that later code does not call into this test's lambda.
    CurrentGroup = saved;
    FreeEditorGroupProc = nullptr;
}

TEST(Folders, OnlyExistingFolders)
{
    const std::string folder = newTempFolder("zcgen");
    ASSERT_FALSE(folder.empty());
    writeFile(folder + "/plain", "x");
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_FALSE(DirectoryExists(folder + "/plain"));
    EXPECT_FALSE(DirectoryExists(folder + "/missing"));
    EXPECT_FALSE(DirectoryExists(""));
    // rmdir removes empty folders only, so the file has to go first.
    std::remove((folder + "/plain").c_str());
    ::rmdir(folder.c_str());
}

}  // namespace
