// Tests of a configuration's options: defaults, flag words, texts and copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "platform/folders.h"

namespace {

// A fresh configuration is checked field by field, so a changed constructor default shows up here
// at once. The paths are compared with values worked out at run time, because they depend on the
// machine the test runs on.
TEST(ConfigOptions, NewConfigurationHasTheDocumentedDefaults)
{
    ConfigClass config(CompareAttributeIdOrder);
    EXPECT_EQ(config.objectType, ObjectTypeConfiguration);
    EXPECT_EQ(config.ownHandle, -1);
    EXPECT_EQ(config.lockCount, 0);
    EXPECT_EQ(config.freePending, 0);
    EXPECT_STREQ(config.registryKeyPath.getString(),
                 "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Validator DLL");
    EXPECT_EQ(config.optionsDialog, nullptr);
    EXPECT_EQ(config.GetCfgStore(), nullptr);
    // Eight of the nine load states are compared against a table rather than one value: slots 6
    // and 7 start at 0 and 1, while the others start at -1. The index is streamed into the failure
    // message, since the loop line alone would not tell which slot differs.
    const int loadState[9] = {-1, -1, -1, -1, -1, -1, 0, 1, -1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(config.loadState[i], loadState[i]) << i;
    EXPECT_EQ(config.progressLeft, 10);
    EXPECT_EQ(config.progressTop, 10);

    EXPECT_EQ(config.Log.Flags40, 0x1fff4u);
    const ValidatorConfigClass& v = config.Validator;
    EXPECT_EQ(v.EntityFlags40, 0x3ffe0007u);
    EXPECT_EQ(v.OutputFlags40, 0x3fe0076bu);
    EXPECT_EQ(v.HintFlags, 0x7fffffffu);
    EXPECT_EQ(v.ValidatorFlags40, 0x3701eb17u);
    EXPECT_EQ(v.LineLength, 60);
    EXPECT_EQ(v.MaximumErrors, 20);
    EXPECT_EQ(v.MaximumWarnings, 20);
    // Each of these words starts with its low 31 bits set. The numbered options use bits 0 to 29
    // of a word, so every numbered option is on in a new configuration.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v.NumberedFlags[i], 0x7fffffffu);
        EXPECT_EQ(v.FurtherFlags[i], 0x7fffffffu);
    }
    EXPECT_EQ(v.Integer4007, 50);
    EXPECT_EQ(v.ValidatorFlags250, 0x3fff8000u);
    EXPECT_EQ(v.ValidatorFlags1022, 0x3fff8001u);
    EXPECT_STREQ(v.Text1.getString(), "");
    EXPECT_STREQ(v.Text2.getString(), "");

    EXPECT_STREQ(config.Tools.DatePicture.getString(), "ddd',' MMM dd yyyy");
    EXPECT_STREQ(config.Tools.TimePicture.getString(), "hh':'mm':'ss tt");
    EXPECT_EQ(config.Tools.LineEndKind, 1);
    EXPECT_EQ(config.Tools.Flags40, 0x7fffu);

    EXPECT_EQ(config.General.Flags40, 0x3ffc0005u);
    EXPECT_STREQ(config.General.OutputViewer.getString(), "xdg-open");
    EXPECT_STREQ(config.General.AlternateConfigFile.getString(), "");
    // The install folder is read from the program-wide configuration instead of being spelled out,
    // because the default file name is built from whatever that folder is when the configuration
    // is constructed.
    std::string install = getProgramConfig()->InstallFolder.getString();
    EXPECT_EQ(config.General.DefaultConfigFile.getString(), install + "/varuvidiroz35.cfg");
    // Files the engine writes default to the per-user data folder.
    std::string data = qor::platform::userDataDir();
    EXPECT_EQ(config.General.OutputFile.getString(), data + "/output.txt");
    EXPECT_EQ(config.Log.LogFileName.getString(), data + "/log.txt");

    EXPECT_EQ(config.Network.Flags, 0x7ffeu);
    EXPECT_STREQ(config.Network.ProxyHost.getString(), "");
    EXPECT_STREQ(config.Network.ProxyPort.getString(), "80");
    EXPECT_STREQ(config.Network.ProxyUser.getString(), "");
    EXPECT_STREQ(config.Network.ProxyPassword.getString(), "");
    EXPECT_STREQ(config.Network.UserAgent.getString(), getUserAgentText(1));
    EXPECT_EQ(config.Network.FirstNumber, 30);
    EXPECT_EQ(config.Network.SecondNumber, 15);
}

// An argument of 0 must leave the word alone, and 1 clears the mask 0xe000, which is the bits
// 0x2000, 0x4000 and 0x8000. In 0x3701eb17 the digit e becomes 0, giving 0x37010b17, and the other
// digits stay as they were.
TEST(ConfigOptions, ClearProgramFlagsTurnsOffOnlyTheThreeProgramBits)
{
    ConfigClass config(CompareAttributeIdOrder);
    config.ClearProgramFlags(0);
    EXPECT_EQ(config.Validator.ValidatorFlags40, 0x3701eb17u);
    config.ClearProgramFlags(1);
    EXPECT_EQ(config.Validator.ValidatorFlags40, 0x37010b17u);
}

// Kinds 1, 2 and 3 have texts of their own. Any other tested kind, below or above that range,
// falls back to the carriage return and line feed pair of kind 1, so a bad stored number still
// gives a usable line end.
TEST(ConfigOptions, LineEndTextByKind)
{
    ToolsConfigClass tools;
    const struct {
        int kind;
        const char* text;
    } cases[] = {{1, "\r\n"}, {2, "\r"}, {3, "\n"}, {0, "\r\n"}, {4, "\r\n"}, {-1, "\r\n"}};
    for (const auto& c : cases) {
        tools.LineEndKind = c.kind;
        EXPECT_STREQ(tools.GetLineEndText(), c.text) << c.kind;
    }
}

// Flag 1 gives the text with the version and flag 3 the text without it, while 0 and 2 give a null
// pointer. A caller must therefore check the result before making a string of it.
TEST(ConfigOptions, UserAgentText)
{
    EXPECT_EQ(getUserAgentText(0), nullptr);
    EXPECT_EQ(getUserAgentText(2), nullptr);
    // The text is copied into a string of its own, so the comparison at the end holds the first
    // answer even if later calls reuse the same storage.
    std::string withVersion = getUserAgentText(1);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with this prefix. The rest of the text up to the closing bracket is left
    // open.
    EXPECT_EQ(withVersion.rfind("Qor ZEVE Rezevazev Lite 3.50 (", 0), 0u) << withVersion;
    EXPECT_EQ(withVersion.back(), ')');
    std::string without = getUserAgentText(3);
    EXPECT_EQ(without.rfind("Qor ZEVE Rezevazev Lite (", 0), 0u) << without;
    EXPECT_EQ(without.find("3.50"), std::string::npos);
    // Asking again with flag 1 gives the version again, whatever was asked before.
    EXPECT_EQ(std::string(getUserAgentText(1)), withVersion);
}

// The third argument chooses between setting and clearing, and bits outside the mask keep their
// state. From 0x10, setting 0x3 gives 0x13; clearing 0x11 then removes bits 0x10 and 0x1 and
// leaves 0x2.
TEST(ConfigOptions, SetFlagBitsSetsAndClearsTheMask)
{
    uint32_t word = 0x10;
    setFlagBits(&word, 0x3, 1);
    EXPECT_EQ(word, 0x13u);
    setFlagBits(&word, 0x11, 0);
    EXPECT_EQ(word, 0x2u);
    setFlagBits(nullptr, 1, 1);  // no word: nothing happens
}

// Number 1 is the text of FirstNumber as it stands at the time of the call, so changing the field
// changes the next answer, sign included. Number 0 has no text and gives null.
TEST(ConfigOptions, NetworkNumberText)
{
    NetworkConfigClass net;
    EXPECT_EQ(net.GetNumberText(0), nullptr);
    EXPECT_STREQ(net.GetNumberText(1), "30");
    net.FirstNumber = -7;
    EXPECT_STREQ(net.GetNumberText(1), "-7");
}

// The pointers returned must be the addresses of the fields themselves, because a caller changes
// an option by writing through them. Numbers without a field give null, both just outside a range
// (999, 1007) and between ranges.
TEST(ConfigOptions, FlagWordsAndNumberedOptionsMapToTheirFields)
{
    ConfigClass config(CompareAttributeIdOrder);
    EXPECT_EQ(config.GetFlagWord(1000), &config.Validator.ValidatorFlags40);
    EXPECT_EQ(config.GetFlagWord(1001), &config.Validator.OutputFlags40);
    EXPECT_EQ(config.GetFlagWord(1002), &config.Validator.EntityFlags40);
    EXPECT_EQ(config.GetFlagWord(1003), &config.General.Flags40);
    EXPECT_EQ(config.GetFlagWord(1004), &config.Network.Flags);
    EXPECT_EQ(config.GetFlagWord(1005), &config.Tools.Flags40);
    EXPECT_EQ(config.GetFlagWord(1006), &config.Log.Flags40);
    EXPECT_EQ(config.GetFlagWord(1021), &config.Validator.ValidatorFlags250);
    EXPECT_EQ(config.GetFlagWord(1022), &config.Validator.ValidatorFlags1022);
    EXPECT_EQ(config.GetFlagWord(1007), nullptr);
    EXPECT_EQ(config.GetFlagWord(999), nullptr);

    // Options are packed 30 to a word. For 1 to 180 the word is (number - 1) / 30 and the bit the
    // remainder: 31 gives word 1, bit 0, and 180 gives word 5, bit 29. From 600 the offset is
    // number - 600, so 659 is offset 59, which is word 1, bit 29. The cases sit on the edges of
    // the ranges, where an error of one would show.
    const struct {
        int number;
        uint32_t* word;
        int bit;
    } cases[] = {
        {1, &config.Validator.NumberedFlags[0], 0},
        {30, &config.Validator.NumberedFlags[0], 29},
        {31, &config.Validator.NumberedFlags[1], 0},
        {180, &config.Validator.NumberedFlags[5], 29},
        {500, &config.Validator.HintFlags, 0},
        {529, &config.Validator.HintFlags, 29},
        {600, &config.Validator.FurtherFlags[0], 0},
        {659, &config.Validator.FurtherFlags[1], 29},
        {779, &config.Validator.FurtherFlags[5], 29},
        {0, nullptr, -1},
        {181, nullptr, -1},
        {530, nullptr, -1},
        {780, nullptr, -1},
    };
    for (const auto& c : cases) {
        // The start value 99 is neither a valid bit nor -1, so the check also proves that the bit
        // is written when the number is unknown.
        int bit = 99;
        EXPECT_EQ(config.GetNumberedOptionWord(c.number, &bit), c.word) << c.number;
        EXPECT_EQ(bit, c.bit) << c.number;
    }

    // Three answers are possible: 1 for a set bit, 0 for a clear one and -1 for a number with no
    // flag word. Treating the result as a plain truth value would take an unknown word for a set
    // flag.
    EXPECT_EQ(config.TestFlag(1000, ValidatorBits::CheckNesting), 1);
    EXPECT_EQ(config.TestFlag(1000, ValidatorBits::AllowMultiLineQuotes), 0);
    EXPECT_EQ(config.TestFlag(1234, 1), -1);
}

// Every source field is given a value that differs from its default, so a field the copy forgets
// keeps its default and fails the comparison. The fields that must stay behind are changed in the
// source too, since otherwise their checks would pass either way.
TEST(ConfigOptions, CopyOptionsCopiesEverythingButToolsPlaceAndDatabase)
{
    ConfigClass source(CompareAttributeIdOrder);
    source.General.Flags40 = 0x11;
    source.General.DefaultConfigFile = "/a.cfg";
    source.General.OutputViewer = "viewer";
    source.General.OutputFile = "/out.txt";
    source.General.AlternateConfigFile = "/alt.cfg";
    source.Log.Flags40 = 0x8;
    source.Log.LogFileName = "/l.txt";
    source.Network.Flags = 1;
    source.Network.ProxyHost = "proxy";
    source.Network.ProxyPort = "8080";
    source.Network.ProxyUser = "u";
    source.Network.ProxyPassword = "p";
    source.Network.UserAgent = "agent";
    source.Network.FirstNumber = 5;
    source.Network.SecondNumber = 6;
    source.Validator.ValidatorFlags40 = 0xffffffffu;
    source.Validator.LineLength = 80;
    source.Validator.NumberedFlags[3] = 7;
    source.Validator.FurtherFlags[5] = 9;
    source.Validator.Integer4007 = 3;
    source.Validator.Text1 = "t1";
    source.Validator.Text2 = "t2";
    source.Tools.LineEndKind = 3;
    source.Tools.DatePicture = "yyyy";
    source.progressLeft = 99;
    source.errors.setError(5, "boom");
    // Being made current gives the source a database. The test needs it further down, where
    // entries are added to it and compared with what the copy gets.
    source.MakeCurrent();

    ConfigClass copy(CompareAttributeIdOrder);
    // The copy starts with a database of its own, so that it can be seen to survive a call with
    // flag 0 and to be dropped by a call with flag 1.
    copy.CreateCfgStore(1);
    ASSERT_NE(copy.GetCfgStore(), nullptr);
    EXPECT_EQ(copy.CopyOptions(&source, 0), 0);
    EXPECT_EQ(copy.Validator.LineLength, 60);  // no flag: nothing copied
    ASSERT_NE(copy.GetCfgStore(), nullptr);

    EXPECT_EQ(copy.CopyOptions(&source, 1), 0);
    EXPECT_EQ(copy.General.Flags40, 0x11u);
    EXPECT_STREQ(copy.General.DefaultConfigFile.getString(), "/a.cfg");
    EXPECT_STREQ(copy.General.OutputViewer.getString(), "viewer");
    EXPECT_STREQ(copy.General.OutputFile.getString(), "/out.txt");
    EXPECT_STREQ(copy.General.AlternateConfigFile.getString(), "/alt.cfg");
    EXPECT_EQ(copy.Log.Flags40, 0x8u);
    EXPECT_STREQ(copy.Log.LogFileName.getString(), "/l.txt");
    EXPECT_EQ(copy.Network.Flags, 1u);
    EXPECT_STREQ(copy.Network.ProxyHost.getString(), "proxy");
    EXPECT_STREQ(copy.Network.ProxyPort.getString(), "8080");
    EXPECT_STREQ(copy.Network.ProxyUser.getString(), "u");
    EXPECT_STREQ(copy.Network.ProxyPassword.getString(), "p");
    EXPECT_STREQ(copy.Network.UserAgent.getString(), "agent");
    EXPECT_EQ(copy.Network.FirstNumber, 5);
    EXPECT_EQ(copy.Network.SecondNumber, 6);
    EXPECT_EQ(copy.Validator.ValidatorFlags40, 0xffffffffu);
    EXPECT_EQ(copy.Validator.LineLength, 80);
    EXPECT_EQ(copy.Validator.NumberedFlags[3], 7u);
    EXPECT_EQ(copy.Validator.FurtherFlags[5], 9u);
    EXPECT_EQ(copy.Validator.Integer4007, 3);
    EXPECT_STREQ(copy.Validator.Text1.getString(), "t1");
    EXPECT_STREQ(copy.Validator.Text2.getString(), "t2");
    // Not copied.
    EXPECT_EQ(copy.Tools.LineEndKind, 1);
    EXPECT_STREQ(copy.Tools.DatePicture.getString(), "ddd',' MMM dd yyyy");
    EXPECT_EQ(copy.progressLeft, 10);
    EXPECT_EQ(copy.errors.getNumber(), 0);
    EXPECT_EQ(copy.GetCfgStore(), nullptr);

    // The copy made current gets a fresh, empty database of its own.
    source.GetCfgStore()->AddBuiltInEntries();
    copy.MakeCurrent(42);
    ASSERT_NE(copy.GetCfgStore(), nullptr);
    EXPECT_NE(copy.GetCfgStore(), source.GetCfgStore());
    // The built-in entries were added to the source just before, so a count of 0 shows that the
    // copy neither shares that database nor took over its contents.
    EXPECT_EQ(copy.GetCfgStore()->GetCount(CfgTableTagNames), 0);
    EXPECT_EQ(GetCurrentConfig(), &copy);
    EXPECT_EQ(GetCurrentCfgStore(), copy.GetCfgStore());
    EXPECT_EQ(GetCurrentWindow(), 42);
}

// Three global pointers follow the current configuration, and they must be reset when it is
// destroyed or loses its database. Otherwise later code would use freed memory.
TEST(ConfigOptions, CurrentPointersDoNotOutliveTheirConfiguration)
{
    {
        // The inner block ends the life of the configuration while the test goes on, so its
        // destructor has run before the pointers are looked at.
        ConfigClass config(CompareAttributeIdOrder);
        config.MakeCurrent();
        // Without this check the later expectation of null could pass simply because no database
        // had ever been made current.
        ASSERT_NE(GetCurrentCfgStore(), nullptr);
        EXPECT_EQ(GetCurrentConfig(), &config);
    }
    EXPECT_EQ(GetCurrentConfig(), nullptr);
    EXPECT_EQ(GetCurrentCfgStore(), nullptr);

    // Copying options over the current configuration drops its database from "current" too.
    ConfigClass source(CompareAttributeIdOrder);
    ConfigClass target(CompareAttributeIdOrder);
    target.MakeCurrent();
    target.CopyOptions(&source, 1);
    EXPECT_EQ(GetCurrentCfgStore(), nullptr);
}

// Repeated calls must return the same object, since code all over the engine shares its folders
// and semaphores through it. A test that changes it has to put the old values back.
TEST(ConfigOptions, ProgramConfigIsOneInstanceWithItsSemaphores)
{
    ProgramConfigClass* program = getProgramConfig();
    ASSERT_EQ(program, getProgramConfig());
    EXPECT_EQ(program->GlobalFlags, 0u);
    EXPECT_EQ(program->LanguageIndex, 0);
    EXPECT_EQ(program->OptionsDialogParent, 0);
    std::string temp = program->TempFolder.getString();
    // Stops the test when the folder is empty, because taking the last character of an empty
    // string is undefined. The folder carries no trailing slash, so a file name is joined to it
    // with one.
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(temp.back(), '/');
    EXPECT_STREQ(ProgramConfigClass::SemaphoreNames[0], "QorGetNewHandleSemaphore");
    EXPECT_STREQ(ProgramConfigClass::SemaphoreNames[1], "QorRunJobSemaphore");
    EXPECT_STREQ(ProgramConfigClass::SemaphoreNames[2], "QorRunJobCheckLinksSemaphore");
    EXPECT_STREQ(ProgramConfigClass::SemaphoreNames[3], "QorRunJobCheckLinks2Semaphore");
    // Valid indexes are 0 to 3, in step with SemaphoreNames; both neighbours of that range give
    // null instead of reading past the array.
    for (int i = 0; i < 4; ++i) EXPECT_NE(program->GetSemaphore(i), nullptr);
    EXPECT_EQ(program->GetSemaphore(4), nullptr);
    EXPECT_EQ(program->GetSemaphore(-1), nullptr);
}

}  // namespace
