// Tests of the settings registry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/installentries.h"
#include "platform/registry.h"
#include "platform/registry_store.h"
#include "platform/uiservice.h"
#include "tests/test_files.h"

using namespace qor::platform;

namespace {

std::string makeTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/regtest-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    EXPECT_NE(mkdtemp(buf.data()), nullptr);
    return buf.data();
}

// Every test gets a store file of its own and a scripted UI that records the failure box.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempFolder();
        file = folder + "/registry.db";
        previousUi = setUiService(&ui);
        registryReopen(file);
    }
    void TearDown() override
    {
        registryReopen();
        setUiService(previousUi);
        std::string cmd = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    std::string folder;
    std::string file;
    ScriptedUiService ui;
    UiService* previousUi = nullptr;
};

TEST_F(RegistryTest, RootsAndDefaultUserExistAndStoreIsTheNamedFile)
{
    TRegistry reg;
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    reg.SetRootKey(HKEY_USERS);
    EXPECT_TRUE(reg.KeyExists(".DEFAULT"));
    EXPECT_TRUE(reg.KeyExists("\\.default"));
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS}) {
        reg.SetRootKey(root);
        EXPECT_TRUE(reg.OpenKey("", false));
        EXPECT_FALSE(reg.DeleteKey("")) << "a root is never deleted";
    }
    EXPECT_EQ(registryPath(), file);
    EXPECT_FALSE(registryOnDefaults());
    EXPECT_EQ(ui.callCount(), 0u);
}

TEST_F(RegistryTest, ReopeningKeepsTheStoreAndBringsBackADeletedDefaultUser)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Kept", true));
        reg.WriteInteger("n", 7);
        reg.SetRootKey(HKEY_USERS);
        ASSERT_TRUE(reg.DeleteKey(".DEFAULT"));
        EXPECT_FALSE(reg.KeyExists(".DEFAULT"));
    }
    registryReopen(file);
    TRegistry reg;
    reg.SetRootKey(HKEY_USERS);
    EXPECT_TRUE(reg.KeyExists(".DEFAULT")) << "every open makes the default user again";
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("Software\\Kept", true)) << "an existing key opened for writing";
    EXPECT_EQ(reg.ReadInteger("n"), 7);
    reg.WriteInteger("n", 8);
    EXPECT_EQ(reg.ReadInteger("n"), 8);
    // The same lookups again and again, interleaved with writes and misses.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(reg.OpenKey("\\Software\\Kept\\Sub" + std::to_string(i % 5), true));
        reg.WriteString("s", std::to_string(i));
        EXPECT_EQ(reg.ReadString("s"), std::to_string(i));
        EXPECT_FALSE(reg.ValueExists("missing"));
        EXPECT_FALSE(reg.KeyExists("\\Software\\Missing"));
    }
    EXPECT_FALSE(registryOnDefaults());
    EXPECT_EQ(ui.callCount(), 0u);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Velmora\\Qor", true));
    reg.WriteString("MyValue", "one");
    reg.CloseKey();

    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\velmora\\QOR", false));
    EXPECT_EQ(reg.ReadString("myvalue"), "one");
    reg.WriteString("MYVALUE", "two");  // same value, spelling kept
    std::vector<std::string> names;
    reg.GetValueNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"MyValue"});
    EXPECT_EQ(reg.ReadString("MyValue"), "two");

    ASSERT_TRUE(reg.OpenKey("\\software", false));
    reg.GetKeyNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Velmora"});
    EXPECT_TRUE(reg.OpenKey("\\Software\\VELMORA\\qor\\New", true));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Velmora\\Qor", false));
    reg.GetKeyNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"New"});
}

