// Tests of the spell checker's configuration.
#include "spell_fixture.h"
#include "work_growth.h"

#include <map>

using namespace qor::spell;

namespace {

std::unique_ptr<TOrtoSpell3Base> fileComponent(const std::string& cfg)
{
    auto s = std::make_unique<TOrtoSpell3Base>(nullptr);
    s->WriteConfigStorage(csFile);
    s->WriteConfigID("tester");
    s->WriteConfigFilename(cfg);
    return s;
}

}  // namespace

TEST(SpellConfig, FirstRunIsWrittenAndReadBack)
{
    const std::string cfg = spellTemp("conf/Spell.cfg");
    {
        auto s = fileComponent(cfg);
        TOrtoConfig* c = s->Configuration();
        EXPECT_EQ(c->ReadMainDictionaries()->Count(), 1);
        EXPECT_EQ(c->RawActiveCustom(), "tester.adu");  // %ConfigID% expanded
        EXPECT_TRUE(hasOption(c->ReadSpellOptions(), soRepeated));
        EXPECT_EQ(c->ReadDialogX(), -1);
        c->WriteSpellOptions(optionBit(soHTML) | optionBit(soUser2));
        c->ReadMainDictionaries()->Add("Second.adm");
        c->WriteDialogX(120);
        c->SetConfigurationData("colour", "blue");
        c->SaveConfiguration();
    }
    const std::string text = readFile(cfg);
    EXPECT_NE(text.find("[tester]"), std::string::npos);
    EXPECT_NE(text.find("_FirstRun=+"), std::string::npos);
    EXPECT_NE(text.find("_Main_count=2"), std::string::npos);
    EXPECT_NE(text.find("_Main_1=Second.adm"), std::string::npos);
    EXPECT_NE(text.find("_soHTML=+"), std::string::npos);
    EXPECT_NE(text.find("_soRepeated=-"), std::string::npos);
    auto s = fileComponent(cfg);
    TOrtoConfig* c = s->Configuration();
    EXPECT_EQ(c->ReadSpellOptions(), optionBit(soHTML) | optionBit(soUser2));
    EXPECT_EQ(c->ReadMainDictionaries()->Count(), 2);
    EXPECT_EQ(c->ReadDialogX(), 120);
    EXPECT_EQ(c->GetConfigurationData("colour"), "blue");
    // Reset keeps the user pairs.
    c->ResetConfigurationDefaults();
    EXPECT_EQ(c->ReadMainDictionaries()->Count(), 1);
    EXPECT_EQ(c->GetConfigurationData("colour"), "blue");
}

TEST(SpellConfig, HostileFilesAreReadSafely)
{
    const std::string cfg = spellTemp("hostile.cfg");
    writeFile(
        cfg,
        "[tester]\r\n_FirstRun=+\r\n_Main_count=2000000000\r\n_Main_0=A.adm\r\n_Custom_count=0x10\r\n"
        "_MSWordCustom_count=-5\r\n_soHTML=yes\r\n_soUpcase=+\r\n_DialogX=inf\r\n_DialogY=99999999999\r\n"
        "_NewPaths_count=1e9\r\n");
    auto s = fileComponent(cfg);
    TOrtoConfig* c = s->Configuration();
    EXPECT_EQ(c->ReadMainDictionaries()->Count(), 1);
    EXPECT_EQ(c->ReadCustomDictionaries()->Count(), 0);
    EXPECT_EQ(c->ReadSpellOptions(), optionBit(soUpcase));
    EXPECT_EQ(c->ReadDialogX(), -1);
    EXPECT_EQ(c->ReadDialogY(), -1);

    // A list's claimed length costs no more than the longest list read: a claim of two
    // thousand million entries is read like one of the most that are read.
    const std::string claims = spellTemp("claims.cfg");
    const auto claiming = [&](long count) {
        writeFile(claims, "[tester]\r\n_FirstRun=+\r\n_Main_count=" + std::to_string(count) +
                              "\r\n_Main_0=A.adm\r\n_NewPaths_count=" + std::to_string(count) + "\r\n");
        fileComponent(claims)->Configuration()->ReadMainDictionaries();
    };
    const long most = TOrtoConfig::kMaxListItems;
    const WorkGrowth growth = measureWorkGrowth(claiming, most, 2000000000, 5);
    EXPECT_LT(growth.ratio(), 4.0) << growth.said(most, 2000000000);

    // A file the store cannot read: first-run values, a reason, and the file left alone.
    const std::string bad = spellTemp("bad.cfg");
    const std::string content = std::string("[tester]\r\n_FirstRun=+\0\0\0garbage", 30);
    writeFile(bad, content);
    auto t = fileComponent(bad);
    EXPECT_EQ(t->Configuration()->ReadMainDictionaries()->Count(), 1);
    EXPECT_FALSE(t->Configuration()->LastError().empty());
    t->Configuration()->WriteDialogX(5);
    t->Configuration()->SaveConfiguration();
    t.reset();
    EXPECT_EQ(readFile(bad), content);
}

TEST(SpellConfig, RegistryAndCallbackStores)
{
    {
        TOrtoSpell3Base s(nullptr);
        s.WriteConfigRegistryKey("Software\\Velmora\\SpellTest\\Dictionary");
        s.WriteConfigID("user1");
        s.Configuration()->EnsureLoaded();
        s.Configuration()->WriteSpellOptions(optionBit(soNumbers));
        s.Configuration()->SaveConfiguration();
    }
    TOrtoSpell3Base s(nullptr);
    s.WriteConfigRegistryKey("Software\\Velmora\\SpellTest\\Dictionary");
    s.WriteConfigID("user1");
    EXPECT_EQ(s.Configuration()->ReadSpellOptions(), optionBit(soNumbers));

    struct Store : TObject {
        std::map<std::string, std::string> values;
        void Read(TObject*, const std::string& id, const std::string& key, const std::string&, std::string& v)
        {
            auto it = values.find(id + "/" + key);
            if (it != values.end()) v = it->second;
        }
        void Write(TObject*, const std::string& id, const std::string& key, const std::string& v)
        {
            values[id + "/" + key] = v;
        }
    } store;
    TOrtoSpell3Base c(nullptr);
    c.WriteConfigStorage(csCallback);
    c.WriteConfigID("cb");
    c.OnConfigReadString = TOrtoSpell3Base::TReadStringEvent(&store, &Store::Read);
    c.OnConfigWriteString = TOrtoSpell3Base::TWriteStringEvent(&store, &Store::Write);
    c.Configuration()->EnsureLoaded();
    c.Configuration()->SaveConfiguration();
    EXPECT_EQ(store.values["cb/_FirstRun"], "+");
    EXPECT_EQ(store.values["cb/_Main_0"], "American.adm");
}
