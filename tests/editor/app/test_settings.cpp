// Tests of the editor's settings in the registry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "as_other_user.h"
#include "editor/app/prgclass.h"
#include "editor/app/prginserter.h"
#include "editor/app/prgupdatecheck.h"
#include "editor/app/settings.h"
#include "editor/app/storehelpers.h"

using namespace qor::platform;

namespace {

const std::string Default = std::string(".DEFAULT\\");

class SettingsTest : public AppCoreTest {
protected:
    void SetUp() override
    {
        AppCoreTest::SetUp();
        WelcomeWaitMs = 0;
        UpdateCheckState::TodayOverride = 0;
    }
    void TearDown() override
    {
        UpdateCheckState::TodayOverride = 0;
        AppCoreTest::TearDown();
    }
    // A user who has started the editor before.
    static void notFirstStart() { put(HKEY_CURRENT_USER, ProductKey, "FirstTimeAfterInstall", 0); }
    int boxes(const std::string& caption) const
    {
        int n = 0;
        for (const auto& c : ui.calls())
            if (c.kind == "messageBox" && c.caption == caption) ++n;
        return n;
    }
};

TEST_F(SettingsTest, DefaultUserValuesAreCopiedIntoTheUsersKeys)
{
    notFirstStart();
    put(HKEY_USERS, Default + InterfaceKey, "MainFormWidth", 900);
    put(HKEY_USERS, Default + InterfaceKey, "TabStops", "4,8");
    put(HKEY_USERS, Default + OptionsKey, "HTMLExtensions", "HTM,XHT");
    put(HKEY_USERS, Default + ProductKey, "InstallDirV35", "/opt/qor/");
    prgclass prg;
    ASSERT_EQ(LoadEditorSettings(prg), 1);
    EXPECT_EQ(prg.intf->MainFormWidth, 900);
    EXPECT_EQ(prg.vol->WindowWidth, 900);
    EXPECT_EQ(prg.vol->WindowBoundsValid, 1);
    EXPECT_STREQ(prg.cfg->TabStops.getString(), "4,8");
    EXPECT_STREQ(prg.vol->InstallDir.getString(), "/opt/qor");
    EXPECT_STREQ(prg.vol->DocumentationFolder.getString(), "/opt/qor/Documentation");

    // Integers (defaults too) and write-back strings now live in the user's own keys.
    EXPECT_EQ(storedInteger(InterfaceKey, "MainFormWidth"), 900);
    EXPECT_EQ(storedInteger(InterfaceKey, "MainFormHeight"), 460);
    EXPECT_EQ(storedInteger(ToolsKey, "DefaultDragAndDropTool"), 2);
    std::string text;
    EXPECT_EQ(stored(InterfaceKey, "TabStops", &text), REG_SZ);
    EXPECT_EQ(text, "4,8");
    EXPECT_EQ(stored(OptionsKey, "HTMLExtensions", &text), REG_SZ);
    EXPECT_EQ(text, "HTM,XHT");
    EXPECT_EQ(stored(OptionsKey, "DefaultFileExtension", &text), REG_SZ);
    EXPECT_EQ(text, "html");
    EXPECT_EQ(stored(ProductKey, "InstallDirV35"), REG_NONE);
    // The inserters' files are completed from the install folder and written back.
    const auto* tag = static_cast<inserterclass*>(prg.vol->inserters->getPointer(0));
    EXPECT_STREQ(tag->ConfigFile.getString(), "/opt/qor/taginsertercfg.txt");
    EXPECT_EQ(stored(OptionsKey, "TagInserterConfigFilenameV35"), REG_SZ);
    EXPECT_EQ(ui.callCount(), 0u);
}

// Tab stops kept from before their limit, or damaged in the store, are read clamped to the
// farthest column the editor takes, so a start never carries a list that takes all memory; a
// list the buffers refuse even then reads as the default, which the options dialog takes.
TEST_F(SettingsTest, StoredTabStopsAreClampedOrGiveWayToTheDefaultWhenRead)
{
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"9,1000000000", "9,1000"},
        {"9,17,99999999999999999999999,5", "9,17,1000"},
        {"2000", "1000"},
        {" 9 , 001001", " 9 ,1000"},
        {"9,17", "9,17"},
        {"1000", "1000"},
        {"abc", "3,6,9,12"},
        {"9,5", "3,6,9,12"},
        {"0", "3,6,9,12"},
        {"9,,17", "3,6,9,12"},
        {"", ""},
    };
    notFirstStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        put(HKEY_CURRENT_USER, InterfaceKey, "TabStops", c.stored);
        prgclass prg;
        ASSERT_EQ(LoadEditorSettings(prg), 1);
        EXPECT_STREQ(prg.cfg->TabStops.getString(), c.read);
    }
}