TEST_F(RegistryTest, TypedValuesRoundTrip)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Types", true));
    reg.WriteString("sz", "text");
    reg.WriteString("", "default value");
    reg.WriteExpandString("expand", "%HOME%/x");
    reg.WriteInteger("dword", -5);
    reg.WriteBool("bool", true);
    reg.WriteFloat("float", 2.5);
    const unsigned char bytes[] = {0, 1, 2, 0xff};
    reg.WriteBinaryData("bin", bytes, sizeof bytes);
    reg.WriteBinaryData("empty", nullptr, 0);
    reg.WriteMultiString("multi", {"a", "bc"});

    EXPECT_EQ(reg.ReadString("sz"), "text");
    EXPECT_EQ(reg.GetDataSize("sz"), 5) << "texts are stored with their terminator";
    EXPECT_EQ(reg.ReadString(""), "default value");
    EXPECT_EQ(reg.ReadString("expand"), "%HOME%/x") << "read back unexpanded";
    EXPECT_EQ(reg.ReadInteger("dword"), -5);
    EXPECT_EQ(reg.GetDataSize("dword"), 4);
    EXPECT_TRUE(reg.ReadBool("bool"));
    EXPECT_EQ(reg.ReadFloat("float"), 2.5);
    unsigned char back[8] = {};
    EXPECT_EQ(reg.ReadBinaryData("bin", back, sizeof back), 4);
    EXPECT_EQ(0, memcmp(back, bytes, 4));
    EXPECT_EQ(reg.ReadBinaryData("empty", back, sizeof back), 0);
    EXPECT_EQ(reg.ReadMultiString("multi"), (std::vector<std::string>{"a", "bc"}));

    struct Case {
        const char* name;
        TRegDataType type;
        uint32_t raw;
    } cases[] = {
        {"sz", rdString, REG_SZ},           {"expand", rdExpandString, REG_EXPAND_SZ},
        {"dword", rdInteger, REG_DWORD},    {"bin", rdBinary, REG_BINARY},
        {"multi", rdUnknown, REG_MULTI_SZ}, {"missing", rdUnknown, REG_NONE},
    };
    for (const Case& c : cases) {
        TRegDataInfo info;
        EXPECT_EQ(reg.GetDataType(c.name), c.type) << c.name;
        EXPECT_EQ(reg.GetDataInfo(c.name, info), c.raw != REG_NONE) << c.name;
        EXPECT_EQ(info.RawType, c.raw) << c.name;
    }

    // Overwriting changes the type.
    reg.WriteInteger("sz", 7);
    EXPECT_EQ(reg.GetDataType("sz"), rdInteger);
    EXPECT_EQ(reg.ReadInteger("sz"), 7);
}

TEST_F(RegistryTest, WrongTypesAndMissingValues)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Types", true));
    reg.WriteString("text", "12");
    reg.WriteInteger("number", 12);
    const char big[16] = {};
    reg.WriteBinaryData("big", big, sizeof big);

    EXPECT_THROW(reg.ReadInteger("text"), ERegistryException);
    EXPECT_THROW(reg.ReadString("number"), ERegistryException);
    EXPECT_THROW(reg.ReadFloat("number"), ERegistryException);
    EXPECT_THROW(reg.ReadMultiString("text"), ERegistryException);
    char small[4];
    EXPECT_THROW(reg.ReadBinaryData("big", small, sizeof small), ERegistryException);
    EXPECT_THROW(reg.ReadBinaryData("text", small, sizeof small), ERegistryException);
    EXPECT_THROW(reg.WriteMultiString("list", {"a", ""}), ERegistryException)
        << "an empty item would cut the list short";

    EXPECT_FALSE(reg.ValueExists("missing"));
    EXPECT_EQ(reg.ReadString("missing"), "");
    EXPECT_EQ(reg.GetDataSize("missing"), -1);
    EXPECT_EQ(reg.ReadBinaryData("missing", small, sizeof small), 0);
    EXPECT_TRUE(reg.ReadMultiString("missing").empty());
    EXPECT_THROW(reg.ReadInteger("missing"), ERegistryException);

    EXPECT_TRUE(reg.DeleteValue("TEXT"));
    EXPECT_FALSE(reg.ValueExists("text"));
    EXPECT_FALSE(reg.DeleteValue("text"));
}

