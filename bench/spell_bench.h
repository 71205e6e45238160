// What the spell-checker benchmarks share: the pinned real text they read, the lines hunspell
// prints, hunspell's library, and our checker opened on one main dictionary.
#pragma once

#include "bench/bench_files.h"
#include "foundation/utf8.h"
#include "spell/ortospell.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The lines of a text, without empty ones.
inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        if (!l.empty()) out.push_back(l);
    return out;
}

// Whether ours checks a token of this form at all: it would stop on the token with letters
// added that make no word (a token with digits, or an address, it skips whatever it holds).
inline bool checksLike(TOrtoSpell3Base& spell, const std::string& token)
{
    const bool lower = std::any_of(token.begin(), token.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    std::string probe = token + (lower ? "qzxjv" : "QZXJV");
    return spell.GetErrorCountString(probe) > 0;
}

// The dictionary the build compiles, beside the benchmark's own folder.
inline std::string builtDictionary()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string(".");
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../bin/Dictionary/American.adm";
}

// Sets the checker to the one main dictionary file, with no stored settings and nothing learnt,
// and loads it; false when it did not open.
inline bool openMainDictionary(TOrtoSpell3Base& spell, const std::string& dictionary)
{
    spell.WriteConfigStorage(qor::spell::csNone);
    TStringList dirs;
    dirs.Add(dictionary.substr(0, dictionary.rfind('/')));
    spell.WriteConfigDictionaryDir(&dirs);
    TStringList mains;
    mains.Add(dictionary.substr(dictionary.rfind('/') + 1));
    spell.WriteDefaultMain(&mains);
    spell.WriteLearnSuggestions(false);
    spell.WriteKeepDictionariesActive(true);
    spell.WordExists("the");
    return !spell.MainDictionaries().empty();
}

// hunspell through its library, the way a program that checks spelling uses it: the
// dictionary loaded once (before any clock), then one spell call per word of the text. The
// library is looked for when the benchmark runs (its run-time package, libhunspell-1.7-0), so
// a build made before it was installed still measures against it. The words are the runs of
// letters (ASCII letters and the bytes of UTF-8 characters beyond ASCII, with apostrophes
// inside a word); a run that touches a digit is no word (ours skips such tokens as well).
class HunspellLibrary {
public:
    explicit HunspellLibrary(const std::string& name = "en_US")
    {
        for (const char* soname : {"libhunspell-1.7.so.0", "libhunspell.so"})
            if ((library_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
        if (!library_) return;
        create_ = reinterpret_cast<Create>(::dlsym(library_, "Hunspell_create"));
        destroy_ = reinterpret_cast<Destroy>(::dlsym(library_, "Hunspell_destroy"));
        spell_ = reinterpret_cast<Spell>(::dlsym(library_, "Hunspell_spell"));
        const std::string base = "/usr/share/hunspell/" + name;
        if (create_ && destroy_ && spell_ && ::access((base + ".dic").c_str(), R_OK) == 0)
            handle_ = create_((base + ".aff").c_str(), (base + ".dic").c_str());
    }
    ~HunspellLibrary()
    {
        if (handle_) destroy_(handle_);
        if (library_) ::dlclose(library_);
    }
    HunspellLibrary(const HunspellLibrary&) = delete;
    HunspellLibrary& operator=(const HunspellLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // What to say when the library is missing.
    static const char* missing()
    {
        return "anchor: not found (hunspell's library libhunspell-1.7.so.0: libhunspell-1.7-0, "
               "scripts/install-deps --bench)";
    }

    // The words of a UTF-8 text that the dictionary does not know (in order, repeats kept);
    // words counts the spell calls.
    std::vector<std::string> unknownWords(const std::string& text, size_t& words) const
    {
        std::vector<std::string> unknown;
        words = 0;
        std::string word;
        const auto letter = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
        const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
        size_t i = 0;
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (!letter(c) && c < 0x80) {
                ++i;
                continue;
            }
            const size_t start = i;
            while (i < text.size()) {
                const unsigned char d = static_cast<unsigned char>(text[i]);
                if (letter(d) || d >= 0x80 ||
                    (d == '\'' && i + 1 < text.size() && letter(static_cast<unsigned char>(text[i + 1]))))
                    ++i;
                else
                    break;
            }
            const bool nearDigit = (start > 0 && digit(static_cast<unsigned char>(text[start - 1]))) ||
                                   (i < text.size() && digit(static_cast<unsigned char>(text[i])));
            if (nearDigit) continue;
            word.assign(text, start, i - start);
            ++words;
            if (!spell_(handle_, word.c_str())) unknown.push_back(word);
        }
        return unknown;
    }

private:
    using Create = void* (*)(const char*, const char*);
    using Destroy = void (*)(void*);
    using Spell = int (*)(void*, const char*);
    void* library_ = nullptr;
    Create create_ = nullptr;
    Destroy destroy_ = nullptr;
    Spell spell_ = nullptr;
    void* handle_ = nullptr;
};

// ---- the pinned text --------------------------------------------------------------------------
// The spelling benchmarks read real English prose from one documentation package that
// scripts/install-deps --bench installs, Debian's python3.11-doc (the HTML under
// /usr/share/doc/python3.11/html), as bench/make-real-pages.sh does for the validators: the
// files in the byte order of their paths, the text of each page's body with code, examples and
// scripts left out, up to a number of bytes. What else a machine has installed changes nothing.
// The text's checksum (the first 16 digits of its sha256) is printed and compared with the one
// recorded in bench/pinned-pages.txt; on a text that differs the goals are not claimed.
inline const char* const PinnedDocs = "/usr/share/doc/python3.11/html";

// The HTML files under a folder, by the bytes of their paths.
inline void collectPages(const std::string& folder, std::vector<std::string>& files)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        const std::string path = folder + "/" + n;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            collectPages(path, files);
        else if (S_ISREG(st.st_mode) && ((n.size() > 5 && n.compare(n.size() - 5, 5, ".html") == 0) ||
                                         (n.size() > 4 && n.compare(n.size() - 4, 4, ".htm") == 0)))
            files.push_back(path);
    }
    ::closedir(d);
    std::sort(files.begin(), files.end());
}