// A stored number outside what the dialogs and the code take reads as the default; the
// bounds themselves are taken.
TEST_F(SettingsTest, StoredNumbersOutsideWhatTheEditorTakesReadAsTheirDefaults)
{
    const struct {
        const char* key;
        const char* name;
        int stored;
        int read;
        int (*field)(prgclass&);
    } cases[] = {
        {InterfaceKey, "RightMargin", 0, 80, [](prgclass& p) { return p.cfg->RightMargin; }},
        {InterfaceKey, "RightMargin", -5, 80, [](prgclass& p) { return p.cfg->RightMargin; }},
        {InterfaceKey, "RightMargin", 1, 80, [](prgclass& p) { return p.cfg->RightMargin; }},
        {InterfaceKey, "RightMargin", 2, 2, [](prgclass& p) { return p.cfg->RightMargin; }},
        {InterfaceKey, "RightMargin", 32767, 32767, [](prgclass& p) { return p.cfg->RightMargin; }},
        {InterfaceKey, "RightMargin", 32768, 80, [](prgclass& p) { return p.cfg->RightMargin; }},
        {InterfaceKey, "EditorFontSize", 0, 9, [](prgclass& p) { return p.cfg->EditorFont->GetSize(); }},
        {InterfaceKey, "EditorFontSize", 5, 9, [](prgclass& p) { return p.cfg->EditorFont->GetSize(); }},
        {InterfaceKey, "EditorFontSize", 6, 6, [](prgclass& p) { return p.cfg->EditorFont->GetSize(); }},
        {InterfaceKey, "EditorFontSize", 72, 72, [](prgclass& p) { return p.cfg->EditorFont->GetSize(); }},
        {InterfaceKey, "EditorFontSize", 73, 9, [](prgclass& p) { return p.cfg->EditorFont->GetSize(); }},
        {InterfaceKey, "EditorFontSize", 1000, 9, [](prgclass& p) { return p.cfg->EditorFont->GetSize(); }},
        {InterfaceKey, "MainFormWidth", -1, 620, [](prgclass& p) { return p.intf->MainFormWidth; }},
        {InterfaceKey, "MainFormWidth", 0x7FFFFFFF, 620, [](prgclass& p) { return p.intf->MainFormWidth; }},
        {InterfaceKey, "MainFormLeft", -32768, -32768, [](prgclass& p) { return p.intf->MainFormLeft; }},
        {InterfaceKey, "MainFormLeft", -32769, 10, [](prgclass& p) { return p.intf->MainFormLeft; }},
        {InterfaceKey, "OpenDialogSortColumn", int(0x80000000), 3,
         [](prgclass& p) { return p.intf->OpenDialogSortColumn; }},
        {InterfaceKey, "OpenDialogSortColumn", -4, -4,
         [](prgclass& p) { return p.intf->OpenDialogSortColumn; }},
        {InterfaceKey, "SaveDialogViewStyle", 4, 3, [](prgclass& p) { return p.intf->SaveDialogViewStyle; }},
        {InterfaceKey, "TagInserterWidth", -200, 300,
         [](prgclass& p) { return static_cast<inserterclass*>(p.vol->inserters->getPointer(0))->Width; }},
        {OptionsKey, "NoExtensionFileType", 12, -1, [](prgclass& p) { return p.cfg->NoExtensionFileType; }},
        {ToolsKey, "DefaultDragAndDropTool", 6, 2,
         [](prgclass& p) { return p.tools->DefaultDragAndDropTool; }},
    };
    notFirstStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
        put(HKEY_CURRENT_USER, c.key, c.name, c.stored);
        prgclass prg;
        ASSERT_EQ(LoadEditorSettings(prg), 1);
        EXPECT_EQ(c.field(prg), c.read);
    }
}