TEST_F(RegistryTest, KeyPathsRelativeAbsoluteAndMalformed)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("A\\B", true));
    EXPECT_EQ(reg.CurrentPath(), "A\\B");
    ASSERT_TRUE(reg.OpenKey("C", true)) << "relative to the open key";
    EXPECT_EQ(reg.CurrentPath(), "A\\B\\C");
    ASSERT_TRUE(reg.OpenKey("\\A", false)) << "absolute from the root";
    EXPECT_EQ(reg.CurrentPath(), "A");
    EXPECT_TRUE(reg.KeyExists("B\\C"));
    EXPECT_TRUE(reg.KeyExists("\\A\\B\\C\\"));

    // A failed open leaves the open key as it was.
    EXPECT_FALSE(reg.OpenKey("Missing", false));
    EXPECT_EQ(reg.CurrentPath(), "A");
    EXPECT_TRUE(reg.HasCurrentKey());

    const std::vector<std::string> bad = {"X\\\\Y", "\\\\X", std::string(256, 'k')};
    for (const std::string& b : bad) {
        EXPECT_FALSE(reg.OpenKey("\\" + b, true)) << b;
        EXPECT_FALSE(reg.KeyExists("\\" + b)) << b;
    }
    EXPECT_TRUE(reg.OpenKey("\\" + std::string(255, 'k'), true));

    reg.CloseKey();
    EXPECT_FALSE(reg.HasCurrentKey());
    EXPECT_THROW(reg.WriteString("v", "x"), ERegistryException) << "no open key";
    EXPECT_FALSE(reg.ValueExists("v"));
}

TEST_F(RegistryTest, ReadOnlyKeysRefuseWrites)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("RO", true));
    reg.WriteString("v", "x");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\RO"));
    EXPECT_EQ(reg.ReadString("v"), "x");
    EXPECT_THROW(reg.WriteString("v", "y"), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue("v"));
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\NotThere"));

    TRegistry readOnly(KEY_READ);
    ASSERT_TRUE(readOnly.OpenKey("RO", false));
    EXPECT_THROW(readOnly.WriteInteger("n", 1), ERegistryException);
}

TEST_F(RegistryTest, DeleteKeyTakesTheSubtreeAndStalesOpenCursors)
{
    TRegistry reg, other;
    ASSERT_TRUE(reg.OpenKey("Top\\Mid\\Leaf", true));
    reg.WriteString("v", "x");
    ASSERT_TRUE(other.OpenKey("Top\\Mid\\Leaf", false));

    ASSERT_TRUE(reg.OpenKey("\\Top", false));
    EXPECT_TRUE(reg.DeleteKey("MID"));
    EXPECT_FALSE(reg.KeyExists("Mid"));
    EXPECT_FALSE(reg.DeleteKey("Mid"));
    EXPECT_FALSE(reg.HasSubKeys());

    EXPECT_FALSE(other.ValueExists("v"));
    EXPECT_THROW(other.WriteString("v", "y"), ERegistryException)
        << "a key deleted under an open cursor is not brought back by a write";
    // Recreating the path gives an empty key.
    ASSERT_TRUE(reg.OpenKey("\\Top\\Mid\\Leaf", true));
    EXPECT_FALSE(reg.ValueExists("v"));
}

TEST_F(RegistryTest, ValuesSurviveReopening)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Keep", true));
        reg.WriteInteger("n", 42);
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKey(".htm\\shell", true));
        reg.WriteString("", "open");
    }
    registryReopen(file);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Keep", false));
    EXPECT_EQ(reg.ReadInteger("n"), 42);
    EXPECT_FALSE(reg.KeyExists("\\.htm")) << "roots are separate trees";
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey(".HTM\\Shell", false));
    EXPECT_EQ(reg.ReadString(""), "open");
}

