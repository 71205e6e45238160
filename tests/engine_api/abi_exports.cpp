// The built engine library as the editor meets it: loaded from the install folder with
// dlopen, its 42 functions bound by name, nothing else exported, and usable through the bound
// pointers. This program does not link the engine.

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine_api/qorvalidator.h"

namespace {

// Each declared export takes the number of arguments the binding table gives it.
template <typename T>
struct Arity;
template <typename R, typename... A>
struct Arity<R (*)(A...)> {
    static constexpr int value = sizeof...(A);
};
#define QOR_CHECK_ARITY(name, arguments) \
    static_assert(Arity<decltype(&name)>::value == (arguments), #name " argument count");
QOR_FOR_EACH_EXPORT(QOR_CHECK_ARITY)
#undef QOR_CHECK_ARITY

#define QOR_NAME(name, arguments) #name,
const char* const ExportNames[] = {QOR_FOR_EACH_EXPORT(QOR_NAME)};
#undef QOR_NAME

std::string libraryPath()
{
    const char* folder = std::getenv("QOR_INSTALL_DIR");
    return std::string(folder ? folder : ".") + "/" + QOR_ENGINE_LIBRARY_NAME;
}

// The names of the defined global symbols in the library's dynamic symbol table.
std::set<std::string> definedDynamicSymbols(const std::string& path)
{
    std::set<std::string> names;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t s = 0; s < count; ++s) {
            const Elf64_Sym& symbol = symbols[s];
            const int binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
            names.insert(bytes.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

class EngineLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (library) dlclose(library);
    }
    // The export of that name as a pointer of the declared function's type (decltype only:
    // the test does not link the library, so it may not take the functions' addresses).
    template <typename F>
    F bind(const char* name)
    {
        return reinterpret_cast<F>(dlsym(library, name));
    }
    void* library = nullptr;
};

}  // namespace

TEST_F(EngineLibrary, BindsEveryExportByName)
{
    int bound = 0;
    for (const char* name : ExportNames) {
        void* entry = dlsym(library, name);
        EXPECT_NE(entry, nullptr) << name;
        if (entry) ++bound;
    }
    EXPECT_EQ(bound, 42);
}

TEST_F(EngineLibrary, ExportsExactlyItsFunctions)
{
    const std::set<std::string> expected(std::begin(ExportNames), std::end(ExportNames));
    EXPECT_EQ(expected.size(), 42u);
    EXPECT_EQ(definedDynamicSymbols(libraryPath()), expected);
}

TEST_F(EngineLibrary, WorksThroughTheBoundFunctions)
{
    auto getInteger3EZ = bind<decltype(&QorGetInteger3EZ)>("QorGetInteger3EZ");
    auto getString3 = bind<decltype(&QorGetString3)>("QorGetString3");
    auto newHandle = bind<decltype(&QorGetNewHandle)>("QorGetNewHandle");
    auto freeHandle = bind<decltype(&QorFreeHandle)>("QorFreeHandle");
    auto count = bind<decltype(&QorGetNumberOfHandles)>("QorGetNumberOfHandles");
    auto setString = bind<decltype(&QorSetString)>("QorSetString");
    auto getString2 = bind<decltype(&QorGetString2)>("QorGetString2");
    auto getInteger = bind<decltype(&QorGetInteger)>("QorGetInteger");
    auto setPointer = bind<decltype(&QorSetPointer)>("QorSetPointer");
    ASSERT_TRUE(getInteger3EZ && getString3 && newHandle && freeHandle && count && setString && getString2 &&
                getInteger && setPointer);

    EXPECT_EQ(getInteger3EZ(16000), 35000);
    EXPECT_STREQ(getString3(17000), "3.5000");
    const int job = newHandle(2);
    ASSERT_GE(job, 0);
    EXPECT_EQ(setString(job, 8002, "<p>first\r\nsecond"), 0);
    EXPECT_STREQ(getString2(job, 10000, 1), "second");
    // Faults come back as codes, also through the library.
    EXPECT_EQ(getInteger(job, 4000, nullptr), -6);
    int32_t out = 0;
    EXPECT_EQ(getInteger(job + 100, 4000, &out), -2);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(setPointer(1, reinterpret_cast<intptr_t>(&job)), -3);
    EXPECT_EQ(count(0), 1);
    EXPECT_EQ(freeHandle(job, 0), job);
    EXPECT_EQ(count(0), 0);
}

// Everything written to stderr while it lives: the boxes of a host without a window system.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        file = std::tmpfile();
        saved = dup(2);
        dup2(fileno(file), 2);
    }
    ~StderrCapture() { release(); }
    std::string release()
    {
        if (saved < 0) return text;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
        std::rewind(file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
        return text;
    }

private:
    std::FILE* file = nullptr;
    int saved = -1;
    std::string text;
};

