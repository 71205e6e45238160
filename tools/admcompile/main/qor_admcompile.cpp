// qor_admcompile --title TEXT --language ID --out FILE.adm WORDLIST...
// Compiles one or more word lists (UTF-8, one word per line) into a main dictionary.
#include "tools/admcompile/admwriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Collects options and list paths from the command line, gathers the words of every list into one
// vector, then passes that vector to buildAdm and the resulting bytes to writeFileAtomic. Each
// stage must succeed before the next starts. The exit code is 2 for a bad command line, 1 for a
// failed read, build or write, and 0 on success.
int main(int argc, char** argv)
{
    std::string title = "Dictionary", out;
    uint32_t language = 1033;
    std::vector<std::string> lists;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option matches only when a value follows it, so a trailing "--out" falls through to
        // the unknown option branch. The language is parsed with base 0: 1033 and 0x409 give the
        // same number, and text that is not a number gives 0.
        if (a == "--title" && i + 1 < argc)
            title = argv[++i];
        else if (a == "--language" && i + 1 < argc)
            language = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "qor_admcompile: unknown option %s\n", a.c_str());
            return 2;
        } else
            lists.push_back(a);
    }
    if (out.empty() || lists.empty()) {
        std::fprintf(stderr,
                     "usage: qor_admcompile [--title TEXT] [--language ID] --out FILE.adm WORDLIST...\n");
        return 2;
    }
    std::vector<std::string> words;
    std::string error;
    for (const std::string& l : lists)
        if (!qor::spell::readWordList(l, words, error)) {
            std::fprintf(stderr, "qor_admcompile: %s\n", error.c_str());
            return 1;
        }
    std::vector<unsigned char> bytes;
    qor::spell::AdmStats stats;
    // The || stops at the first failure, so nothing is written when the build is refused.
    if (!qor::spell::buildAdm(std::move(words), title, language, bytes, error, &stats) ||
        !qor::spell::writeFileAtomic(out, bytes, error)) {
        std::fprintf(stderr, "qor_admcompile: %s\n", error.c_str());
        return 1;
    }
    std::printf("qor_admcompile: %u words, %u nodes, %u bytes of links, %zu bytes\n", stats.words,
                stats.nodes, stats.linkageSize, bytes.size());
    return 0;
}
