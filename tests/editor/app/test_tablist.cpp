// The two document tab controls kept in step with the one document list.
#include "document_test_util.h"

#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

#include <new>

namespace {

struct TabLists : DocumentTest {
    void SetUp() override
    {
        DocumentTest::SetUp();
        form = new TForm(nullptr);
        for (TTabControl*& c : controls) {
            c = new TTabControl(form);
            c->SetParent(form);
            auto* t = new tabinfoclass;
            t->Attach(c);
            t->filearray = root.vol->filearray;
            root.vol->tabinfoarray->addPointer(t, nullptr);
        }
    }
    void TearDown() override
    {
        root.vol->tabinfoarray->clear(1, 0);
        delete form;
        DocumentTest::TearDown();
    }
    void open(int n)
    {
        for (int i = 0; i < n; ++i) {
            const std::string name = "/w/doc" + std::to_string(i) + ".html";
            fileinfoclass* f = addDocument("", name.c_str());
            EXPECT_EQ(AddTab(root.vol->tabinfoarray, f->GetName(0x10), root.vol->filearray), i);
        }
    }
    std::string captions(TTabControl* c)
    {
        std::string s;
        for (int i = 0; i < c->Tabs()->Count(); ++i) s += c->Tabs()->Get(i) + ";";
        return s;
    }
    TForm* form = nullptr;
    TTabControl* controls[2] = {};
    std::vector<std::pair<TTabControl*, int>>& selected = window.selected;
};

TEST_F(TabLists, DeleteTabReselects)
{
    open(3);
    controls[0]->SetTabIndex(2);
    controls[1]->SetTabIndex(0);
    EXPECT_EQ(GetTabFileInfo(controls[0], -1)->tabindex, 2);

    // Tab 0 goes: control 0 keeps showing its document (now tab 1) without reselection;
    // control 1 lost its current tab and selects the one that took its place.
    EXPECT_EQ(DeleteTab(root.vol->tabinfoarray, 0, root.vol->filearray, 1), 0);
    // The tabs move with the editors' drawing suspended, and it is given back before the
    // reselection.
    EXPECT_EQ(window.drawing, (std::vector<bool>{true, false}));
    EXPECT_EQ(root.vol->filearray->getCount(), 2);
    EXPECT_EQ(captions(controls[0]), "doc1.html;doc2.html;");
    EXPECT_EQ(controls[0]->GetTabIndex(), 1);
    EXPECT_STREQ(GetTabFileInfo(controls[0], -1)->filename.getString(), "/w/doc2.html");
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], std::make_pair(controls[1], 0));

    // The current last tab goes: the new last one is selected.
    selected.clear();
    EXPECT_EQ(DeleteTab(root.vol->tabinfoarray, 1, root.vol->filearray, 1), 1);
    EXPECT_EQ(controls[0]->GetTabIndex(), 0);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], std::make_pair(controls[0], 0));

    // The only tab goes: nothing is left to select.
    selected.clear();
    EXPECT_EQ(DeleteTab(root.vol->tabinfoarray, 0, root.vol->filearray, 1), 0);
    EXPECT_EQ(controls[0]->Tabs()->Count(), 0);
    EXPECT_EQ(controls[1]->Tabs()->Count(), 0);
    EXPECT_EQ(root.vol->filearray->getCount(), 0);
    EXPECT_TRUE(selected.empty());

    EXPECT_EQ(DeleteTab(root.vol->tabinfoarray, -1, root.vol->filearray, 0), -2);
}

// Drawing suspended for a tab switch comes back when a step of the switch throws (memory
// running out while a buffer is bound), or the editors would never draw again.
TEST_F(TabLists, SuspendedDrawingComesBackWhenTheSwitchThrows)
{
    EXPECT_THROW(
        {
            EditorDrawingPause pause(window);
            throw std::bad_alloc();
        },
        std::bad_alloc);
    EXPECT_EQ(window.drawing, (std::vector<bool>{true, false}));
    // Ended early, it gives the drawing back once.
    {
        EditorDrawingPause pause(window);
        pause.End();
    }
    EXPECT_EQ(window.drawing, (std::vector<bool>{true, false, true, false}));
}

TEST_F(TabLists, CaptionsFollowTheDocuments)
{
    open(3);
    auto* f = static_cast<fileinfoclass*>(root.vol->filearray->getPointer(1));
    f->source->SetModified(true);
    f->RefreshModifiedMark();
    EXPECT_EQ(captions(controls[0]), "doc0.html;doc1.html**;doc2.html;");
    EXPECT_EQ(captions(controls[1]), captions(controls[0]));
    f->SetModified(false);
    EXPECT_FALSE(f->source->GetModified());
    EXPECT_EQ(captions(controls[1]), "doc0.html;doc1.html;doc2.html;");

    // A fourth document without tabs: renaming it touches no control.
    fileinfoclass* extra = addDocument("", "/w/extra.html");
    extra->source->SetModified(true);
    EXPECT_EQ(UpdateTabName(root.vol->tabinfoarray, 3, root.vol->filearray, 0), 0);
    EXPECT_EQ(captions(controls[0]), "doc0.html;doc1.html;doc2.html;");
    EXPECT_EQ(UpdateTabName(root.vol->tabinfoarray, 7, root.vol->filearray, 0), -4);
    EXPECT_EQ(UpdateTabName(root.vol->tabinfoarray, 7, root.vol->filearray, 1), 1);
}

TEST_F(TabLists, ReplacingADocumentReselectsItsTab)
{
    open(2);
    controls[0]->SetTabIndex(1);
    controls[1]->SetTabIndex(0);
    auto* old = static_cast<fileinfoclass*>(root.vol->filearray->getPointer(1));
    auto* made = new fileinfoclass(root.vol->undofiles, root.vol->filearray);
    made->CopyFrom(old);
    made->filearray = root.vol->filearray;
    made->source->SetModified(true);
    EXPECT_EQ(
        tabinfoclass::UpdateForFileInfoChange(root.vol->tabinfoarray, made, 1, root.vol->filearray, 1 | 4),
        0);
    EXPECT_EQ(root.vol->filearray->getPointer(1), made);
    EXPECT_EQ(root.vol->filearray->getCount(), 2);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].first, controls[0]);
    EXPECT_EQ(controls[1]->Tabs()->Get(1), "doc1.html**");
    delete old;
}

}  // namespace