TEST(EngineLibraryLoad, NothingIsShownBeforeTheFirstCall)
{
    // The test registry names no install folder, so the attach shows its registry box; it
    // comes with the first call, not with loading the library.
    StderrCapture atLoad;
    void* library = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    const std::string loading = atLoad.release();
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_EQ(loading, "");

    auto count = reinterpret_cast<decltype(&QorGetNumberOfHandles)>(dlsym(library, "QorGetNumberOfHandles"));
    ASSERT_NE(count, nullptr);
    StderrCapture atFirstCall;
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(0), 0);
    const std::string calling = atFirstCall.release();
    EXPECT_NE(calling.find("ZEVE Rezevazev: Registry Error"), std::string::npos) << calling;
    EXPECT_EQ(calling.find("Registry Error"), calling.rfind("Registry Error"));  // once
    dlclose(library);
}

// A store that names no install folder: the engine looks for its tag database beside itself,
// where the install rules put both, so that the default database still loads.
TEST(EngineLibraryLoad, WithoutAnInstallFolderTheTagDatabaseBesideTheLibraryIsTheDefault)
{
    const char* temp = std::getenv("TMPDIR");
    std::string folder = std::string(temp && *temp ? temp : "/tmp") + "/qor-engine-copy-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string installed = libraryPath().substr(0, libraryPath().rfind('/'));
    const std::string copy = folder + "/" + QOR_ENGINE_LIBRARY_NAME;
    for (const auto& [from, to] :
         {std::pair{libraryPath(), copy},
          std::pair{installed + "/varuvidiroz35.cfg", folder + "/varuvidiroz35.cfg"}}) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(in && out) << from;
    }
    StderrCapture boxes;
    void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto newHandle = reinterpret_cast<decltype(&QorGetNewHandle)>(dlsym(library, "QorGetNewHandle"));
    auto load = reinterpret_cast<decltype(&QorHTMLConfiguration)>(dlsym(library, "QorHTMLConfiguration"));
    auto getString = reinterpret_cast<decltype(&QorGetString)>(dlsym(library, "QorGetString"));
    auto freeHandle = reinterpret_cast<decltype(&QorFreeHandle)>(dlsym(library, "QorFreeHandle"));
    ASSERT_TRUE(newHandle && load && getString && freeHandle);
    const int config = newHandle(1);
    ASSERT_GE(config, 0);
    const char* name = getString(config, 7000);
    EXPECT_EQ(std::string(name ? name : ""), folder + "/varuvidiroz35.cfg");
    EXPECT_GE(load(0, config, 1), 0);
    freeHandle(config, 0);
    dlclose(library);
    const std::string shown = boxes.release();
    EXPECT_EQ(shown.find("Configuration"), std::string::npos) << shown;
    for (const char* name : {QOR_ENGINE_LIBRARY_NAME, "varuvidiroz35.cfg"})
        unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

TEST_F(EngineLibrary, UnloadingWithLiveHandlesAndLoadingAgain)
{
    auto newHandle = bind<decltype(&QorGetNewHandle)>("QorGetNewHandle");
    ASSERT_NE(newHandle, nullptr);
    EXPECT_GE(newHandle(1), 0);
    EXPECT_GE(newHandle(2), 0);
    ASSERT_EQ(dlclose(library), 0);  // the detach frees both
    library = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto count = bind<decltype(&QorGetNumberOfHandles)>("QorGetNumberOfHandles");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(0), 0);
}