// The prose of a page's body as a reader sees it: tags dropped (a block's end ends a line), the
// contents of code, examples, scripts and styles left out, character references decoded.
inline std::string htmlProse(const std::string& page)
{
    const auto lower = [](std::string t) {
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    const std::string low = lower(page);
    size_t i = low.find("<body");
    if (i == std::string::npos) return {};
    i = low.find('>', i);
    const size_t end = std::min(low.find("</body", i), low.size());
    static const std::set<std::string> skipped = {"pre", "code", "script", "style", "kbd", "samp", "tt"};
    static const std::set<std::string> blocks = {"p",  "div", "li", "br", "h1", "h2", "h3", "h4",
                                                 "h5", "h6",  "tr", "td", "th", "dt", "dd", "table"};
    std::string prose;
    while (i != std::string::npos && ++i < end) {
        const char c = page[i];
        if (c == '<') {
            size_t n = i + 1;
            const bool closing = n < end && page[n] == '/';
            if (closing) ++n;
            size_t nameEnd = n;
            while (nameEnd < end && std::isalnum(static_cast<unsigned char>(low[nameEnd]))) ++nameEnd;
            const std::string name = low.substr(n, nameEnd - n);
            i = low.find('>', i);
            if (i == std::string::npos) break;
            if (!closing && skipped.count(name)) {
                const size_t close = low.find("</" + name, i);
                i = close == std::string::npos ? std::string::npos : low.find('>', close);
                prose += ' ';
            } else {
                prose += blocks.count(name) ? '\n' : ' ';
            }
            continue;
        }
        if (c == '&') {
            const size_t semi = page.find(';', i);
            if (semi != std::string::npos && semi - i <= 10) {
                const std::string name = page.substr(i + 1, semi - i - 1);
                static const std::map<std::string, std::string> named = {
                    {"amp", "&"},        {"lt", "<"},         {"gt", ">"},         {"quot", "\""},
                    {"apos", "'"},       {"nbsp", " "},       {"rsquo", "\u2019"}, {"lsquo", "\u2018"},
                    {"rdquo", "\u201D"}, {"ldquo", "\u201C"}, {"ndash", "\u2013"}, {"mdash", "\u2014"}};
                uint32_t code = 0;
                if (auto it = named.find(name); it != named.end()) {
                    prose += it->second;
                    i = semi;
                    continue;
                }
                if (!name.empty() && std::isalpha(static_cast<unsigned char>(name[0]))) {
                    prose += ' ';  // a sign (a pilcrow, a copyright) is no word
                    i = semi;
                    continue;
                }
                if (name.size() > 1 && name[0] == '#')
                    code = uint32_t(name[1] == 'x' || name[1] == 'X'
                                        ? std::strtoul(name.c_str() + 2, nullptr, 16)
                                        : std::strtoul(name.c_str() + 1, nullptr, 10));
                if (code > 0) {
                    utf8::append(prose, char32_t(code));
                    i = semi;
                    continue;
                }
            }
        }
        prose += c;
    }
    // One line a block, its words one blank apart, no empty lines.
    std::string out;
    std::istringstream lines(prose);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string w, kept;
        while (words >> w) kept += (kept.empty() ? "" : " ") + w;
        if (!kept.empty()) out += kept + "\n";
    }
    return out;
}

