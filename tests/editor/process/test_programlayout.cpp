// How the built program is laid out for a start that keeps little memory: the functions a start
// runs side by side at the front of its code, and its relative relocations packed.
#include <elf.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Section {
    std::string name;
    uint32_t type = 0;
    uint64_t size = 0;
};

std::vector<Section> sectionsOf(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Section> out;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return out;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    if (header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shoff + uint64_t(header->e_shnum) * sizeof(Elf64_Shdr) > bytes.size())
        return out;
    const auto* table = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    const Elf64_Shdr& names = table[header->e_shstrndx];
    for (int i = 0; i < header->e_shnum; ++i)
        out.push_back(
            {bytes.data() + names.sh_offset + table[i].sh_name, table[i].sh_type, table[i].sh_size});
    return out;
}

}  // namespace

// Spread over the whole program, the code a start runs made most of the program's pages
// resident: the kernel maps code in runs of pages around each page touched. When this fails after
// changes to the start-up, scripts/startup-layout writes the list anew.
TEST(ProgramLayout, TheCodeAStartRunsLiesSideBySide)
{
    const std::vector<Section> sections = sectionsOf(QOR_PROGRAM);
    ASSERT_FALSE(sections.empty()) << QOR_PROGRAM;
    uint64_t startRun = 0, relr = 0;
    for (const Section& s : sections) {
        if (s.name == ".text.startrun") startRun = s.size;
        if (s.type == SHT_RELR) relr = s.size;
    }
    EXPECT_GE(startRun, uint64_t(512) << 10);
    // Tens of thousands of relative relocations in a few kilobytes the loader reads at each start.
    EXPECT_GT(relr, 0u);
    EXPECT_LT(relr, uint64_t(64) << 10);
}
