// A compiled main dictionary, a ".adm" file: a character trie whose nodes are packed into
// nine size classes, mapped read-only and walked in place. It answers whether a word is
// spelled correctly (byte for byte) and lists the words that sound like a given one.
//
// The file is checked before any use: the header's counts must fit the file, and every
// child reference and linkage position is checked against its area as the walk meets it,
// so a corrupt or foreign file answers "not found" and never reads outside the mapping.
// A suggestion walk visits each node at most once and descends no deeper than 512
// characters, so a hostile file (cycles, shared children) cannot make it run away.
#pragma once

#include "platform/classes/object.h"
#include "spell/suggest.h"

#include <cstdint>
#include <string>

class TMainDictionary : public TObject {
    QOR_CLASS(TMainDictionary)
public:
    TMainDictionary() = default;
    ~TMainDictionary() override;

    // Accepts a dictionary file; nothing changes for a missing or unreadable file, and a
    // file too short or with another signature leaves the dictionary unloaded.
    void WriteFilename(const std::string& name);
    const std::string& Filename() const { return fileName_; }
    void WriteLoaded(bool flag);
    bool Loaded() const { return loaded_; }

    bool WordExists(const std::string& word);
    // Whether some stored word equals `word` when both are put in capitals: how an all-capitals
    // form ("IPHONE") finds a stored word of mixed case ("iPhone").
    bool WordExistsInCapitals(const std::string& word);
    // The number of leading characters of the word the trie matched.
    int32_t WordLength(const std::string& word);
    void WordFound() { ++wordsFound_; }
    int32_t WordsFound() const { return wordsFound_; }
    // Adds the words that sound like `word` under the map (at most 501 texts from one walk).
    void Suggest(const std::string& word, qor::spell::TPhoneticsMap* map, qor::spell::TSuggestionList& list);

    const std::string& Title() const { return title_; }
    uint32_t LanguageId() const { return language_; }
    uint32_t NodeCount() const { return nodeCount_; }

private:
    struct ChildSet {
        uint32_t count = 0;
        uint32_t reference = 0xFFFFF;
        bool viaCountByte = false;
    };
    struct Node {
        unsigned char ch = 0;
        bool endsWord = false;
        ChildSet children;
        const unsigned char* extra = nullptr;
        uint32_t extraCount = 0;
    };
    bool getNode(uint32_t index, Node& node) const;
    // The i-th child index of a set; false when the reference leaves the linkage area.
    bool childIndex(const ChildSet& set, uint32_t i, uint32_t& index) const;
    bool readLinkageIndex(uint32_t& position, uint32_t& index) const;
    bool findChild(const ChildSet& set, unsigned char ch, Node& node) const;
    bool internalWordExists(const std::string& word, int32_t& matched);
    bool capitalsWalk(const ChildSet& set, const std::string& upper, size_t i, int& budget) const;
    void internalPrefixWords(uint32_t nodeIndex, size_t position, int depth);
    bool foundWord();

    std::string fileName_;
    bool loaded_ = false;
    std::string title_;
    uint32_t language_ = 0;
    uint32_t headerValue2_ = 0;
    uint32_t nodeCount_ = 0;
    int fd_ = -1;
    const unsigned char* view_ = nullptr;
    size_t viewSize_ = 0;
    uint32_t linkageSize_ = 0;
    const unsigned char* linkage_ = nullptr;
    unsigned char root_[2048] = {};
    int64_t sectionOffsets_[10] = {};
    int64_t firstIndices_[10] = {};
    uint32_t classCounts_[9] = {};
    int32_t wordsFound_ = 0;

    // During a suggestion walk.
    std::string candidate_;
    qor::spell::TSuggestionList* list_ = nullptr;
    qor::spell::TPhoneticsMap* map_ = nullptr;
    std::string targetMap_;
    uint64_t visits_ = 0;
    bool stopWalk_ = false;
};
