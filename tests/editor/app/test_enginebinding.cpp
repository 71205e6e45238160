// Loading, binding and version check of the engine library, with the stand-in libraries of
// tests/editor/fakeengine and with broken files in the engine's place; and once with the
// real engine of the install folder.

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "editor/app/enginebinding.h"
#include "editor/app/startupcodes.h"
#include "platform/uiservice.h"
#include "test_files.h"

namespace {

using qor::platform::ScriptedUiService;

const std::string FakeWhole = std::string(QOR_FAKE_ENGINE_DIR) + "/whole/" + EngineLibraryFileName;
// Where the loadable segments of a library end in its file.
size_t loadableEnd(const std::string& library)
{
    // The bytes are read as a 64-bit ELF header without any check, so the caller must pass a
    // complete library; the test below asserts its size first.
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(library.data());
    size_t end = 0;
    for (int i = 0; i < header->e_phnum; ++i) {
        const auto* segment = reinterpret_cast<const Elf64_Phdr*>(library.data() + header->e_phoff) + i;
        // The size in the file counts, not the size in memory, because zero-filled data takes no
        // bytes in the file. A segment at offset 8192 with 768 bytes ends at 8960; the furthest
        // such end wins, whatever the order of the segments.
        if (segment->p_type == PT_LOAD) end = std::max<size_t>(end, segment->p_offset + segment->p_filesz);
    }
    return end;
}

const std::string FakeLacking = std::string(QOR_FAKE_ENGINE_DIR) + "/lacking/" + EngineLibraryFileName;

class EngineBinding : public ::testing::Test {
protected:
    // With the scripted service in place, message boxes are recorded in ui, where the tests count
    // them and read their texts.
    void SetUp() override { qor::platform::setUiService(&ui); }
    void TearDown() override
    {
        // Also runs with a null module, after a refused load or when the test has unloaded the
        // library itself.
        UnloadEngineLibrary(module);
        qor::platform::setUiService(nullptr);
        unsetenv("QOR_FAKE_ENGINE_VERSION");
    }

    int start(const std::string& path)
    {
        // Starts at -1, so a start that ends before it has a version does not pass off an old one
        // as its own.
        int version = -1;
        const int code = StartEngine(path, &module, &version, nullptr);
        lastVersion = version;
        return code;
    }

