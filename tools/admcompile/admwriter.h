// Writes compiled main dictionaries (".adm") from word lists. The format's limits are
// checked, and input it cannot hold is refused with a reason instead of being cut:
// a word with a 0x00 byte or longer than 255 bytes, a character the 8-bit code page lacks,
// more than 255 different characters after one prefix, more nodes or a larger linkage
// area than the 20-bit references reach, a title longer than 255 units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::spell {

struct AdmStats {
    uint32_t words = 0;
    uint32_t nodes = 0;
    uint32_t linkageSize = 0;
    uint32_t classCounts[9] = {};
};

// words: 8-bit (Windows-1252) texts, in any order, duplicates allowed. titleUtf8: the
// dictionary's title. language: a Windows language identifier (1033 American English).
bool buildAdm(std::vector<std::string> words, const std::string& titleUtf8, uint32_t language,
              std::vector<unsigned char>& out, std::string& error, AdmStats* stats = nullptr);

// Reads a word list of one word per line, UTF-8 (with or without a byte-order mark),
// converting each word to Windows-1252; empty lines are skipped. A word the code page
// cannot hold is refused with its line number.
bool readWordList(const std::string& path, std::vector<std::string>& words, std::string& error);

// Writes the bytes to a temporary file beside `path` and renames it over `path`.
bool writeFileAtomic(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);

}  // namespace qor::spell