// The reads of one call share a transaction that ends with the call: what another process
// writes in between is seen by the next read.
TEST_F(RegistryTest, ReadsSeeWhatAnotherProcessWroteSinceTheLastCall)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Deep\\Key", true));
    reg.WriteInteger("n", 1);
    EXPECT_EQ(reg.ReadInteger("n"), 1);
    std::vector<std::string> names;
    reg.GetValueNames(names);
    EXPECT_EQ(names.size(), 1u);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            TRegistry child;
            if (!child.OpenKey("Software\\Deep\\Key", false)) _exit(4);
            child.WriteInteger("n", 2);
            child.WriteString("s", "new");
        } catch (...) {
            _exit(5);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(reg.ReadInteger("n"), 2);
    EXPECT_EQ(reg.ReadString("s"), "new");
    reg.GetValueNames(names);
    EXPECT_EQ(names.size(), 2u);
    reg.WriteInteger("n", 3);  // no read transaction is left open to block a write
    EXPECT_EQ(reg.ReadInteger("n"), 3);
}

// Two processes write different values into the same key at the same time; neither
// loses a value.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    {
        TRegistry reg;  // the parent has a connection of its own before forking
        ASSERT_TRUE(reg.OpenKey("Shared", true));
    }
    constexpr int kValues = 150;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pids[2];
    for (int child = 0; child < 2; ++child) {
        pids[child] = fork();
        ASSERT_GE(pids[child], 0);
        if (pids[child] == 0) {
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 0) _exit(3);  // wait for the start (pipe closed)
            int failures = 0;
            try {
                TRegistry reg;  // the child gets its own connection on first use
                if (!reg.OpenKey("Shared\\Sub0", true)) _exit(4);
                for (int i = 0; i < kValues; ++i) {
                    try {
                        reg.WriteInteger("p" + std::to_string(child) + "_" + std::to_string(i), i);
                    } catch (const ERegistryException&) {
                        ++failures;
                    }
                }
            } catch (...) {
                _exit(5);
            }
            _exit(failures == 0 ? 0 : 6);
        }
    }
    close(go[0]);
    close(go[1]);  // both children start together
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Shared\\Sub0", false));
    std::vector<std::string> names;
    reg.GetValueNames(names);
    EXPECT_EQ(names.size(), 2u * kValues);
    for (int child = 0; child < 2; ++child)
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(reg.ReadInteger("p" + std::to_string(child) + "_" + std::to_string(i)), i);
    EXPECT_EQ(ui.callCount(), 0u);
}

TEST_F(RegistryTest, CorruptStoreIsReportedOnceAndDefaultsServe)
{
    const std::string garbage(8192, 'x');
    {
        std::ofstream out(file, std::ios::binary);
        out << garbage;
    }
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\Missing", false));
    ASSERT_TRUE(reg.OpenKey("Software\\New", true));
    reg.WriteInteger("n", 3);
    EXPECT_EQ(reg.ReadInteger("n"), 3) << "the in-memory store works for this run";
    TRegistry second;
    EXPECT_FALSE(second.KeyExists("\\Software\\Other"));
    EXPECT_TRUE(registryOnDefaults());

    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "messageBox");
    EXPECT_EQ(calls[0].owner, 0u);
    EXPECT_NE(calls[0].text.find(file), std::string::npos);
    EXPECT_EQ(calls[0].flags & MB_ICONMASK, static_cast<unsigned>(MB_ICONWARNING));
    // What to do about it: the file, not the program, is what needs care.
    EXPECT_NE(calls[0].text.find("move the file aside (or remove it)"), std::string::npos) << calls[0].text;
    EXPECT_EQ(calls[0].text.find("reinstall"), std::string::npos) << calls[0].text;
    EXPECT_EQ(readFile(file), garbage) << "a damaged file is left as it was";
}

TEST_F(RegistryTest, DamagedPagesInsideAValidFileAreFoundAtStart)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Big", true));
        for (int i = 0; i < 300; ++i) reg.WriteString("v" + std::to_string(i), std::string(200, 'a'));
    }
    registryReopen(file);  // closing the last connection checkpoints into the main file
    {
        std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(4096 * 3);
        const std::string junk(4096, '\x5a');
        io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\Big", false));
    EXPECT_TRUE(registryOnDefaults());
    EXPECT_EQ(ui.callCount(), 1u);
}