    ScriptedUiService ui;
    void* module = nullptr;
    int lastVersion = 0;
};

TEST_F(EngineBinding, WholeLibraryBindsEveryEntry)
{
    ASSERT_EQ(start(FakeWhole), ExitNormal);
    EXPECT_EQ(lastVersion, 35000);
    EXPECT_EQ(MissingEngineExports(), "");
    // Reads the table as a plain array of pointers, so it must hold EngineApiEntryCount function
    // pointers and nothing between them.
    const void* const* entries = reinterpret_cast<const void* const*>(&EngineApi);
    for (int i = 0; i < EngineApiEntryCount; ++i) EXPECT_NE(entries[i], nullptr) << "entry " << i;
    EXPECT_STREQ(EngineApi.QorGetString3(17000), "3.5000");
    EXPECT_EQ(ui.callCount(), 0u);

    UnloadEngineLibrary(module);
    // Cleared so that the tear-down does not unload the same handle a second time.
    module = nullptr;
    EXPECT_EQ(EngineApi.QorGetNewHandle, nullptr);
}

TEST_F(EngineBinding, OneMissingExportRefusesWithNine)
{
    ASSERT_EQ(start(FakeLacking), ExitEngineExportMissing);
    // The others are bound all the same: the binding does not stop at the missing name.
    EXPECT_EQ(MissingEngineExports(), "QorSpellCheck2");
    EXPECT_EQ(EngineApi.QorSpellCheck2, nullptr);
    EXPECT_NE(EngineApi.QorWriteToRegistry, nullptr);
    ASSERT_EQ(ui.callCount(), 1u);
    const auto box = ui.calls()[0];
    EXPECT_EQ(box.caption, "ZEVE Rezevazev: DLL Pointer Initialization Error");
    EXPECT_EQ(box.owner, 0u);
    // Only the icon bits are compared; the box may carry other flags.
    EXPECT_EQ(box.flags & qor::platform::MB_ICONMASK, unsigned(qor::platform::MB_ICONERROR));
    EXPECT_NE(box.text.find("older version of \"qorvalidatorliteV35.so\" on your system"), std::string::npos);
    EXPECT_EQ(box.text.find("Windows"), std::string::npos);
    EXPECT_NE(module, nullptr);  // left for the tear-down to unload
}

TEST_F(EngineBinding, VersionBoundary)
{
    struct Case {
        const char* version;
        int code;
    };
    // 34950 is the lowest version accepted and 34949 the highest refused. The most negative int is
    // there because a check that subtracts could wrap around to a large positive number and let it
    // pass.
    for (const Case& c :
         {Case{"34950", ExitNormal}, Case{"34949", ExitEngineTooOld}, Case{"99999", ExitNormal},
          Case{"-2147483648", ExitEngineTooOld}, Case{"0", ExitEngineTooOld}}) {
        setenv("QOR_FAKE_ENGINE_VERSION", c.version, 1);
        ui.clear();
        EXPECT_EQ(start(FakeWhole), c.code) << c.version;
        EXPECT_EQ(ui.callCount(), c.code == ExitNormal ? 0u : 1u) << c.version;
        // Each round loads anew and start() overwrites module, so the handle is released before
        // the next round.
        UnloadEngineLibrary(module);
        module = nullptr;
    }
    setenv("QOR_FAKE_ENGINE_VERSION", "34949", 1);
    ASSERT_EQ(start(FakeWhole), ExitEngineTooOld);
    // The record was not cleared after the loop and still holds the box of version 0, so the
    // newest one is taken. Its text shows 34949 as 3.4949.
    const auto box = ui.calls().back();
    EXPECT_EQ(box.caption, "ZEVE Rezevazev: DLL Version Is Too Old");
    EXPECT_EQ(
        box.text,
        "The validator DLL version (3.4949) is too old for this version of the integrated editor (3.5000). "
        "Try reinstalling ZEVE Rezevazev and make sure that the DLL file \"qorvalidatorliteV35.so\" is only "
        "in "
        "the program's folder and no where else.");
}

TEST_F(EngineBinding, UnloadableFilesRefuseWithEight)
{
    const std::string folder = newTempFolder("engine");
    ASSERT_FALSE(folder.empty());
    const std::string whole = readFile(FakeWhole);
    ASSERT_GT(whole.size(), 4096u);
    // Cut inside the loadable part of the library (past it lies only debugging information).
    const size_t loadable = loadableEnd(whole);
    // Keeps both cuts meaningful: half of more than 1024 bytes still holds the whole 64-byte ELF
    // header, so that case fails for its missing segments and not for a broken header.
    ASSERT_GT(loadable, 1024u);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {{"truncated", whole.substr(0, loadable / 2)},
                          {"truncated by a byte", whole.substr(0, loadable - 1)},
                          {"foreign", "<html><body>not a library</body></html>\n"},
                          {"empty", ""}};
    for (const Case& c : cases) {
        // Every case gets a file of its own, named after it.
        const std::string path = folder + "/" + c.what + ".so";
        writeFile(path, c.bytes);
        ui.clear();
        EXPECT_EQ(start(path), ExitEngineNotLoaded) << c.what;
        EXPECT_EQ(module, nullptr);
        ASSERT_EQ(ui.callCount(), 1u);
        EXPECT_EQ(ui.calls()[0].caption, "qorvalidatorliteV35.so");
        EXPECT_EQ(ui.calls()[0].text, "Cannot load validator DLL. Try reinstalling.");
    }
    EXPECT_EQ(start(folder + "/missing.so"), ExitEngineNotLoaded);
    // Never through the search path or the working folder.
    EXPECT_EQ(start(EngineLibraryFileName), ExitEngineNotLoaded);
}

TEST_F(EngineBinding, RealEngineOfTheInstallFolder)
{
    const std::string path = EngineLibraryPath();
    // The engine is expected in the folder that QOR_INSTALL_DIR names, so the variable must be set
    // for this test.
    ASSERT_EQ(path, std::string(std::getenv("QOR_INSTALL_DIR")) + "/qorvalidatorliteV35.so");
    ASSERT_EQ(start(path), ExitNormal) << MissingEngineExports();
    EXPECT_EQ(lastVersion, RequiredEngineVersion);
    EXPECT_STREQ(EngineApi.QorGetString6(27000, 2), "Warning");
}

}  // namespace
