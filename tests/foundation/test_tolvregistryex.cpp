// Tests of the engine's registry access object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/tolvregistryex.h"
#include "platform/registry.h"
#include "platform/uiservice.h"
#include "tests/test_files.h"

using namespace qor::platform;

namespace {

// A registry file of the test's own.
class TolvRegistryExTest : public ::testing::Test {
protected:
    // Each test gets a registry file in a folder of its own, so values written by one test cannot
    // reach another. The folder is checked before its name goes into the file's path.
    void SetUp() override
    {
        folder = newTempFolder("tolvreg");
        ASSERT_FALSE(folder.empty());
        previousUi = setUiService(&ui);
        registryReopen(folder + "/registry.db");
    }
    // The order matters: the registry is reopened without the test's path before the folder
    // holding that file is deleted.
    void TearDown() override
    {
        registryReopen();
        setUiService(previousUi);
        // Holds for each test of the fixture: a failing registry call must show in its return
        // value and never reach the user through the UI service.
        EXPECT_EQ(ui.callCount(), 0u);
        ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }

    // Puts a value into the default user's hive.
    void putDefault(const char* key, const char* name, const char* text, int number, bool isText)
    {
        // Only one of text and number is used, chosen by isText, so callers pass nullptr or 0 for
        // the other. A failed ASSERT here leaves just this helper; the calling test runs on.
        TRegistry reg;
        reg.SetRootKey(HKEY_USERS);
        ASSERT_TRUE(reg.OpenKey(std::string("\\.DEFAULT\\") + key, true));
        if (isText)
            reg.WriteString(name, text);
        else
            reg.WriteInteger(name, number);
    }

