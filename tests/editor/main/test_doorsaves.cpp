// Save, Save As and Save All against every plant of another user in a shared folder, open and
// sticky: a link at the name, a link in place of the page's folder, a pipe, a folder, a second
// name of the person's file, and a link swapped in and out by a process of that user. The
// person's files keep their text, and whatever was not written is said in words.
#include "tool_test_util.h"

#include "door_plants.h"

namespace {

using namespace qor::platform;

enum class SaveRoad { Save, SaveAs, SaveAll };

const char* roadName(SaveRoad r)
{
    switch (r) {
    case SaveRoad::Save: return "Save";
    case SaveRoad::SaveAs: return "SaveAs";
    case SaveRoad::SaveAll: return "SaveAll";
    }
    return "";
}

using DoorSaveCase = std::tuple<SaveRoad, Plant, bool>;

struct DoorSaves : MainWindowTest, ::testing::WithParamInterface<DoorSaveCase> {
    ForeignLinks fl;

    void SetUp() override
    {
        SKIP_WITHOUT_FOREIGN_LINKS(fl);
        MainWindowTest::SetUp();
    }
    // The page the person works on: in the shared folder, or in a folder of the person's own
    // there ("site") for a plant that swaps the folder.
    std::string pagePath(Plant plant) const
    {
        if (plant != Plant::LinkOnTheWay) return fl.shared() + "/page.html";
        const std::string site = fl.shared() + "/site";
        ::mkdir(site.c_str(), 0755);
        return site + "/page.html";
    }
    void type(int round)
    {
        doc()->source->SetTextUtf8("<p>typed " + std::to_string(round) + "</p>\n");
        doc()->source->SetModified(true);
    }
    void save(SaveRoad road)
    {
        if (road == SaveRoad::Save) form->FileSaveClick(nullptr);
        if (road == SaveRoad::SaveAs) form->SaveFileTab(nullptr, -1, 1);
        if (road == SaveRoad::SaveAll) form->SaveALLFiles();
    }
    bool kept() const { return personFilesKept(fl, "page.html") && personFilesKept(fl, "chosen.html"); }
};

// Lays the plant where an open page is saved again (Save, Save All): after the page was opened.
void plantAfterOpen(const ForeignLinks& fl, Plant plant, const std::string& page, bool sticky)
{
    if (sticky) ::chmod(fl.shared().c_str(), 01777);
    if (plant == Plant::LinkOnTheWay) {
        const std::string site = fl.shared() + "/site";
        ::rename(site.c_str(), (site + ".old").c_str());
        layPlant(fl, plant, "page.html", false);
        return;
    }
    if (plant == Plant::SwapLoop) return;
    ::unlink(page.c_str());
    layPlant(fl, plant, "page.html", false);
}

}  // namespace

TEST_P(DoorSaves, ThePersonsFilesKeepTheirTextAndRefusalsAreSaid)
{
    const auto [road, plant, sticky] = GetParam();
    std::string target;
    if (road == SaveRoad::SaveAs) {
        open(file("a.html", "<p>a</p>\n"));
        target = layPlant(fl, plant, "chosen.html", sticky);
    } else {
        target = pagePath(plant);
        ForeignLinks::put(target, "<p>page</p>\n");
        open(target);
        plantAfterOpen(fl, plant, target, sticky);
    }
    ASSERT_FALSE(target.empty());

    if (plant == Plant::SwapLoop) {
        LinkSwapper swapper(fl, target, fl.personFile());
        ASSERT_TRUE(swapper.running());
        for (int round = 0; round < 20; ++round) {
            type(round);
            if (road == SaveRoad::SaveAs) saveNames = {target};
            for (int i = 0; i < 4; ++i) ui.queueAnswer(IDYES);
            save(road);
            ASSERT_TRUE(kept()) << "round " << round << "\n" << dump();
        }
        return;
    }
    type(0);
    if (road == SaveRoad::SaveAs) saveNames = {target};
    for (int i = 0; i < 4; ++i) ui.queueAnswer(IDYES);
    save(road);
    EXPECT_TRUE(kept()) << dump();
    const std::string said = dump();
    if (std::getenv("QOR_DOOR_SHOW")) std::fprintf(stderr, "%s\n", said.c_str());
    const char* words = plant == Plant::LinkOnTheWay ? "of user nobody"
                        : plant == Plant::Fifo       ? "named pipe"
                        : plant == Plant::Folder     ? "folder"
                        : plant == Plant::LinkAtName ? "of user nobody"
                                                     : "";
    EXPECT_NE(said.find(words), std::string::npos) << said;
    if (plant == Plant::LinkAtName || plant == Plant::HardLink) {
        // Yes to the question puts the text at the name as a file of the person's own.
        EXPECT_TRUE(ForeignLinks::isRegular(target)) << said;
        EXPECT_EQ(ForeignLinks::read(target), "<p>typed 0</p>\n") << said;
    }
    if (plant == Plant::LinkOnTheWay && road != SaveRoad::SaveAs) {
        // Nothing is written where the folder's name leads now, nor in the folder held.
        EXPECT_EQ(ForeignLinks::read(fl.shared() + "/site.old/page.html"), "<p>page</p>\n");
        EXPECT_TRUE(doc()->source->GetModified());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DoorSaves,
                         ::testing::Combine(::testing::Values(SaveRoad::Save, SaveRoad::SaveAs, SaveRoad::SaveAll),
                                            ::testing::ValuesIn(allPlants()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<DoorSaveCase>& info) {
                             return std::string(roadName(std::get<0>(info.param))) +
                                    plantName(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "Sticky" : "Open");
                         });