// Two editors on one store, each saving at its options' OK and at its exit: a save writes
// only what its own process changed, and of a packed option word only the bits it changed, so
// neither undoes what the other saved.
TEST_F(SettingsTest, ASaveKeepsWhatAnotherEditorSavedMeanwhile)
{
    notFirstStart();
    prgclass a, b;
    ASSERT_EQ(LoadEditorSettings(a), 1);
    ASSERT_EQ(LoadEditorSettings(b), 1);
    const int flags = storedInteger(InterfaceKey, "Flags2V45");
    const int autoJump = interfaceclass::AutoJump;
    const int query = interfaceclass::NewInstanceQuery;

    // B turns an option, sets a margin and a list, and ends.
    b.intf->Flags2V45 ^= autoJump;
    b.cfg->RightMargin = 100;
    b.cfg->HTMLExtensions = "HTM";
    ASSERT_EQ(SaveEditorSettings(b), 1);
    // A ends with its options untouched, and its window moved.
    a.intf->MainFormLeft = 300;
    ASSERT_EQ(SaveEditorSettings(a), 1);
    EXPECT_EQ(storedInteger(InterfaceKey, "Flags2V45"), flags ^ autoJump);
    EXPECT_EQ(storedInteger(InterfaceKey, "RightMargin"), 100);
    EXPECT_EQ(storedInteger(InterfaceKey, "MainFormLeft"), 300);
    std::string text;
    stored(OptionsKey, "HTMLExtensions", &text);
    EXPECT_EQ(text, "HTM");

    // A then turns another option of the same word and one of another word; B saves again
    // unchanged, then A: each keeps the other's.
    const int menus = interfaceclass::OfficeXPStyleMenus;
    a.intf->Flags2V45 ^= query;
    a.intf->Flags3 ^= menus;
    ASSERT_EQ(SaveEditorSettings(a), 1);
    ASSERT_EQ(SaveEditorSettings(b), 1);
    ASSERT_EQ(SaveEditorSettings(a), 1);
    EXPECT_EQ(storedInteger(InterfaceKey, "Flags2V45"), flags ^ autoJump ^ query);
    EXPECT_EQ(storedInteger(InterfaceKey, "Flags3"), a.intf->Flags3);

    // A new start reads both.
    prgclass next;
    ASSERT_EQ(LoadEditorSettings(next), 1);
    EXPECT_EQ(next.intf->Flags2V45, flags ^ autoJump ^ query);
    EXPECT_EQ(next.cfg->RightMargin, 100);
}

TEST_F(SettingsTest, TextNumbersAreReadAndSavedAsIntegers)
{
    notFirstStart();
    put(HKEY_CURRENT_USER, InterfaceKey, "MainFormTop", "25");
    put(HKEY_CURRENT_USER, InterfaceKey, "MenuSkin", 2);
    put(HKEY_CURRENT_USER, OptionsKey, "CSSInserterConfigFilenameV35", "/x/css.txt");
    prgclass prg;
    ASSERT_EQ(LoadEditorSettings(prg), 1);
    EXPECT_EQ(prg.intf->MainFormTop, 25);
    EXPECT_EQ(prg.intf->MenuSkin, 2);

    // Neither the skin nor the inserters' file names are saved: only the registry sets them.
    prg.intf->MenuSkin = 5;
    static_cast<inserterclass*>(prg.vol->inserters->getPointer(1))->ConfigFile = "/y/other.txt";
    prg.intf->Flags40 |= interfaceclass::SplitView;
    ASSERT_EQ(SaveEditorSettings(prg), 1);
    EXPECT_EQ(storedInteger(InterfaceKey, "MainFormTop"), 25);
    EXPECT_EQ(storedInteger(InterfaceKey, "MenuSkin"), 2);
    std::string text;
    stored(OptionsKey, "CSSInserterConfigFilenameV35", &text);
    EXPECT_EQ(text, "/x/css.txt");
    EXPECT_EQ(storedInteger(InterfaceKey, "Flags40"), 0x2FC2039F | interfaceclass::SplitView);

    // What was saved is what the next start reads.
    prgclass next;
    ASSERT_EQ(LoadEditorSettings(next), 1);
    EXPECT_TRUE(next.intf->Flags40 & interfaceclass::SplitView);
}

TEST_F(SettingsTest, FirstStartOffersTheWelcomeOnceAndQueuesTheAssociations)
{
    ASSERT_EQ(::mkdir((folder + "/Documentation").c_str(), 0700), 0);
    const std::string page = folder + "/Documentation/gettingstarted.html";
    writeFile(page, "<p>");
    put(HKEY_CURRENT_USER, ProductKey, "InstallDirV35", folder);
    ui.queueAnswer(IDYES);
    {
        prgclass prg;
        ASSERT_EQ(LoadEditorSettings(prg), 1);
        ASSERT_EQ(boxes("ZEVE Rezevazev: View Getting Started Page?"), 1);
        bool opened = false;
        for (const auto& c : ui.calls()) opened = opened || (c.kind == "openDocument" && c.caption == page);
        EXPECT_TRUE(opened);
        ASSERT_EQ(prg.vol->commandqueue.getCount(), 1);
        EXPECT_STREQ(static_cast<StrStore*>(prg.vol->commandqueue.getPointer(0))->getString(),
                     AddAssociationsCommand);
        EXPECT_EQ(storedInteger(ProductKey, "FirstTimeAfterInstall"), 0);
    }
    ui.clear();
    prgclass again;
    ASSERT_EQ(LoadEditorSettings(again), 1);
    EXPECT_EQ(ui.callCount(), 0u);
    EXPECT_EQ(again.vol->commandqueue.getCount(), 0);
}

