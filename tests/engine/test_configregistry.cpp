// Tests of a configuration's options in the registry.
#include <gtest/gtest.h>

#include <fstream>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "engine/configregistry.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/uiservice.h"

namespace {

using namespace qor::platform;

// Key paths start with a backslash, so a path for the default user is made by putting its name in
// front: DefaultUser + Engine gives "\.DEFAULT\Software\..." under HKEY_USERS. The same constants
// then serve both roots.
const std::string Product = "\\Software\\Velmora\\Qor ZEVE Rezevazev Lite v2";
const std::string Engine = Product + "\\Validator DLL";
const std::string DefaultUser = "\\.DEFAULT";

// Each test gets a registry file of its own, so tests never see each other's values.
class ConfigRegistry : public ::testing::Test {
protected:
    // The order matters. Leftover files are deleted before the registry is opened on that path,
    // and the program-wide folders are saved before they are replaced by fixed ones that the tests
    // can name in their expectations.
    void SetUp() override
    {
        const char* t = std::getenv("TMPDIR");
        std::string folder = (t && *t) ? t : "/tmp";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name keeps tests apart and the process id keeps parallel runs apart. An id can
        // come round again, which is why old files are still removed first.
        path_ = folder + "/configregistry-" + info->name() + "-" + std::to_string(getpid()) + ".db";
        removeFiles();
        registryReopen(path_);
        setUiService(&ui_);
        savedInstall_ = getProgramConfig()->InstallFolder.getString();
        savedHelp_ = getProgramConfig()->HelpFilePath.getString();
        getProgramConfig()->InstallFolder = "/opt/qor";
        getProgramConfig()->HelpFilePath = "";
    }
    // Undoes SetUp, because the position source, the UI service, the program configuration and the
    // open registry are all global. The service pointer must be cleared here, as ui_ is destroyed
    // with the fixture and later tests would otherwise call into it.
    void TearDown() override
    {
        setProgressWindowPositionSource(nullptr);
        setUiService(nullptr);
        getProgramConfig()->InstallFolder = savedInstall_.c_str();
        getProgramConfig()->HelpFilePath = savedHelp_.c_str();
        // The registry moves back to its usual store before the test's file is deleted, so the
        // file is no longer in use when it goes.
        registryReopen();
        removeFiles();
    }
    void removeFiles()
    {
        // The two suffixes name the side files that SQLite keeps next to a database in write-ahead
        // mode. Left behind, they could be matched with a new database of the same name. A file
        // that does not exist only makes remove fail, which is ignored.
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path_ + suffix).c_str());
    }

    // Creates the key when it is missing, so a test can store a value in an empty registry. A
    // failed ASSERT here ends only this helper and marks the test as failed; the test body itself
    // goes on.
    static void putString(HKEY root, const std::string& key, const std::string& name,
                          const std::string& value)
    {
        TRegistry r;
        r.SetRootKey(root);
        ASSERT_TRUE(r.OpenKey(key, true));
        r.WriteString(name, value);
    }
    static void putInteger(HKEY root, const std::string& key, const std::string& name, int value)
    {
        TRegistry r;
        r.SetRootKey(root);
        ASSERT_TRUE(r.OpenKey(key, true));
        r.WriteInteger(name, value);
    }
    // The value as text ("<missing>" when absent), integers in decimal.
    static std::string get(HKEY root, const std::string& key, const std::string& name)
    {
        TRegistry r;
        r.SetRootKey(root);
        // Existence is checked before reading, so a value stored as an empty string comes back as
        // "" and stays distinct from one that is absent. A missing key and a missing value give
        // the same answer.
        if (!r.OpenKeyReadOnly(key) || !r.ValueExists(name)) return "<missing>";
        if (r.GetDataType(name) == rdInteger) return std::to_string(r.ReadInteger(name));
        return r.ReadString(name);
    }
    static std::string cu(const std::string& key, const std::string& name)
    {
        return get(HKEY_CURRENT_USER, key, name);
    }
    // Gives signed decimal text despite its name, to match how get() shows an integer. The
    // registry holds 32-bit signed numbers, so a word with the top bit set turns negative:
    // 0x80000001 becomes "-2147483647".
    static std::string hex(uint32_t v) { return std::to_string(static_cast<int32_t>(v)); }

    std::string path_;
    ScriptedUiService ui_;
    std::string savedInstall_;
    std::string savedHelp_;
};

