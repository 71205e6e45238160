// How the built program is laid out for a start that keeps little memory: the functions a start
// runs side by side at the front of its code, and its relative relocations packed.
#include <elf.h>

#include <gtest/gtest.h>

#include "tests/under_asan.h"

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

struct Program {
    std::map<std::string, Elf64_Shdr> sections;
    std::map<std::string, uint64_t> functions;  // name, address
};

Program read(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Program out;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return out;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    if (header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shoff + uint64_t(header->e_shnum) * sizeof(Elf64_Shdr) > bytes.size())
        return out;
    const auto* table = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    const char* names = bytes.data() + table[header->e_shstrndx].sh_offset;
    for (int i = 0; i < header->e_shnum; ++i) {
        out.sections[names + table[i].sh_name] = table[i];
        if (table[i].sh_type != SHT_SYMTAB) continue;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + table[i].sh_offset);
        const char* strings = bytes.data() + table[table[i].sh_link].sh_offset;
        for (size_t k = 0; k < table[i].sh_size / sizeof(Elf64_Sym); ++k)
            if (ELF64_ST_TYPE(symbols[k].st_info) == STT_FUNC)
                out.functions[strings + symbols[k].st_name] = symbols[k].st_value;
    }
    return out;
}

}  // namespace

// Spread over the whole program, the code a start runs made most of the program's pages
// resident: the kernel maps code in runs of pages around each page touched. The functions the
// list names lie in front of main (the static initialisers' section, which closes the list),
// in the first third of the code. When this fails after changes to the start-up,
// scripts/startup-layout writes the list anew.
TEST(ProgramLayout, TheCodeAStartRunsLiesSideBySideAtTheFront)
{
    const Program qor = read(QOR_PROGRAM);
    ASSERT_TRUE(qor.sections.count(".text")) << QOR_PROGRAM;
    ASSERT_TRUE(qor.functions.count("main"));
    const Elf64_Shdr& text = qor.sections.at(".text");
    const uint64_t main = qor.functions.at("main");
    EXPECT_LT(main - text.sh_addr, text.sh_size / 3);

    std::ifstream in(QOR_STARTUP_LAYOUT);
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex entry(R"(\*\(\.text\.([A-Za-z0-9_.$]+)\))");
    size_t named = 0, inFront = 0;
    for (std::sregex_iterator it(list.begin(), list.end(), entry), end; it != end; ++it)
        if (auto f = qor.functions.find((*it)[1]); f != qor.functions.end()) {
            ++named;
            if (f->second < main) ++inFront;
        }
    ASSERT_GT(named, 1000u);
    EXPECT_GE(inFront, named * 95 / 100);
}

// Tens of thousands of relative relocations in a few kilobytes the loader reads at each start.
TEST(ProgramLayout, RelativeRelocationsArePacked)
{
    const Program qor = read(QOR_PROGRAM);
    uint64_t relr = 0;
    for (const auto& [name, section] : qor.sections)
        if (section.sh_type == SHT_RELR) relr += section.sh_size;
    EXPECT_GT(relr, 0u);
#ifndef QOR_TEST_UNDER_ASAN
    // The sanitizers' instrumentation brings relocations of its own: the size holds for the
    // program people run.
    EXPECT_LT(relr, uint64_t(64) << 10);
#endif
}
