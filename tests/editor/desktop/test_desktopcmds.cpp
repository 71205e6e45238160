// The main window's items of these commands, and the idle pass's offer of the update check:
// asked only when due and wanted, the day stored whatever the answer, and the check run
// without its own question on Yes.
#include "desktop_test_util.h"

#include "editor/app/prgupdatecheck.h"
#include "editor/app/updatecheck.h"
#include "editor/main/desktopcmds.h"
#include "editor/main/mainform.h"
#include "net_test_support.h"
#include "toolbars/BarItem.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qor::platform;

namespace {

class UpdateOffer : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        saved = UpdateCheckSetup;
        UpdateCheckState::TodayOverride = 740000;
        prg = new prgclass;
        prg->vol->UpdateCheckDue = 1;
        prg->cfg->Flags40 |= prgconfigclass::NewVersion;
    }
    void TearDown() override
    {
        delete prg;
        prg = nullptr;
        UpdateCheckSetup = saved;
        UpdateCheckState::TodayOverride = 0;
        DesktopTest::TearDown();
    }
    UpdateCheckSettings saved;
};

TEST_F(UpdateOffer, AskedOnlyWhenDueAndWanted)
{
    prg->cfg->Flags40 &= ~prgconfigclass::NewVersion;
    EXPECT_EQ(OfferUpdateCheck(nullptr), 0);
    prg->cfg->Flags40 |= prgconfigclass::NewVersion;
    prg->vol->UpdateCheckDue = 0;
    EXPECT_EQ(OfferUpdateCheck(nullptr), 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), -999);
}

TEST_F(UpdateOffer, NoStoresTheDayAndAsksNoMore)
{
    ui.queueAnswer(IDNO);
    EXPECT_EQ(OfferUpdateCheck(nullptr), 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Check For Updates?");
    EXPECT_EQ(boxes()[0].text.substr(0, 85),
              "It is recommended that you check for an update to Qor ZEVE Rezevazev Lite v3.50. An I");
    EXPECT_EQ(prg->vol->UpdateCheckDue, 0);
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), 740000);
    EXPECT_EQ(OfferUpdateCheck(nullptr), 0);
}

TEST_F(UpdateOffer, YesRunsTheCheckWithoutItsQuestion)
{
    ScriptedPeer* self = nullptr;
    ScriptedPeer peer([&self](int fd, int) {
        self->Record(ReadRequest(fd));
        SendAll(fd, "HTTP/1.0 200 OK\r\n\r\nnothing new\n");
    });
    self = &peer;
    UpdateCheckSetup.ScriptAddress = "http://127.0.0.1:" + peer.PortText() + "/php/updatechecklite.php3";
    ui.queueAnswer(IDYES);
    EXPECT_EQ(OfferUpdateCheck(nullptr), 1);
    EXPECT_EQ(boxes().size(), 1u);  // the offer only
    ASSERT_EQ(peer.Received().size(), 1u);
    EXPECT_NE(peer.Received()[0].find("&flags=96 HTTP/1.0"), std::string::npos);
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), 740000);
}

TEST_F(UpdateOffer, MenuItemsRunTheirCommandsOwnedByTheMainWindow)
{
    auto form = std::make_unique<TQorQEForm>(nullptr);
    const uint32_t owner = static_cast<uint32_t>(form->GetHandle());
    struct Case {
        const char* item;
        const char* caption;
        const char* firstBox;
    };
    // clang-format off
    const Case cases[] = {
        {"OptionsAddAssociations", "&Add File Associations to the Desktop",
         "ZEVE Rezevazev: Add Associations To The Desktop?"},
        {"OptionsRemoveAssociations", "&Remove File Associations from the Desktop", "ZEVE Rezevazev: Success"},
        {"HelpCheckVersion", "Check for New Program &Version", "ZEVE Rezevazev: Continue With The Update Check?"},
    };
    // clang-format on
    // The desktop keeps the associations here: the submenu names what it holds.
    ASSERT_NE(form->Item("OptionsRegistryMenu"), nullptr);
    EXPECT_EQ(form->Item("OptionsRegistryMenu")->GetCaption(), "&File Associations");
    for (const Case& c : cases) {
        ui.clear();
        TBarCustomItem* item = form->Item(c.item);
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(item->GetCaption(), c.caption);
        ui.queueAnswer(IDNO);
        item->Click();
        ASSERT_FALSE(boxes().empty()) << c.item;
        EXPECT_EQ(boxes()[0].caption, c.firstBox);
        EXPECT_EQ(boxes()[0].owner, owner) << c.item;
    }
    EXPECT_EQ(storedInteger(ControlKey, "LastUpdateCheck"), -999);  // declined: no day
}

}  // namespace