// A store that cannot be used (damaged here; locked by another program alike) forgets that the
// welcome was given: its questions are not asked, or they would come back at every start.
TEST_F(SettingsTest, NoFirstStartQuestionsOnAStoreThatCannotBeUsed)
{
    const std::string store = folder + "/registry.db";
    registryReopen(store + ".unused");
    writeFile(store, std::string(8192, 'x'));
    registryReopen(store);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ui.clear();
        prgclass prg;
        LoadEditorSettings(prg);
        EXPECT_TRUE(registryOnDefaults());
        EXPECT_EQ(boxes("ZEVE Rezevazev: View Getting Started Page?"), 0);
        EXPECT_EQ(prg.vol->commandqueue.getCount(), 0);
        EXPECT_EQ(prg.vol->UpdateCheckDue, 0) << "no day of a last check is kept to ask by";
        registryReopen(store);
    }
}

TEST_F(SettingsTest, UpdateCheckIsDueAfterFourteenDaysOrWhenTheLastLiesAhead)
{
    notFirstStart();
    const int day = 740000;
    struct Case {
        int last;
        int due;
    };
    for (const Case c : {Case{day - 13, 0}, Case{day - 14, 1}, Case{day + 1, 1}, Case{day, 0}}) {
        put(HKEY_CURRENT_USER, ControlKey, "LastUpdateCheck", c.last);
        UpdateCheckState::TodayOverride = day;
        prgclass prg;
        ASSERT_EQ(LoadEditorSettings(prg), 1);
        EXPECT_EQ(prg.vol->UpdateCheckDue, c.due) << "last check " << c.last;
    }
}

// Root writes read-only files: the store is another user's, and read as that user.
TEST_F(SettingsTest, ReadOnlyStoreStartsOnWhatItHoldsAndSaysSoOnce)
{
    notFirstStart();
    put(HKEY_CURRENT_USER, InterfaceKey, "MainFormLeft", 77);
    registryReopen();
    const OtherUser user = OtherUser::nobody();
    const OtherUserFolder own(user);
    ASSERT_FALSE(own.path().empty());
    const std::string file = own.path() + "/registry.db";
    ASSERT_TRUE(std::filesystem::copy_file(folder + "/registry.db", file));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), user.uid, user.gid), 0);
    }
    ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    const auto readOnly = [&] {
        registryReopen(file);
        {
            prgclass prg;
            EXPECT_EQ(LoadEditorSettings(prg), 1);
            EXPECT_EQ(prg.intf->MainFormLeft, 77);
            EXPECT_EQ(SaveEditorSettings(prg), 0);
        }
        EXPECT_EQ(boxes("ZEVE Rezevazev: Settings Not Saved"), 1);
    };
    EXPECT_TRUE(RunAsOtherUser(user, readOnly));
}

TEST_F(SettingsTest, PathFromRegistry)
{
    std::string value, path;
    EXPECT_EQ(GetPathFromRegistry(0, value, path, "x.exe", 1), 0);
    EXPECT_EQ(boxes("ZEVE Rezevazev: GetPathFromRegistry() Failed"), 1);
    put(HKEY_CURRENT_USER, ProductKey, "InstallDirV35", "/opt/qor/");
    put(HKEY_CURRENT_USER, ProductKey, "EditorEXE", "qor");
    ASSERT_EQ(GetPathFromRegistry(0, value, path, "qorvalidator.so", 1), 1);
    EXPECT_EQ(path, "/opt/qor/qorvalidator.so");
    ASSERT_EQ(GetPathFromRegistry(0, value, path, "EditorEXE", 0), 1);
    EXPECT_EQ(value, "qor");
    EXPECT_EQ(path, "/opt/qor/qor");
}

}  // namespace

namespace {

TEST_F(SettingsTest, DamagedStoreStartsOnDefaults)
{
    notFirstStart();
    const std::string file = folder + "/registry.db";
    registryReopen();
    writeFile(file, std::string(4096, '\x5a'));
    registryReopen(file);
    prgclass prg;
    EXPECT_EQ(LoadEditorSettings(prg), 1);
    EXPECT_EQ(prg.intf->MainFormWidth, 620);
    EXPECT_EQ(SaveEditorSettings(prg), 1);
    EXPECT_EQ(boxes("ZEVE Rezevazev: Settings Store"), 1);
    EXPECT_EQ(readFile(file), std::string(4096, '\x5a'));
}

}  // namespace
