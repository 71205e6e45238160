// Writes compiled main dictionaries (".adm") from word lists.
#include "tools/admcompile/admwriter.h"

#include "spell/codepage.h"
#include "spell/spellformats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qor::spell {

namespace {

// Turns word lists into the byte image of a compiled dictionary and puts such an image on disk.
// readWordList delivers words in the 8-bit code page; buildAdm grows a byte trie from them, folds
// unbranched runs into packed nodes, numbers these by how many characters they absorbed, and lays
// out nodes, links and root table. Numbering has to be complete before the first link is written,
// because links are node numbers and their width depends on the node count. The three public
// functions report failure by returning false with a text in error.
struct TrieNode {
    // 0 only in the top node, since buildAdm rejects words that hold a 0x00 byte.
    unsigned char ch = 0;
    bool end = false;
    std::vector<uint32_t> kids;  // sorted by character
};

// A node as stored: a trie node plus the characters that follow it without branching.
struct Packed {
    uint32_t trieNode = 0;       // the node whose character and end mark it carries
    std::string extra;           // up to 8 characters absorbed after it
    uint32_t last = 0;           // the trie node whose children it has
    uint32_t index = 0;          // its number in the file
    std::vector<uint32_t> kids;  // packed children, in character order
};

// Appends v low byte first whatever the host's byte order: 0x10000369 becomes 69 03 00 10.
void putLE32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

}  // namespace