// Reading from an empty registry also fills it: each value that is not found is stored with the
// default the configuration holds. The help file is the exception and stays absent, though its
// path in memory is still settled.
TEST_F(ConfigRegistry, FirstReadWritesEveryValueWithItsDefault)
{
    ConfigClass config(CompareAttributeIdOrder);
    config.General.DefaultConfigFile = installFolderFile(DefaultConfigFileName);
    EXPECT_EQ(config.ReadOptionsFromRegistry(), 0);

    EXPECT_EQ(cu(Product, "Version"), "3.50");
    const std::string data = userDataDir();
    // The flag word is expected here with its program bits still set, 0x3701eb17, while the field
    // in memory ends as 0x37010b17. The default must therefore be stored before those bits are
    // cleared.
    const struct {
        const char* subkey;
        const char* name;
        std::string value;
    } expected[] = {
        {"Logging", "Flags40", hex(0x1fff4)},
        {"Logging", "LogFileNameV35", data + "/log.txt"},
        {"Tools", "DefaultTimeFormat", "hh':'mm':'ss tt"},
        {"Tools", "DefaultDateFormat", "ddd',' MMM dd yyyy"},
        {"Tools", "Flags40", hex(0x7fff)},
        {"Tools", "ConvertToolFileType", "1"},
        {"General", "Flags40", hex(0x3ffc0005)},
        {"General", "DefaultConfigurationFileNameV35", "/opt/qor/varuvidiroz35.cfg"},
        {"General", "OutputViewer", "xdg-open"},
        {"General", "OutputFileV35", data + "/output.txt"},
        {"General", "HelpFileRivazoze", "<missing>"},
        {"Validator", "EntityFlags40", hex(0x3ffe0007)},
        {"Validator", "OutputFlags40", hex(0x3fe0076b)},
        {"Validator", "ValidatorFlags40", hex(0x3701eb17)},
        {"Validator", "ValidatorFlags250", hex(0x3fff8000)},
        {"Validator", "LineLength", "60"},
        {"Validator", "MaximumErrors", "20"},
        {"Validator", "MaximumWarnings", "20"},
        {"Interface", "ProgressBarLeft", "10"},
        {"Interface", "ProgressBarTop", "10"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(cu(Engine + "\\" + e.subkey, e.name), e.value) << e.subkey << " " << e.name;

    // After the read the program bits are off.
    EXPECT_EQ(config.Validator.ValidatorFlags40, 0x37010b17u);
    // No stored help file: the executable's folder.
    EXPECT_EQ(std::string(getProgramConfig()->HelpFilePath.getString()), installDir() + "/validator.hlp");
    // Finding no stored values is the normal first run and must not bring up a message box.
    EXPECT_EQ(ui_.callCount(), 0u);
}

// Each value is looked for under the current user first and under the default user next. The test
// puts some values in only one place and LineLength in both, 99 against 1, so that the order of
// the search shows in the result.
TEST_F(ConfigRegistry, ReadTakesStoredValuesAndTheDefaultUsersAsFallback)
{
    putInteger(HKEY_CURRENT_USER, Engine + "\\Validator", "LineLength", 99);
    // All of the low 16 bits are set, so the three program bits are sure to be among them and
    // their removal can be seen: 0xffff without 0xe000 is 0x1fff.
    putInteger(HKEY_CURRENT_USER, Engine + "\\Validator", "ValidatorFlags40", 0x0000ffff);
    putString(HKEY_CURRENT_USER, Engine + "\\Tools", "DefaultDateFormat", "yyyy-MM-dd");
    putInteger(HKEY_CURRENT_USER, Engine + "\\Interface", "ProgressBarLeft", 300);
    putString(HKEY_CURRENT_USER, Engine + "\\General", "HelpFileRivazoze", "/docs/help.hlp");
    // Only the default user has these.
    putInteger(HKEY_USERS, DefaultUser + Engine + "\\Validator", "MaximumErrors", 7);
    putString(HKEY_USERS, DefaultUser + Engine + "\\General", "OutputViewer", "less");
    // Both have this one: the current user's wins.
    putInteger(HKEY_USERS, DefaultUser + Engine + "\\Validator", "LineLength", 1);

    ConfigClass config(CompareAttributeIdOrder);
    EXPECT_EQ(config.ReadOptionsFromRegistry(), 0);
    EXPECT_EQ(config.Validator.LineLength, 99);
    EXPECT_EQ(config.Validator.ValidatorFlags40, 0x00001fffu);  // 0x2000, 0x4000, 0x8000 cleared
    EXPECT_STREQ(config.Tools.DatePicture.getString(), "yyyy-MM-dd");
    EXPECT_EQ(config.progressLeft, 300);
    EXPECT_STREQ(getProgramConfig()->HelpFilePath.getString(), "/docs/help.hlp");
    EXPECT_EQ(config.Validator.MaximumErrors, 7);
    EXPECT_STREQ(config.General.OutputViewer.getString(), "less");
    // What the default user supplied now belongs to the current user as well.
    EXPECT_EQ(cu(Engine + "\\Validator", "MaximumErrors"), "7");
    EXPECT_EQ(cu(Engine + "\\General", "OutputViewer"), "less");
    // The stored word keeps its bits; only the field in memory loses the program bits.
    EXPECT_EQ(cu(Engine + "\\Validator", "ValidatorFlags40"), hex(0x0000ffff));
}

TEST_F(ConfigRegistry, DefaultConfigurationNameIsSettledAgainstTheInstallFolder)
{
    // An empty name becomes the standard file in the install folder. A leading backslash means a
    // path below that folder, and its backslashes are turned into slashes. Names that start with a
    // slash, or with no separator at all, are kept as stored.
    const struct {
        const char* stored;
        const char* result;
    } cases[] = {
        {"", "/opt/qor/varuvidiroz35.cfg"},
        {"\\configs\\my.cfg", "/opt/qor/configs/my.cfg"},
        {"/home/me/my.cfg", "/home/me/my.cfg"},
        {"relative.cfg", "relative.cfg"},
    };
    for (const auto& c : cases) {
        // Each round overwrites the value of the round before and reads it into a new
        // configuration, so nothing settled in one case can carry over to the next.
        putString(HKEY_CURRENT_USER, Engine + "\\General", "DefaultConfigurationFileNameV35", c.stored);
        ConfigClass config(CompareAttributeIdOrder);
        EXPECT_EQ(config.ReadOptionsFromRegistry(), 0);
        EXPECT_STREQ(config.General.DefaultConfigFile.getString(), c.result) << c.stored;
    }
}

// Covers the whole round trip: fields to registry, then registry to a second configuration. The
// values differ from the defaults, so a field that is not written cannot look right by chance.
TEST_F(ConfigRegistry, WriteStoresEveryOptionAndTheProgressWindowWhereItStands)
{
    ConfigClass config(CompareAttributeIdOrder);
    config.Log.Flags40 = 0x8;
    config.Log.LogFileName = "/logs/l.txt";
    config.Tools.TimePicture = "HH:mm";
    config.Tools.DatePicture = "d/M";
    config.Tools.Flags40 = 3;
    config.Tools.LineEndKind = 3;
    config.General.Flags40 = 0x21;
    config.General.DefaultConfigFile = "/cfg/a.cfg";
    config.General.OutputViewer = "viewer";
    config.General.OutputFile = "/out/o.txt";
    config.Validator.EntityFlags40 = 1;
    config.Validator.OutputFlags40 = 2;
    // The top bit is set on purpose, to show that the unsigned word survives being stored as a
    // signed integer.
    config.Validator.ValidatorFlags40 = 0x80000001u;
    config.Validator.ValidatorFlags250 = 4;
    config.Validator.LineLength = 72;
    config.Validator.MaximumErrors = 5;
    config.Validator.MaximumWarnings = 6;
    config.Network.ProxyPassword = "secret";
    // These two numbers must not reach the registry, because the position source below reports
    // another place and returns 1 to say that it has one. The write takes 640 and 480 into the
    // fields as well as into the store.
    config.progressLeft = 1;
    config.progressTop = 2;
    setProgressWindowPositionSource([](int* left, int* top) {
        *left = 640;
        *top = 480;
        return 1;
    });
    EXPECT_EQ(config.WriteOptionsToRegistry(), 0);
    EXPECT_EQ(config.progressLeft, 640);
    EXPECT_EQ(config.progressTop, 480);

    const struct {
        const char* subkey;
        const char* name;
        std::string value;
    } expected[] = {
        {"Logging", "Flags40", "8"},
        {"Logging", "LogFileNameV35", "/logs/l.txt"},
        {"Tools", "DefaultTimeFormat", "HH:mm"},
        {"Tools", "DefaultDateFormat", "d/M"},
        {"Tools", "Flags40", "3"},
        {"Tools", "ConvertToolFileType", "3"},
        {"General", "Flags40", "33"},
        {"General", "DefaultConfigurationFileNameV35", "/cfg/a.cfg"},
        {"General", "OutputViewer", "viewer"},
        {"General", "OutputFileV35", "/out/o.txt"},
        {"General", "HelpFileRivazoze", "<missing>"},
        {"Validator", "EntityFlags40", "1"},
        {"Validator", "OutputFlags40", "2"},
        {"Validator", "ValidatorFlags40", hex(0x80000001u)},
        {"Validator", "ValidatorFlags250", "4"},
        {"Validator", "LineLength", "72"},
        {"Validator", "MaximumErrors", "5"},
        {"Validator", "MaximumWarnings", "6"},
        {"Interface", "ProgressBarLeft", "640"},
        {"Interface", "ProgressBarTop", "480"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(cu(Engine + "\\" + e.subkey, e.name), e.value) << e.subkey << " " << e.name;
    // Only reading stores the version; a write on its own leaves it absent.
    EXPECT_EQ(cu(Product, "Version"), "<missing>");
    // Network settings, the password above all, are never stored.
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly(Engine));
    std::vector<std::string> keys;
    r.GetKeyNames(keys);
    // The list is compared whole, so a key for network settings, or any other new key, would fail
    // the test even if nobody thought to look for it by name.
    EXPECT_EQ(keys, (std::vector<std::string>{"General", "Interface", "Logging", "Tools", "Validator"}));

    // Written options read back unchanged into a new configuration.
    setProgressWindowPositionSource(nullptr);
    // Its position starts at the default of 10 and no position source is set any more, so the 640
    // found below can only have come from the registry.
    ConfigClass again(CompareAttributeIdOrder);
    EXPECT_EQ(again.ReadOptionsFromRegistry(), 0);
    EXPECT_EQ(again.Validator.LineLength, 72);
    EXPECT_EQ(again.Tools.LineEndKind, 3);
    EXPECT_STREQ(again.Log.LogFileName.getString(), "/logs/l.txt");
    EXPECT_EQ(again.progressLeft, 640);
    EXPECT_STREQ(again.Network.ProxyPassword.getString(), "");
}

// A source that returns 0 has no window to report and leaves its arguments untouched. The
// configured 11 and 12 must then be stored instead of whatever the call left behind.
TEST_F(ConfigRegistry, WriteWithoutAProgressWindowKeepsTheConfiguredPosition)
{
    ConfigClass config(CompareAttributeIdOrder);
    config.progressLeft = 11;
    config.progressTop = 12;
    setProgressWindowPositionSource([](int*, int*) { return 0; });
    EXPECT_EQ(config.WriteOptionsToRegistry(), 0);
    EXPECT_EQ(cu(Engine + "\\Interface", "ProgressBarLeft"), "11");
    EXPECT_EQ(cu(Engine + "\\Interface", "ProgressBarTop"), "12");
}

// The last argument decides whether the name is stored. With 0 the call still returns 1 but writes
// nothing, so the result does not tell whether a value was stored. A null configuration gives 0.
TEST_F(ConfigRegistry, WriteDefaultConfigurationName)
{
    ConfigClass config(CompareAttributeIdOrder);
    config.General.DefaultConfigFile = "/x/y.cfg";
    EXPECT_EQ(writeDefaultConfigurationName(&config, nullptr, 0), 1);
    EXPECT_EQ(cu(Engine + "\\General", "DefaultConfigurationFileNameV35"), "<missing>");
    EXPECT_EQ(writeDefaultConfigurationName(&config, nullptr, 1), 1);
    EXPECT_EQ(cu(Engine + "\\General", "DefaultConfigurationFileNameV35"), "/x/y.cfg");
    EXPECT_EQ(writeDefaultConfigurationName(nullptr, nullptr, 1), 0);
}

// Exactly one separator is taken off, slash or backslash, so "/opt/tools//" keeps one and its
// documentation folder becomes "/opt/tools//Documentation". EditorEXE is not stored here, and its
// absence alone neither changes the result nor brings up a message.
TEST_F(ConfigRegistry, InstallPathsDropOneTrailingSeparator)
{
    const struct {
        const char* stored;
        const char* folder;
    } cases[] = {
        {"/opt/tools/", "/opt/tools"},
        {"/opt/tools//", "/opt/tools/"},
        {"/opt/tools", "/opt/tools"},
        {"C:\\Tools\\", "C:\\Tools"},
    };
    for (const auto& c : cases) {
        putString(HKEY_CURRENT_USER, Product, "InstallDirV35", c.stored);
        EXPECT_EQ(readInstallPaths(), 0) << c.stored;
        EXPECT_STREQ(getProgramConfig()->InstallFolder.getString(), c.folder);
        EXPECT_EQ(std::string(getProgramConfig()->DocumentationFolder.getString()),
                  std::string(c.folder) + "/Documentation");
    }
    EXPECT_EQ(ui_.callCount(), 0u);
}

// Paths stored only for the default user are used and then copied to the current user, as happens
// with the options.
TEST_F(ConfigRegistry, InstallPathsComeFromTheDefaultUserToo)
{
    putString(HKEY_USERS, DefaultUser + Product, "InstallDirV35", "/usr/lib/qor");
    putString(HKEY_USERS, DefaultUser + Product, "EditorEXE", "/usr/lib/qor/qor");
    EXPECT_EQ(readInstallPaths(), 0);
    EXPECT_STREQ(getProgramConfig()->InstallFolder.getString(), "/usr/lib/qor");
    EXPECT_EQ(cu(Product, "InstallDirV35"), "/usr/lib/qor");
    EXPECT_EQ(cu(Product, "EditorEXE"), "/usr/lib/qor/qor");
}

// With no folder stored and none set, the call returns -1 and shows one message, yet it still
// leaves usable folders behind. A caller may report the result and carry on.
TEST_F(ConfigRegistry, EmptyInstallFolderIsReportedAndLoadingGoesOn)
{
    // SetUp filled in a folder, which has to be emptied again for this case to arise.
    getProgramConfig()->InstallFolder = "";
    EXPECT_EQ(readInstallPaths(), -1);
    // The engine's files are then looked for beside the engine: here it is part of the test
    // program.
    const std::string own = installDir();
    EXPECT_EQ(getProgramConfig()->InstallFolder.getString(), own);
    EXPECT_EQ(getProgramConfig()->DocumentationFolder.getString(), own + "/Documentation");
    // A newly built object shows that defaults made after the call already use the folder that was
    // fallen back to.
    EXPECT_EQ(GeneralConfigClass().DefaultConfigFile.getString(), own + "/varuvidiroz35.cfg");
    // Nothing empty was written for the current user.
    EXPECT_EQ(cu(Product, "InstallDirV35"), "<missing>");
    EXPECT_EQ(cu(Product, "EditorEXE"), "<missing>");
    ASSERT_EQ(ui_.callCount(), 1u);
    auto call = ui_.calls()[0];
    EXPECT_EQ(call.kind, "messageBox");
    EXPECT_EQ(call.owner, 0u);
    EXPECT_EQ(call.caption, "ZEVE Rezevazev: Registry Error");
    EXPECT_EQ(call.text,
              "An important registry entry cannot be found. Qor ZEVE Rezevazev Lite may not run "
              "properly. You should reinstall Qor ZEVE Rezevazev Lite to try to correct the "
              "problem.");
    // The icon is a number held in several bits, not a flag of its own: MB_ICONWARNING (0x30)
    // contains the bit of MB_ICONERROR (0x10). Masking first and comparing the whole value tells
    // them apart.
    EXPECT_EQ(call.flags & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_TRUE(call.flags & MB_SETFOREGROUND);
}

// A store that cannot be used is reported by the store, with what to do; the entry it lacks is
// then no reason to reinstall, and no second box says so.
TEST_F(ConfigRegistry, AStoreThatCannotBeUsedIsNoReasonToReinstall)
{
    // The registry is moved to another file first, so that the test's own file is not open while
    // it is overwritten.
    registryReopen(path_ + ".unused");
    {
        // The stream lives in a block of its own, so it is flushed and closed before the registry
        // opens the file again. The 8192 equal characters form no valid store.
        std::ofstream damaged(path_, std::ios::binary | std::ios::trunc);
        damaged << std::string(8192, 'x');
    }
    registryReopen(path_);
    getProgramConfig()->InstallFolder = "";
    EXPECT_EQ(readInstallPaths(), -1);
    ASSERT_EQ(ui_.callCount(), 1u);
    EXPECT_EQ(ui_.calls()[0].caption, "ZEVE Rezevazev: Settings Store");
    for (const auto& call : ui_.calls())
        EXPECT_EQ(call.text.find("reinstall"), std::string::npos) << call.text;
}

// Follows a target through three outcomes: opened, refused by the desktop, and not passed on at
// all. The result is 1 only for the first, and both failures end in the same message box.
TEST_F(ConfigRegistry, OpenDocument)
{
    EXPECT_EQ(openDocument(5, "https://example.org/page.htm"), 1);
    ASSERT_EQ(ui_.callCount(), 1u);
    EXPECT_EQ(ui_.calls()[0].kind, "openDocument");
    // For a call of this kind the scripted service keeps the target in its caption field.
    EXPECT_EQ(ui_.calls()[0].caption, "https://example.org/page.htm");

    ui_.clear();
    ui_.setLaunchResult(false);
    EXPECT_EQ(openDocument(5, "https://example.org/x"), 0);
    auto calls = ui_.calls();
    // The attempt to open is recorded first and the message box second. The window passed in, 5,
    // must become the owner of the box.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].kind, "messageBox");
    EXPECT_EQ(calls[1].owner, 5u);
    EXPECT_EQ(calls[1].caption, "ZEVE Rezevazev: Could Not Open Document");
    EXPECT_EQ(calls[1].text,
              "The operating system was unable to open the document \"https://example.org/x\". "
              "If this document is a URL or HTML document, you may need an installed web "
              "browser and/or an active Internet connection to view it.");
    EXPECT_EQ(calls[1].flags & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));

    // A target the desktop may not open never reaches it and is reported the same way.
    ui_.clear();
    // Launching is set to succeed again, so the failure below can only come from the target itself
    // and not from the scripted result of the case before.
    ui_.setLaunchResult(true);
    EXPECT_EQ(openDocument(0, "javascript:alert(1)"), 0);
    calls = ui_.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().caption, "ZEVE Rezevazev: Could Not Open Document");
}

}  // namespace
