// A page of another user's in a shared folder (0777, and 1777), swapped by that user for a link
// to one of the person's files, a link in place of its folder, a named pipe or a folder: the
// person's text kept at an ending signal goes back into a tab that keeps the page's name, with
// the box naming what stands there and nothing read from it; Reload refuses in the same words.
// The person's files never reach the tab, and a save of the tab does not write them.
#include "tool_test_util.h"

#include "editor/app/recovery.h"
#include "editor/main/entry_startup.h"
#include "platform/writetarget.h"
#include "tests/door_plants.h"

namespace {

using namespace qor::platform;

struct PutBackDoorTest : MainWindowTest {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Kept texts another test of this process left.
        for (const TRecoveredText& t : RecoveredTexts()) RemoveRecoveredText(t);
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

struct PlantRow {
    const char* what;
    Plant plant;
    const char* told;      // words of the put-back naming what stands at the page's name
    const char* reloaded;  // words of Reload's refusal
};

const PlantRow PlantRows[] = {
    {"link at the name", Plant::LinkAtName, "is now a symbolic link of user ", "is a symbolic link of user "},
    {"link on the way", Plant::LinkOnTheWay, "\" on the way is a symbolic link of user ",
     "\" on the way is a symbolic link of user "},
    {"named pipe", Plant::Fifo, "is now a named pipe of user ", "is a named pipe of user "},
    {"folder", Plant::Folder, "is now a folder of user ", "is a folder of user "},
};

const char PageText[] = "<p>the shared page</p>\n";

// The other user's 0666 page "k.html" in the shared folder (in its folder "site" for a link on
// the way); answers its name.
std::string sharedPage(const ForeignLinks& fl, Plant plant)
{
    std::string folder = fl.shared();
    if (plant == Plant::LinkOnTheWay) {
        folder += "/site";
        if (::mkdir(folder.c_str(), 0777) != 0 || ::chown(folder.c_str(), fl.other(), fl.other()) != 0 ||
            ::chmod(folder.c_str(), 0777) != 0)
            return std::string();
    }
    const std::string page = folder + "/k.html";
    ForeignLinks::put(page, PageText);
    if (::chown(page.c_str(), fl.other(), fl.other()) != 0 || ::chmod(page.c_str(), 0666) != 0)
        return std::string();
    return page;
}

// The other user swaps the page (or its folder) for the plant.
bool swapPage(const ForeignLinks& fl, Plant plant, const std::string& page, bool sticky)
{
    if (plant == Plant::LinkOnTheWay) {
        const std::string site = fl.shared() + "/site";
        if (::rename(site.c_str(), (site + "-moved").c_str()) != 0) return false;
    } else if (::unlink(page.c_str()) != 0) {
        return false;
    }
    return layPlant(fl, plant, "k.html", sticky) == page;
}

}  // namespace

TEST_F(PutBackDoorTest, AKeptTextOfASwappedPageGoesBackUnderItsNameAndReadsNothingThere)
{
    for (const bool sticky : {false, true})
        for (const PlantRow& row : PlantRows) {
            SCOPED_TRACE(std::string(row.what) + (sticky ? ", 1777" : ", 0777"));
            ForeignLinks fl;
            SKIP_WITHOUT_FOREIGN_LINKS(fl);
            if (sticky) {
                ASSERT_EQ(::chmod(fl.shared().c_str(), 01777), 0);
            }
            const std::string page = sharedPage(fl, row.plant);
            ASSERT_FALSE(page.empty());
            const TRecoveredText kept =
                WriteRecoveredText({"", "", page, "k.html", 0}, "<p>the person's unsaved text</p>\n");
            ASSERT_FALSE(kept.Folder.empty()) << "the folder is known";
            ASSERT_TRUE(swapPage(fl, row.plant, page, sticky));

            ui.clear();
            ui.queueAnswer(IDYES);
            OfferRecoveredTexts(form);
            ASSERT_EQ(boxCaptions(), std::vector<std::string>{RecoveredTextCaption}) << dump();
            const std::string told = ui.calls().back().text;
            EXPECT_TRUE(has(told, "The file \"" + page + "\" ")) << told;
            EXPECT_TRUE(has(told, row.told)) << told;
            EXPECT_TRUE(has(told, "nothing is read from there")) << told;
            // Whose the link, the pipe or the folder is.
            EXPECT_TRUE(has(told, userName(fl.other()))) << told;

            // The tab: the name the person opened, the kept text, nothing of the person's files.
            ASSERT_NE(doc(), nullptr);
            EXPECT_EQ(std::string(doc()->filename.getString()), page);
            EXPECT_EQ(text(), "<p>the person's unsaved text</p>");
            EXPECT_TRUE(doc()->source->GetModified());
            EXPECT_EQ(RecoveredTextsOf(doc()).size(), 1u) << "kept until the text is saved";

            // A save of the tab, every question answered Yes, never writes the person's files.
            // (A link on the way is the save's to name; its tab keeps the name all the same.)
            if (row.plant != Plant::LinkOnTheWay) {
                for (int i = 0; i < 4; ++i) ui.queueAnswer(IDYES);
                form->FileSaveClick(nullptr);
                EXPECT_TRUE(personFilesKept(fl, "k.html")) << dump();
            }
            EXPECT_TRUE(personFilesKept(fl, "k.html"));
            ASSERT_EQ(form->CloseFileTab(nullptr, form->TabControl1->GetTabIndex(), 2), 0);
            for (const TRecoveredText& t : RecoveredTexts()) RemoveRecoveredText(t);
        }
}

TEST_F(PutBackDoorTest, ReloadOfASwappedPageRefusesInWordsAndKeepsTheTab)
{
    for (const bool sticky : {false, true})
        for (const PlantRow& row : PlantRows) {
            SCOPED_TRACE(std::string(row.what) + (sticky ? ", 1777" : ", 0777"));
            ForeignLinks fl;
            SKIP_WITHOUT_FOREIGN_LINKS(fl);
            if (sticky) {
                ASSERT_EQ(::chmod(fl.shared().c_str(), 01777), 0);
            }
            // The person's file the link leads to is theirs alone.
            ASSERT_EQ(::chmod(fl.personFile().c_str(), 0600), 0);
            const std::string page = sharedPage(fl, row.plant);
            ASSERT_FALSE(page.empty());
            open(page);
            ASSERT_EQ(text() + "\n", PageText);
            ASSERT_TRUE(swapPage(fl, row.plant, page, sticky));

            ui.clear();
            form->FileReloadClick(nullptr);
            ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Error"}) << dump();
            const std::string told = ui.calls().back().text;
            EXPECT_TRUE(has(told, "Error reloading \"" + page + "\"")) << told;
            EXPECT_TRUE(has(told, row.reloaded)) << told;
            EXPECT_FALSE(has(told, "renamed, deleted, or moved")) << "no guess beside the reason: " << told;
            EXPECT_EQ(text() + "\n", PageText) << "nothing of what stands there now";
            EXPECT_EQ(std::string(doc()->filename.getString()), page);
            EXPECT_TRUE(personFilesKept(fl, "k.html"));
            ASSERT_EQ(form->CloseFileTab(nullptr, form->TabControl1->GetTabIndex(), 2), 0);
        }
}