// The pinned text read so far and how it compares.
struct PinnedText {
    std::string utf8;
    size_t files = 0;
    std::string checksum;  // the first 16 hexadecimal digits of the sha256 of utf8
    std::string recorded;  // from bench/pinned-pages.txt; empty when none is recorded

    bool asPinned() const { return !recorded.empty() && recorded == checksum; }
    // The verdict of a goal on this text: its own, or "not claimed".
    std::string verdict(bool met) const
    {
        if (!asPinned()) return "not claimed (the text is not the pinned one)";
        return met ? "met" : "not met";
    }
    // The line that names the text.
    std::string describe(const std::string& folder) const
    {
        char head[256];
        std::snprintf(head, sizeof head, "text: %.2f MB of prose from %zu pages under %s, checksum %s: ",
                      utf8.size() / 1048576.0, files, folder.c_str(), checksum.c_str());
        if (recorded.empty()) return head + std::string("none recorded yet, its goals are not claimed");
        if (!asPinned())
            return head + ("DIFFERS from the recorded " + recorded + ": its goals are not claimed");
        return head + std::string("as recorded");
    }
};

// The first 16 hexadecimal digits of a file's sha256 (sha256sum), empty when it did not run.
inline std::string fileChecksum(const std::string& path)
{
    std::string out;
    if (FILE* p = ::popen(("sha256sum '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buf[80] = {};
        if (std::fgets(buf, sizeof buf, p)) out.assign(buf, std::min<size_t>(16, std::strlen(buf)));
        ::pclose(p);
    }
    return out.size() == 16 ? out : std::string();
}

// The checksum recorded for a name in bench/pinned-pages.txt.
inline std::string recordedChecksum(const std::string& name)
{
#ifdef QOR_BENCH_PINNED
    std::istringstream in(readAll(QOR_BENCH_PINNED));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, sum;
        if (fields >> key >> sum && key == name) return sum;
    }
#else
    (void)name;
#endif
    return {};
}

// Reads the prose of the folder's pages up to Limit bytes, each page passed through Filter;
// Name is the text's line in bench/pinned-pages.txt; Work the folder where the text is kept.
template <class Filter>
PinnedText readPinnedText(const std::string& folder, size_t Limit, const std::string& Name,
                          const std::string& Work, Filter filter)
{
    PinnedText t;
    std::vector<std::string> pages;
    collectPages(folder, pages);
    for (const std::string& p : pages) {
        if (t.utf8.size() >= Limit) break;
        t.utf8 += filter(htmlProse(readAll(p)));
        ++t.files;
    }
    writeAll(Work + "/pinned.txt", t.utf8);
    t.checksum = fileChecksum(Work + "/pinned.txt");
    ::unlink((Work + "/pinned.txt").c_str());
    t.recorded = recordedChecksum(Name);
    return t;
}
