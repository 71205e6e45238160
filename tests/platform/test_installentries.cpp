// Tests of the install entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/installentries.h"
#include "platform/registry.h"
#include "platform/uiservice.h"
#include "tests/test_files.h"

using namespace qor::platform;

namespace {

const std::string Product = std::string("\\") + ProductKeyPath;
// The same product path one level further down, below .DEFAULT: this one is used with HKEY_USERS,
// while Product is used with HKEY_CURRENT_USER.
const std::string DefaultUserProduct = std::string("\\.DEFAULT") + Product;

// A value as text ("<missing>" when absent, "<int>" for a number).
std::string valueOf(HKEY root, const std::string& key, const std::string& name)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(root);
    // A key that cannot be opened counts as missing too. The type is asked before the text is
    // read, so a number never reaches ReadString.
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name)) return "<missing>";
    if (reg.GetDataType(name) == rdInteger) return "<int>";
    return reg.ReadString(name);
}

class InstallEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = newTempFolder("install");
        ASSERT_FALSE(folder.empty());
        previousUi = setUiService(&ui);
        registryReopen(folder + "/registry.db");
    }
    void TearDown() override
    {
        // The registry is reopened without the path in folder before the folder is deleted, and
        // the earlier service is put back while ui, a member of the fixture, still exists.
        registryReopen();
        setUiService(previousUi);
        ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
    void put(HKEY root, const std::string& key, const char* name, const char* text)
    {
        TRegistry reg;
        reg.SetRootKey(root);
        ASSERT_TRUE(reg.OpenKey(key, true));
        if (text)
            reg.WriteString(name, text);
        else
            reg.WriteInteger(name, 5);
    }

    std::string folder;
    ScriptedUiService ui;
    UiService* previousUi = nullptr;
};

TEST_F(InstallEntriesTest, MissingEntriesAreWrittenAndPresentOnesKept)
{
    // What the current user and the default user hold before (null: a number instead of a
    // text; "-": nothing), and what the current user holds after.
    struct Case {
        // The one input that may be null; the other two go straight into std::string, which must
        // not be given a null pointer.
        const char* userFolder;
        const char* userEditor;
        const char* defaultFolder;
        // Read from the current user's key alone. With "/srv/qor" at the default user, a user's
        // folder that is absent stays "<missing>", but one that is there and empty becomes
        // "/opt/qor".
        const char* expectedFolder;
        const char* expectedEditor;
    } cases[] = {
        {"-", "-", "-", "/opt/qor", "qor"},         {"/usr/lib/qor", "editor", "-", "/usr/lib/qor", "editor"},
        {"", "editor", "-", "/opt/qor", "editor"},  {nullptr, "-", "-", "/opt/qor", "qor"},
        {"-", "-", "/srv/qor", "<missing>", "qor"},  // the engine takes it from the default user
        {"", "-", "/srv/qor", "/opt/qor", "qor"},
    };
    for (const Case& c : cases) {
        registryReopen(folder + "/registry.db");
        TRegistry wipe;
        // The rounds share one registry file, so both keys are deleted first, or a value of one
        // case would carry into the next.
        wipe.DeleteKey(Product);
        wipe.SetRootKey(HKEY_USERS);
        wipe.DeleteKey(DefaultUserProduct);
        const std::string label = std::string(c.userFolder ? c.userFolder : "(number)") + "|" + c.userEditor +
                                  "|" + c.defaultFolder;
        if (!c.userFolder || std::string(c.userFolder) != "-")
            put(HKEY_CURRENT_USER, Product, "InstallDirV35", c.userFolder);
        if (std::string(c.userEditor) != "-") put(HKEY_CURRENT_USER, Product, "EditorEXE", c.userEditor);
        if (std::string(c.defaultFolder) != "-")
            put(HKEY_USERS, DefaultUserProduct, "InstallDirV35", c.defaultFolder);

        registryReopen(folder + "/registry.db", true);
        EXPECT_TRUE(writeMissingInstallEntries("/opt/qor")) << label;
        // Opened once more before the checks, so the values are read back through a new opening of
        // the file.
        registryReopen(folder + "/registry.db");
        EXPECT_EQ(valueOf(HKEY_CURRENT_USER, Product, "InstallDirV35"), c.expectedFolder) << label;
        EXPECT_EQ(valueOf(HKEY_CURRENT_USER, Product, "EditorEXE"), c.expectedEditor) << label;
    }
    // One ui serves all the rounds, so a single call in any case fails here.
    EXPECT_EQ(ui.callCount(), 0u);
}

}  // namespace
