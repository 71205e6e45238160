// What the spell-checker benchmarks share: the documentation files they read as real text, the
// lines hunspell prints, and our checker opened on one main dictionary.
#pragma once

#include "spell/ortospell.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// A README or Markdown file (not a compressed one).
inline bool isDocument(const std::string& name)
{
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) return false;
    return name.rfind("README", 0) == 0 || (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0);
}

// The document files under the folder, in name order.
inline void collectDocuments(const std::string& folder, std::vector<std::string>& files)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string path = folder + "/" + n;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            collectDocuments(path, files);
        else if (S_ISREG(st.st_mode) && isDocument(n))
            files.push_back(path);
    }
}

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

#ifdef QOR_HAVE_HUNSPELL_LIBRARY
#include <hunspell/hunspell.h>

#include <cstring>

// hunspell through its library, the way a program that checks spelling uses it: the
// dictionary loaded once (before any clock), then one spell call per word of the text. The
// words are the runs of letters (ASCII letters and the bytes of UTF-8 characters beyond
// ASCII, with apostrophes inside a word); a run that touches a digit is no word (ours skips
// such tokens as well).
class HunspellLibrary {
public:
    explicit HunspellLibrary(const std::string& name = "en_US")
    {
        const std::string base = "/usr/share/hunspell/" + name;
        if (::access((base + ".dic").c_str(), R_OK) == 0)
            handle_ = Hunspell_create((base + ".aff").c_str(), (base + ".dic").c_str());
    }
    ~HunspellLibrary()
    {
        if (handle_) Hunspell_destroy(handle_);
    }
    HunspellLibrary(const HunspellLibrary&) = delete;
    HunspellLibrary& operator=(const HunspellLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }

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
            if (!Hunspell_spell(handle_, word.c_str())) unknown.push_back(word);
        }
        return unknown;
    }

private:
    Hunhandle* handle_ = nullptr;
};
#endif