TEST_F(RegistryTest, UnusableLocationIsReportedOnce)
{
    ASSERT_EQ(mkdir((folder + "/adir.db").c_str(), 0700), 0);
    registryReopen(folder + "/adir.db");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
    reg.WriteString("v", "x");
    EXPECT_EQ(reg.ReadString("v"), "x");
    EXPECT_TRUE(registryOnDefaults());
    EXPECT_EQ(ui.callCount(), 1u);
}

// A store that cannot be made on a full disk: the box names the cause and the folder, gives no
// advice about a file that is not there, and leaves no half-made file; the program goes on with
// its defaults, as the box says. The disk is a small file system of a mount namespace of a
// child's own (skipped where the child may not make one).
TEST_F(RegistryTest, AStoreOnAFullDiskIsReportedWithItsCause)
{
    const std::string disk = folder + "/disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        // Filled to the last block.
        const int fill = open((disk + "/fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'x');
        while (fill >= 0 && write(fill, block.data(), block.size()) > 0) {}
        ScriptedUiService own;
        setUiService(&own);
        registryReopen(disk + "/registry.db");
        {
            TRegistry reg;
            reg.OpenKey("K", true);
            reg.WriteString("v", "x");
        }
        std::string text =
            own.callCount() == 1 ? own.calls()[0].text : "boxes: " + std::to_string(own.callCount());
        struct stat st;
        if (stat((disk + "/registry.db").c_str(), &st) == 0) text += "\n[the file was left]";
        if (!registryOnDefaults()) text += "\n[not on defaults]";
        _exit(write(channel[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(channel[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small disk";
    EXPECT_EQ(
        text,
        "The settings store \"" + disk +
            "/registry.db\" cannot be used (there is no space left on the "
            "device that holds " +
            disk +
            "). Make room on that device, then start Qor ZEVE Rezevazev "
            "Lite again: it then makes the store.\n\nUntil then Qor ZEVE Rezevazev Lite goes on with its "
            "default settings: settings changed now are kept only until it ends, and the questions of a "
            "first start are not asked.");
}

TEST_F(RegistryTest, QuickConnectionWritesForTheNextAndReportsNothing)
{
    // A new store made by a quick connection, its values then read by a checking one.
    registryReopen(file, true);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Quick", true));
        reg.WriteString("v", "kept");
    }
    registryReopen(file);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Quick", false));
        EXPECT_EQ(reg.ReadString("v"), "kept");
    }
    // A location it cannot use is left for the checking connection to report.
    ASSERT_EQ(mkdir((folder + "/adir.db").c_str(), 0700), 0);
    registryReopen(folder + "/adir.db", true);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("K", true));
        EXPECT_TRUE(registryOnDefaults());
    }
    EXPECT_EQ(ui.callCount(), 0u);
    registryReopen(folder + "/adir.db");
    EXPECT_TRUE(registryOnDefaults());
    EXPECT_EQ(ui.callCount(), 1u);
}

TEST_F(RegistryTest, DefaultPlaceFollowsTheEnvironment)
{
    const char* savedRegistry = std::getenv("QOR_REGISTRY");
    const std::string saved = savedRegistry ? savedRegistry : "";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedCfg = savedConfig ? savedConfig : "";

    setenv("QOR_REGISTRY", (folder + "/named.db").c_str(), 1);
    registryReopen();
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists(""));
    EXPECT_EQ(registryPath(), folder + "/named.db");

    unsetenv("QOR_REGISTRY");
    setenv("XDG_CONFIG_HOME", (folder + "/cfg").c_str(), 1);
    registryReopen();
    EXPECT_TRUE(reg.KeyExists(""));
    EXPECT_EQ(registryPath(), folder + "/cfg/qor/registry.db");

    if (savedRegistry) setenv("QOR_REGISTRY", saved.c_str(), 1);
    if (savedConfig)
        setenv("XDG_CONFIG_HOME", savedCfg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// A program of which nothing is to outlast it asks for a store in memory: it finds the entries
// an installer leaves, keys and values behave as in the file, and nothing is written to disk.
TEST_F(RegistryTest, AStoreInMemoryStartsInstalledAndBehavesAsTheFile)
{
    const unsigned commits = registryCommits();
    registryReopen(RegistryInMemory);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string("\\") + ProductKeyPath));
    EXPECT_EQ(reg.ReadString("InstallDirV35"), installDir());
    EXPECT_EQ(reg.ReadString("EditorEXE"), EditorProgramFile);

    ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
    reg.WriteString("Beta", "1");
    reg.WriteInteger("alpha", 2);
    reg.WriteString("BETA", "3");
    std::vector<std::string> names;
    reg.GetValueNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Beta", "alpha"})) << "in the order made, first spelling";
    EXPECT_EQ(reg.ReadString("beta"), "3");
    EXPECT_TRUE(reg.DeleteValue("ALPHA"));
    EXPECT_FALSE(reg.DeleteValue("alpha"));
    EXPECT_THROW(reg.ReadInteger("alpha"), ERegistryException);

    for (const char* key : {"b", "A\\Deep", "c"}) ASSERT_TRUE(reg.CreateKey(std::string("\\Top\\") + key));
    ASSERT_TRUE(reg.OpenKey("\\TOP", false));
    reg.GetKeyNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"})) << "sorted without regard to case";
    EXPECT_TRUE(reg.DeleteKey("\\Top\\a"));
    EXPECT_FALSE(reg.KeyExists("\\Top\\A\\Deep")) << "the subtree goes with the key";
    EXPECT_FALSE(reg.DeleteKey("\\Top\\A"));
    EXPECT_FALSE(reg.OpenKey("\\Missing", false));
    reg.SetRootKey(HKEY_USERS);
    EXPECT_TRUE(reg.KeyExists(".DEFAULT"));

    EXPECT_EQ(registryPath(), RegistryInMemory);
    EXPECT_FALSE(registryOnDefaults()) << "asked for, not standing in for a damaged file";
    EXPECT_EQ(registryCommits(), commits);
    EXPECT_EQ(ui.callCount(), 0u);
    EXPECT_FALSE(fileExists(file));
}

// A store whose index no longer matches its table passes the quick check; the full check at
// opening finds it, and the store is then treated as damaged.
// Changes one letter of a key name in the keys' index only: the index stays in order and
// whole, but names a row the table does not hold. The store holds Software\Indexed.
void damageKeyIndex(const std::string& file)
{
    {
        registryReopen(file);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Indexed", true));
        reg.WriteString("v", "x");
    }
    int page = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(
                      db, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_keys_1'", -1, &q,
                      nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        page = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
    registryReopen(file);  // closing the last connection checkpoints into the main file
    std::string bytes = readFile(file);
    ASSERT_GT(page, 1);
    const size_t start = static_cast<size_t>(page - 1) * 4096;
    const size_t at = bytes.find("hkey_users", start);
    ASSERT_TRUE(at != std::string::npos && at < start + 4096);
    bytes[at + 9] = 't';
    writeFile(file, bytes);
}

TEST_F(RegistryTest, DamagedIndexIsFoundAtStart)
{
    damageKeyIndex(file);
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\Indexed", false));
    EXPECT_TRUE(registryOnDefaults());
    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].text.find("the file is damaged"), std::string::npos) << calls[0].text;
}

// The engine library's copy of the registry works on the program's store, and a quick
// connection of the program then becomes a full one: the whole file is checked and a damaged
// one reported, once; a location the quick connection could not use is tried again and told.
TEST_F(RegistryTest, AQuickConnectionIsCheckedWhenALibraryTakesItOver)
{
    damageKeyIndex(file);
    registryReopen(file, true);
    {
        TRegistry reg;
        EXPECT_TRUE(reg.OpenKey("Software", false));  // the damaged index is not read here
    }
    EXPECT_FALSE(registryOnDefaults());
    EXPECT_EQ(ui.callCount(), 0u);
    qorProcessSettingsStore()->attach();
    EXPECT_TRUE(registryOnDefaults());
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("the file is damaged"), std::string::npos) << ui.calls()[0].text;
    qorProcessSettingsStore()->attach();
    EXPECT_EQ(ui.callCount(), 1u);

    ASSERT_EQ(mkdir((folder + "/adir.db").c_str(), 0700), 0);
    registryReopen(folder + "/adir.db", true);
    EXPECT_TRUE(registryOnDefaults());
    EXPECT_EQ(ui.callCount(), 1u);
    qorProcessSettingsStore()->attach();
    EXPECT_TRUE(registryOnDefaults());
    ASSERT_EQ(ui.callCount(), 2u);
    EXPECT_NE(ui.calls()[1].text.find("adir.db"), std::string::npos) << ui.calls()[1].text;
}