// Works on its own copy of the words, so the caller's order and duplicates do not matter. Until
// the last check has passed out is left as it was; stats may be null.
bool buildAdm(std::vector<std::string> words, const std::string& titleUtf8, uint32_t language,
              std::vector<unsigned char>& out, std::string& error, AdmStats* stats)
{
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
    for (const std::string& w : words) {
        if (w.find('\0') != std::string::npos) {
            error = "a word holds a 0x00 byte";
            return false;
        }
        if (w.size() > 255) {
            error = "the word \"" + w.substr(0, 40) + "...\" is longer than 255 characters";
            return false;
        }
    }

    // The trie; node 0 is the top node.
    std::vector<TrieNode> trie(1);
    for (const std::string& w : words) {
        uint32_t n = 0;
        for (char c : w) {
            const unsigned char b = static_cast<unsigned char>(c);
            auto& kids = trie[n].kids;
            auto it = std::lower_bound(kids.begin(), kids.end(), b,
                                       [&](uint32_t k, unsigned char x) { return trie[k].ch < x; });
            if (it != kids.end() && trie[*it].ch == b) {
                n = *it;
            } else {
                const uint32_t id = uint32_t(trie.size());
                // The insertion has to come before trie.push_back: kids refers into an element of
                // trie, and growing the vector may move that element. The id is already right
                // because it is the position the new node is about to take.
                kids.insert(it, id);
                TrieNode t;
                t.ch = b;
                trie.push_back(std::move(t));
                n = id;
            }
        }
        trie[n].end = true;
    }
    for (const TrieNode& t : trie) {
        if (t.kids.size() > 255) {
            error = "more than 255 different characters follow one prefix";
            return false;
        }
    }

    // Pack: the top node and the first characters stand alone (the root table leads to the
    // second characters directly); deeper nodes absorb single-child chains of characters at
    // which no word ends.
    std::vector<Packed> packed;
    std::vector<uint32_t> packedOf(trie.size(), UINT32_MAX);
    auto pack = [&](uint32_t t, bool absorb) {
        Packed p;
        p.trieNode = t;
        uint32_t cur = t;
        // The run stops before a character that ends a word, because a packed node has one end
        // mark and it belongs to its first character. "inner" alone gives the top node, "i", "n"
        // with extra "ne", and "r" by itself.
        while (absorb && p.extra.size() < 8 && trie[cur].kids.size() == 1 && !trie[trie[cur].kids[0]].end) {
            cur = trie[cur].kids[0];
            p.extra += char(trie[cur].ch);
        }
        p.last = cur;
        packedOf[t] = uint32_t(packed.size());
        packed.push_back(std::move(p));
    };
    pack(0, false);
    // packed grows while it is walked, which makes the walk breadth first. Elements are reached by
    // index and last is copied, as references would not survive the growth in pack.
    for (size_t i = 0; i < packed.size(); ++i) {
        const uint32_t last = packed[i].last;
        const bool firstLevel = (i == 0);
        for (uint32_t k : trie[last].kids) {
            pack(k, !firstLevel);
            packed[i].kids.push_back(uint32_t(packed.size() - 1));
        }
    }

    // Number the nodes class by class; the top node is node 0 of class 0.
    uint32_t counts[kAdmClasses] = {};
    // A node's class is its number of extra characters, 0 to 8, so records within one class have
    // equal length and a node's position follows from its number and the class counts.
    for (const Packed& p : packed) ++counts[p.extra.size()];
    uint32_t next[kAdmClasses];
    uint32_t running = 0;
    for (int k = 0; k < kAdmClasses; ++k) {
        next[k] = running;
        running += counts[k];
    }
    // For "inner" the top node gets 0, "i" 1 and "r" 2, all of class 0; "n" with "ne" is the only
    // node of class 2 and gets 3.
    for (Packed& p : packed) p.index = next[p.extra.size()]++;
    const uint32_t nodeCount = uint32_t(packed.size());
    // Numbers must fit 23 bits, as putIndex uses the top bit of the first byte to tell its short
    // form from its long one.
    if (nodeCount > 0x7FFFFF) {
        error = "the word list makes more nodes than the format can number";
        return false;
    }

    // The linkage area: child lists of two or more, a count byte first for eight or more.
    std::vector<unsigned char> linkage;
    auto putIndex = [&](uint32_t index) {
        // Small dictionaries store two bytes, low byte first. Larger ones mix two forms, both high
        // byte first: 0x1234 becomes 92 34, with the top bit marking the short form, and 0x12345
        // becomes 01 23 45.
        if (nodeCount < 65535) {
            linkage.push_back(static_cast<unsigned char>(index));
            linkage.push_back(static_cast<unsigned char>(index >> 8));
        } else if (index < 0x8000) {
            linkage.push_back(static_cast<unsigned char>(0x80 + (index >> 8)));
            linkage.push_back(static_cast<unsigned char>(index));
        } else {
            linkage.push_back(static_cast<unsigned char>(index >> 16));
            linkage.push_back(static_cast<unsigned char>(index >> 8));
            linkage.push_back(static_cast<unsigned char>(index));
        }
    };
    std::vector<uint32_t> words32(nodeCount);
    bool tooLarge = false;
    auto encode = [&](const Packed& p, uint32_t& ref, uint32_t& count) {
        const size_t n = p.kids.size();
        if (n == 0) {
            ref = kAdmNoChildren;
            count = 0;
        } else if (n == 1) {
            // An only child needs no list: the reference is the child's node number instead of an
            // offset into the linkage area.
            ref = packed[p.kids[0]].index;
            count = 1;
            if (ref > kAdmNoChildren) tooLarge = true;
        } else {
            ref = uint32_t(linkage.size());
            if (ref > kAdmMaxReference) tooLarge = true;
            // The count field has three bits, so 7 is the most it can hold. Longer lists store 0
            // there and put the real count in front of the list; a childless node also has count 0
            // but carries kAdmNoChildren as its reference.
            if (n >= 8) {
                linkage.push_back(static_cast<unsigned char>(n));
                count = 0;
            } else {
                count = uint32_t(n);
            }
            for (uint32_t k : p.kids) putIndex(packed[k].index);
        }
    };
    for (const Packed& p : packed) {
        uint32_t ref, count;
        encode(p, ref, count);
        const TrieNode& t = trie[p.trieNode];
        // Bits 0-7 hold the character, 8-27 the reference, 28-30 the count and 31 the end mark.
        // The "i" of "inner", with node 3 as its only child, becomes 0x10000369.
        words32[p.index] =
            uint32_t(t.ch) | ((ref & 0xFFFFF) << 8) | (count << 28) | (t.end ? 0x80000000u : 0u);
    }
    // The root table: one record per first character.
    unsigned char root[kAdmRootTableSize] = {};
    for (uint32_t k : packed[0].kids) {
        const Packed& p = packed[k];
        const TrieNode& t = trie[p.trieNode];
        // Records are 8 bytes long and found by character, so "i" (0x69) starts at byte 840.
        // Characters that start no word keep an all-zero record.
        unsigned char* r = root + 8 * t.ch;
        r[0] = t.end ? 1 : 0;
        r[1] = static_cast<unsigned char>(p.kids.size());
        uint32_t ref = 0;
        if (p.kids.size() == 1) {
            ref = packed[p.kids[0]].index;
        } else if (p.kids.size() > 1) {
            // These lists are appended separately from those encode made and have no count byte,
            // since r[1] can hold the whole count.
            ref = uint32_t(linkage.size());
            for (uint32_t c : p.kids) putIndex(packed[c].index);
        }
        for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<unsigned char>(ref >> (8 * i));
    }
    if (tooLarge || linkage.size() > 0xFFFFFFF0u) {
        error = "the word list needs more nodes or links than the 20-bit references reach";
        return false;
    }

    // The title as UTF-16 units.
    const std::u16string title = utf8ToUtf16(titleUtf8);
    // The length is stored in one byte and counts UTF-16 units, so a character outside the basic
    // plane takes two.
    if (title.size() > 255) {
        error = "the title is longer than 255 units";
        return false;
    }

    out.clear();
    out.resize(kAdmHeaderBlock, 0);
    std::memcpy(out.data(), kAdmSignature.data(), kAdmSignature.size());
    out.push_back(static_cast<unsigned char>(title.size()));
    for (char16_t u : title) {
        out.push_back(static_cast<unsigned char>(u));
        out.push_back(static_cast<unsigned char>(u >> 8));
    }
    // A zero unit closes the title; the length byte does not count it.
    out.push_back(0);
    out.push_back(0);
    putLE32(out, language);
    putLE32(out, 0);
    putLE32(out, nodeCount);
    for (uint32_t c : counts) putLE32(out, c);
    // Nodes in number order: class 0 first, each with its extra characters.
    std::vector<const Packed*> byIndex(nodeCount);
    for (const Packed& p : packed) byIndex[p.index] = &p;
    for (const Packed* p : byIndex) {
        putLE32(out, words32[p->index]);
        out.insert(out.end(), p->extra.begin(), p->extra.end());
    }
    putLE32(out, uint32_t(linkage.size()));
    out.insert(out.end(), linkage.begin(), linkage.end());
    out.insert(out.end(), root, root + kAdmRootTableSize);
    out.resize(out.size() + kAdmReservedSize, 0);

    if (stats) {
        // Counted after duplicates and empty words were dropped, so it can be lower than the
        // number passed in.
        stats->words = uint32_t(words.size());
        stats->nodes = nodeCount;
        stats->linkageSize = uint32_t(linkage.size());
        std::copy(counts, counts + kAdmClasses, stats->classCounts);
    }
    return true;
}

// Takes one word per line and appends to words without clearing it; after a failure the words read
// before the bad line remain there. Blank lines are skipped but still counted, so the number in an
// error matches the file.
bool readWordList(const std::string& path, std::vector<std::string>& words, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string line;
    size_t lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // The UTF-8 byte order mark goes before the empty test, so a first line holding nothing
        // else is skipped.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        bool lossless = false;
        std::string w = fromUtf8(line, CodePage::Cp1252, &lossless);
        if (!lossless) {
            error = path + ":" + std::to_string(lineNo) +
                    ": the word holds a character the 8-bit code page lacks";
            return false;
        }
        words.push_back(std::move(w));
    }
    return true;
}

// Writes to a neighbouring ".part" file and renames it over path once complete, so a failed write
// leaves an existing file at path as it was.
bool writeFileAtomic(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error)
{
    const std::string tmp = path + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = "cannot create " + tmp;
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and because buffered
    // bytes may fail only when flushed there. The rename is reached only when both went well.
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace qor::spell