    std::string folder;
    ScriptedUiService ui;
    // Kept so that TearDown can put back the service that was set before the test.
    UiService* previousUi = nullptr;
};

TEST_F(TolvRegistryExTest, MirrorOpensTheDefaultUsersCopy)
{
    putDefault("Software\\X", "n", nullptr, 1, false);
    // Both spellings must give the same mirror path: the leading backslash may not end up doubled
    // behind .DEFAULT.
    for (const char* path : {"Software\\X", "\\Software\\X"}) {
        TolvRegistryEx reg(1);
        ASSERT_NE(reg.getMirror(), nullptr);
        EXPECT_EQ(reg.getMirror()->RootKey(), HKEY_USERS);
        EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
        EXPECT_TRUE(reg.OpenKeyEx(path, true));
        // The 1 given to the constructor plus bit 2, set once the mirror's key is open: 1 + 2 = 3.
        EXPECT_EQ(reg.getOptions(), 3);
        EXPECT_EQ(reg.getMirror()->CurrentPath(), ".DEFAULT\\Software\\X") << path;
        // The leading backslash makes the path start at the root; without it the lookup would
        // begin below the key just opened.
        EXPECT_TRUE(reg.KeyExists("\\Software\\X")) << "created for the current user";
    }
    // No mirror: nothing is opened there and option bit 2 stays clear.
    TolvRegistryEx plain(0);
    EXPECT_EQ(plain.getMirror(), nullptr);
    EXPECT_TRUE(plain.OpenKeyEx("Software\\X", true));
    EXPECT_EQ(plain.getOptions(), 0);
    // Under another root the mirror is left alone.
    TolvRegistryEx machine(1);
    // The root changes after construction, so the mirror object exists but OpenKeyEx must not open
    // a key in it, and the options stay at 1.
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(machine.OpenKeyEx("Software\\X", true));
    EXPECT_EQ(machine.getOptions(), 1);
    EXPECT_FALSE(machine.getMirror()->HasCurrentKey());
}

TEST_F(TolvRegistryExTest, OpenResults)
{
    TolvRegistryEx reg(1);
    EXPECT_TRUE(reg.OpenKeyEx("Software\\Missing", false)) << "the plain answer is not used";
    // The true answer above does not mean that the key exists: with false as second argument it is
    // not created either.
    EXPECT_FALSE(reg.KeyExists("\\Software\\Missing"));
    EXPECT_TRUE(reg.OpenKeyReadOnlyEx("Software\\Nothing"));
    EXPECT_TRUE(reg.OpenKeyReadOnlyEx(nullptr));
}

TEST_F(TolvRegistryExTest, ReadIntegerExTakesStoredMirrorOrDefault)
{
    putDefault("Software\\App", "FromDefault", nullptr, 77, false);
    putDefault("Software\\App", "TextDefault", "-12", 0, true);
    TolvRegistryEx reg(1);
    ASSERT_TRUE(reg.OpenKeyEx("Software\\App", true));
    ASSERT_TRUE(reg.WriteIntegerEx("Own", 5));
    ASSERT_TRUE(reg.WriteStringEx("Text", "12"));
    ASSERT_TRUE(reg.WriteStringEx("Junk", "12abc"));
    ASSERT_TRUE(reg.WriteStringEx("Hex", "$FF"));
    // The content would convert to 12, so the unchanged 6 shows that the value's type decides, not
    // its text.
    reg.WriteExpandString("Expand", "12");
    const int four = 4;
    reg.WriteBinaryData("Binary", &four, 4);

    struct Case {
        const char* name;
        // Passed in as the caller's default; it differs from the expected result wherever a stored
        // value should replace it.
        int start;
        int expected;
        bool writtenAsDword;  // after the read, the current user's value is a REG_DWORD
    } cases[] = {
        {"Own", 0, 5, true},
        {"Text", 0, 12, false},  // a text value is converted, not rewritten
        {"Junk", 9, 9, false},   // not a number: unchanged
        {"Hex", 0, 255, false},
        {"Expand", 6, 6, false},  // neither a plain text nor a number: unchanged
        {"Binary", 6, 6, false},
        {"FromDefault", 1, 77, true},  // found in the default user's hive, then written
        {"TextDefault", 1, -12, true},
        {"Missing", 42, 42, true},  // the caller's default is written
    };
    for (const Case& c : cases) {
        int value = c.start;
        EXPECT_TRUE(reg.ReadIntegerEx(c.name, value)) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
        EXPECT_EQ(reg.GetDataType(c.name) == rdInteger, c.writtenAsDword) << c.name;
    }
    // Read back without the Ex call, to prove that the value was stored: 77 from the mirror, not
    // the start value 1, and 42 from the caller.
    EXPECT_EQ(reg.ReadInteger("FromDefault"), 77);
    EXPECT_EQ(reg.ReadInteger("Missing"), 42);
}

TEST_F(TolvRegistryExTest, WithoutMirrorTheDefaultUserIsNotRead)
{
    putDefault("Software\\App", "n", nullptr, 77, false);
    putDefault("Software\\App", "s", "from default", 0, true);
    TolvRegistryEx reg(0);
    ASSERT_TRUE(reg.OpenKeyEx("Software\\App", true));
    int value = 3;
    EXPECT_TRUE(reg.ReadIntegerEx("n", value));
    // The default user's 77 exists but is out of reach without a mirror, so the caller's 3 stays.
    EXPECT_EQ(value, 3);
    StrStore text("mine");
    EXPECT_TRUE(reg.ReadStringEx("s", text, 1));
    EXPECT_TRUE(text == "mine");
    // Flag 1 stored the caller's own text, not the default user's.
    EXPECT_EQ(reg.ReadString("s"), "mine");
}

TEST_F(TolvRegistryExTest, ReadStringExFlags)
{
    putDefault("Software\\App", "Shared", "from default", 0, true);
    TolvRegistryEx reg(1);
    ASSERT_TRUE(reg.OpenKeyEx("Software\\App", true));
    ASSERT_TRUE(reg.WriteStringEx("Own", StrStore("stored")));
    ASSERT_TRUE(reg.WriteStringEx("Empty", ""));
    ASSERT_TRUE(reg.WriteIntegerEx("Number", 4));

    StrStore s("default");
    EXPECT_TRUE(reg.ReadStringEx("Own", s, 0));
    EXPECT_TRUE(s == "stored");
    s = "default";
    EXPECT_TRUE(reg.ReadStringEx("Empty", s, 0));
    // A stored empty text counts as found and replaces the caller's default.
    EXPECT_TRUE(s == "");
    s = "default";
    EXPECT_TRUE(reg.ReadStringEx("Number", s, 1)) << "a failed read is no failure";
    EXPECT_TRUE(s == "default");

    s = "default";
    EXPECT_TRUE(reg.ReadStringEx("Shared", s, 0));
    EXPECT_TRUE(s == "from default");
    EXPECT_FALSE(reg.ValueExists("Shared")) << "flag 1 not given: nothing written";
    EXPECT_TRUE(reg.ReadStringEx("Shared", s, 1));
    EXPECT_EQ(reg.ReadString("Shared"), "from default");

    StrStore empty("");
    // A, B and C are stored nowhere beforehand, so a value found under one of them can only come
    // from the read's write-back. Flag 1 asks for that write; adding 2 holds it back for an empty
    // text, while "x" is still written.
    EXPECT_TRUE(reg.ReadStringEx("A", empty, 3));
    EXPECT_FALSE(reg.ValueExists("A")) << "flags 3 skip an empty text";
    EXPECT_TRUE(reg.ReadStringEx("B", empty, 1));
    EXPECT_TRUE(reg.ValueExists("B"));
    EXPECT_EQ(reg.ReadString("B"), "");
    StrStore full("x");
    EXPECT_TRUE(reg.ReadStringEx("C", full, 3));
    EXPECT_EQ(reg.ReadString("C"), "x");
}

TEST_F(TolvRegistryExTest, FailuresComeBackAsFalse)
{
    TolvRegistryEx reg(1);
    // No key open: writes fail without an exception.
    EXPECT_FALSE(reg.WriteIntegerEx("n", 1));
    EXPECT_FALSE(reg.WriteStringEx("s", "x"));
    StrStore s("keep");
    // Unlike ReadIntegerEx below, this read does answer false when no key is open and flag 1 is
    // given; the caller's text survives.
    EXPECT_FALSE(reg.ReadStringEx("s", s, 1));
    EXPECT_TRUE(s == "keep");
    int value = 8;
    EXPECT_TRUE(reg.ReadIntegerEx("n", value)) << "always true, even when the write-back fails";
    EXPECT_EQ(value, 8);
    // A read-only open refuses writes the same way.
    ASSERT_TRUE(reg.OpenKeyEx("Software\\RO", true));
    // Absolute path, because Software\RO is already the current key and a relative one would be
    // looked up beneath it.
    ASSERT_TRUE(reg.OpenKeyReadOnlyEx("\\Software\\RO"));
    EXPECT_FALSE(reg.WriteIntegerEx("n", 1));
}

TEST_F(TolvRegistryExTest, IntegerTexts)
{
    // No mirror, so a result can come only from the stored text or from the caller's value.
    TolvRegistryEx reg(0);
    ASSERT_TRUE(reg.OpenKeyEx("Software\\Numbers", true));
    struct Case {
        const char* text;
        // No text in the table converts to 1000, so that result always means a refused text.
        // Decimal stops at the int range, 2147483648 being one too many, while hexadecimal may
        // fill all 32 bits: $FFFFFFFF gives -1. Leading spaces and a sign before the prefix are
        // accepted; a trailing space or a prefix without digits is not.
        int expected;  // 1000 = unchanged
    } cases[] = {
        {"  42", 42},
        {"+7", 7},
        {"-2147483648", -2147483648LL},
        {"2147483647", 2147483647},
        {"2147483648", 1000},
        {"0x10", 16},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"", 1000},
        {"12 ", 1000},
        {"1e3", 1000},
        {"0x", 1000},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(reg.WriteStringEx("v", c.text));
        // Set afresh for each row, or a refused text would show the previous row's number.
        int value = 1000;
        EXPECT_TRUE(reg.ReadIntegerEx("v", value));
        EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