// A new store that another program is making (its first transaction still open) is left to
// that program when this start gives up waiting for it: only a file this start made goes.
TEST_F(RegistryTest, ANewStoreAnotherProgramIsMakingIsLeftToIt)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; CREATE TABLE mine(x); INSERT INTO mine VALUES (7)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey("Software", false));
    }
    EXPECT_TRUE(registryOnDefaults());
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("another program keeps it locked"), std::string::npos);
    struct stat st;
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(::stat((file + "-journal").c_str(), &st), 0);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    int value = 0;
    sqlite3_exec(
        other, "SELECT x FROM mine",
        [](void* out, int, char** row, char**) {
            *static_cast<int*>(out) = std::atoi(row[0]);
            return 0;
        },
        &value, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(value, 7);
}

// A store another program keeps locked is waited for about two seconds, then reported and
// given up: the program goes on with its defaults, and every later access is quick.
TEST_F(RegistryTest, LockedStoreIsGivenUpAfterAShortWait)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Locked", true));
        reg.WriteInteger("n", 1);
    }
    registryReopen(file);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "UPDATE vals SET type = type",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\Locked", false));  // the defaults in memory
    ASSERT_TRUE(reg.OpenKey("Software\\Locked", true));
    EXPECT_TRUE(registryOnDefaults());
    // Later accesses go to the defaults in memory and never to the locked file again, so
    // none of them waits for it.
    const unsigned commits = registryCommits();
    for (int i = 0; i < 20; ++i) reg.WriteInteger("m", i);
    EXPECT_EQ(reg.ReadInteger("m"), 19);
    EXPECT_EQ(registryCommits(), commits);
    EXPECT_TRUE(registryOnDefaults());
    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].text.find("another program keeps it locked"), std::string::npos) << calls[0].text;
    // A locked store is whole: the person is told to free it, not to replace it.
    EXPECT_NE(calls[0].text.find("Your settings are still in it. Close the program that holds it"),
              std::string::npos)
        << calls[0].text;
    EXPECT_EQ(calls[0].text.find("move the file aside"), std::string::npos) << calls[0].text;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// A store this user may not write is opened read-only and read; a write to it fails, and
// nothing is reported (the settings are there). Run as an ordinary user: a child that gives
// up root when the test runs as root.
TEST_F(RegistryTest, ReadOnlyStoreIsReadAndRefusesWrites)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Stored", true));
        reg.WriteInteger("n", 5);
    }
    registryReopen(file);  // closing the last connection folds the log into the file
    // The test's own folders are closed to other users: the ordinary user's copy of the store
    // lies in a folder of its own that every user may enter and read.
    char place[] = "/tmp/qor-readonly-XXXXXX";
    ASSERT_NE(mkdtemp(place), nullptr);
    const std::string readOnlyFolder = place;
    const std::string readOnlyFile = readOnlyFolder + "/registry.db";
    writeFile(readOnlyFile, readFile(file));
    ASSERT_EQ(chmod(readOnlyFile.c_str(), 0444), 0);
    ASSERT_EQ(chmod(readOnlyFolder.c_str(), 0555), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        ScriptedUiService own;
        setUiService(&own);
        registryReopen(readOnlyFile);
        int code = 0;
        try {
            TRegistry reg;
            if (!reg.OpenKey("Software\\Stored", false))
                code = 11;
            else if (reg.ReadInteger("n") != 5)
                code = 12;
            else {
                try {
                    reg.WriteInteger("n", 6);
                    code = 13;  // a write into a read-only store must fail
                } catch (const ERegistryException&) {}
            }
        } catch (...) {
            code = 14;
        }
        if (!code && registryOnDefaults()) code = 15;
        if (!code && !registryReadOnly()) code = 16;
        if (!code && own.callCount() != 0) code = 17;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod(readOnlyFolder.c_str(), 0700);
    std::remove(readOnlyFile.c_str());
    rmdir(readOnlyFolder.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11 not opened, 12 not read, 13 write accepted, "
                                         "14 raised, 15 on defaults, 16 not read-only, 17 box";
}

// The store must be a regular file: a device, a pipe or a folder named by QOR_REGISTRY is
// refused with the reason, and the program goes on with its defaults.
TEST_F(RegistryTest, StoreThatIsNoRegularFileIsRefused)
{
    const char* savedRegistry = std::getenv("QOR_REGISTRY");
    const std::string saved = savedRegistry ? savedRegistry : "";
    const std::string pipe = folder + "/pipe.db";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/null"), pipe, folder}) {
        setenv("QOR_REGISTRY", path.c_str(), 1);
        registryReopen();
        ui.clear();
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("K", true));
        reg.WriteString("v", "x");
        EXPECT_TRUE(registryOnDefaults()) << path;
        const auto calls = ui.calls();
        ASSERT_EQ(calls.size(), 1u) << path;
        EXPECT_NE(calls[0].text.find("\"" + path + "\" cannot be used (it is not a regular file)"),
                  std::string::npos)
            << calls[0].text;
    }
    struct stat st;
    EXPECT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    if (savedRegistry)
        setenv("QOR_REGISTRY", saved.c_str(), 1);
    else
        unsetenv("QOR_REGISTRY");
}

}  // namespace

// A batch's writes reach the file in one transaction when the outermost batch ends: another
// connection sees none of them before and all of them after, and this process reads them
// meanwhile. On a store in memory a batch changes nothing.
TEST_F(RegistryTest, ABatchCommitsItsWritesOnceWhenTheOutermostEnds)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Batch", true));
    }
    auto seenByAnother = [&] {
        sqlite3* other = nullptr;
        int count = -1;
        if (sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(other, "SELECT count(*) FROM vals WHERE lname LIKE 'v%'", -1, &q,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(q) == SQLITE_ROW)
                count = sqlite3_column_int(q, 0);
            sqlite3_finalize(q);
        }
        sqlite3_close(other);
        return count;
    };
    const unsigned before = registryCommits();
    {
        RegistryBatch outer;
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Batch", false));
        for (int i = 0; i < 20; ++i) reg.WriteInteger("v" + std::to_string(i), i);
        {
            RegistryBatch inner;
            reg.WriteString("v-inner", "x");
        }
        reg.CreateKey("Sub");
        EXPECT_EQ(reg.ReadInteger("v19"), 19);
        EXPECT_EQ(seenByAnother(), 0);
    }
    EXPECT_EQ(registryCommits() - before, 1u);
    EXPECT_EQ(seenByAnother(), 21);
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists("Software\\Batch\\Sub"));
    // Without a batch each write is a transaction of its own.
    ASSERT_TRUE(reg.OpenKey("Software\\Batch", false));
    reg.WriteInteger("v20", 20);
    reg.WriteInteger("v21", 21);
    EXPECT_EQ(registryCommits() - before, 3u);
}
