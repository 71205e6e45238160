// A compiled main dictionary, a ".adm" file: a character trie whose nodes are packed into
// nine size classes, read into memory whole at load and walked there. It answers whether a word is
// spelled correctly (byte for byte) and lists the words that sound like a given one.
//
// The file is checked before any use: the header's counts must fit the file, and every
// child reference and linkage position is checked against its area as the walk meets it,
// so a corrupt or foreign file answers "not found" and never reads outside the copy.
// The file is read, not mapped: a dictionary replaced or cut short on disk (by an update or a
// copy over it) can then never fault the process. A lookup notices such a change (at most
// once a second) and reads the new file, or refuses it with the reason.
// A suggestion walk visits each node at most once and descends no deeper than 512
// characters, so a hostile file (cycles, shared children) cannot make it run away.
#pragma once

#include "platform/classes/object.h"
#include "spell/spellformats.h"
#include "spell/suggest.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct stat;

class TMainDictionary : public TObject {
    QOR_CLASS(TMainDictionary)
public:
    TMainDictionary() = default;
    ~TMainDictionary() override;

    // Accepts a dictionary file; nothing changes for a missing or unreadable file, nor for
    // another user's link, and a file too short, with another signature or a cut header leaves
    // the dictionary unloaded; those two are told to OnRefused with the reason.
    void WriteFilename(const std::string& name);
    const std::string& Filename() const { return fileName_; }
    void WriteLoaded(bool flag);
    bool Loaded() const { return loaded_; }
    // Compares the file on disk with the one read: a file that changed since (another file
    // under the name, another size or time of change) is read again, or, when it is no
    // dictionary that can be loaded now, refused (unloaded, with the reason). A file that
    // went missing leaves the copy in use. True when the dictionary is loaded afterwards.
    // Lookups call it themselves at most once a second.
    bool CheckFile();
    // Why the file was refused at the last load or check ("" while nothing was refused).
    const std::string& RefusalReason() const { return refusal_; }
    // Told of every refusal (file name, reason), when the file is named and at load: the
    // dictionary's words are then missing from the checks. Set by the program to tell the person.
    static std::function<void(const std::string& file, const std::string& reason)> OnRefused;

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

    const std::string& Title() const { return header_.title; }
    uint32_t LanguageId() const { return header_.language; }
    uint32_t NodeCount() const { return header_.nodes; }

private:
    // What the header of an ".adm" file says, and where its node classes lie.
    struct Header {
        std::string title;
        uint32_t language = 0;
        uint32_t value2 = 0;  // kept, not interpreted
        uint32_t nodes = 0;
        uint32_t counts[qor::spell::kAdmClasses] = {};
        // The file offset of each node class, the last one the end of the node sections.
        int64_t offsets[qor::spell::kAdmClasses + 1] = {};
        // The node index of each class's first node.
        int64_t first[qor::spell::kAdmClasses + 1] = {};
    };
    // Reads the header from the first `available` bytes of a file of `size` bytes; false with
    // the reason when it is too short or foreign.
    static bool parseHeader(const unsigned char* bytes, size_t available, int64_t size, Header& h,
                            std::string& reason);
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
    // Where node `index` lies in the copy and how many extra characters it holds (its class);
    // null when the index or the node leaves the node sections.
    const unsigned char* nodeBytes(uint32_t index, int& extra) const;
    // The node at those bytes; false when its children's reference leaves the linkage area.
    bool decodeNode(const unsigned char* bytes, int extra, Node& node) const;
    // The i-th child index of a set; false when the reference leaves the linkage area.
    bool childIndex(const ChildSet& set, uint32_t i, uint32_t& index) const;
    bool readLinkageIndex(uint32_t& position, uint32_t& index) const;
    bool findChild(const ChildSet& set, unsigned char ch, Node& node) const;
    // The walk of a lookup from `set` on, reading the copy's bytes as they are stored.
    bool walkStored(ChildSet set, const std::string& word, size_t i, int32_t& matched) const;
    bool internalWordExists(const std::string& word, int32_t& matched);
    // A lookup reads the nodes it meets once more, into the lookup image: each node's children
    // side by side, their characters in an array of their own, so that finding a child is a scan
    // of a few adjacent bytes instead of a decoding of each child where the file has it.
    // A slot holds what every step of a walk reads in 8 bytes, a node's few extra characters
    // included, so that a cache line holds eight slots and a step reads one of them.
    struct Slot {
        uint32_t link : 24 = 0;  // read: its first child's slot; not yet: its children's reference
        uint32_t count : 8 = 0;  // read: its children in the image; not yet: as the node says
        uint8_t info = 0;        // the flags below, and the number of extra characters in bits 3-6
        // Up to three extra characters; more lie in slotExtras_, where these three bytes say
        // (little end first).
        unsigned char extra[3] = {};
    };
    static_assert(sizeof(Slot) == 8);
    static constexpr uint8_t SlotEndsWord = 1;      // a word ends on its own character
    static constexpr uint8_t SlotRead = 2;          // its children are in the image
    static constexpr uint8_t SlotViaCountByte = 4;  // (not yet read) its list starts with a count byte
    static constexpr uint8_t SlotFar = 0x80;        // (a first character) its reference is beyond a slot's
    static constexpr uint8_t SlotFlags = SlotEndsWord | SlotRead | SlotViaCountByte | SlotFar;
    static uint32_t extraCountOf(const Slot& s) { return (s.info >> 3) & 15; }
    const unsigned char* extrasOf(const Slot& s) const
    {
        if (extraCountOf(s) <= 3) return s.extra;
        return slotExtras_.data() +
               (uint32_t(s.extra[0]) | uint32_t(s.extra[1]) << 8 | uint32_t(s.extra[2]) << 16);
    }
    // Reads the children of slot `at` into the image; false when the image is full (then the
    // lookup goes on over the stored bytes).
    bool readSlot(uint32_t at);
    void resetImage();
    bool capitalsWalk(const ChildSet& set, const std::string& upper, size_t i, int& budget) const;
    void internalPrefixWords(uint32_t nodeIndex, size_t position, int depth);
    bool foundWord();
    // Loads when needed and the file was not refused, after CheckFile when a second passed
    // since the last check; whether the dictionary is loaded.
    bool ready();
    // Unloads with that reason, tells OnRefused, and answers false.
    bool refuse(const std::string& reason);
    // What tells whether the file on disk is still the one read.
    struct FileIdentity {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = -1;
        int64_t changedSeconds = 0;
        int64_t changedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static FileIdentity identityOf(const struct stat& st);

    std::string fileName_;
    bool loaded_ = false;
    Header header_;
    // The file's bytes, read whole at load.
    std::vector<unsigned char> bytes_;
    const unsigned char* view_ = nullptr;
    size_t viewSize_ = 0;
    // The file last read or refused, and when CheckFile last looked (monotonic seconds).
    FileIdentity identity_;
    bool refused_ = false;
    std::string refusal_;
    int64_t lastCheck_ = 0;
    uint32_t lookups_ = 0;
    uint32_t linkageSize_ = 0;
    const unsigned char* linkage_ = nullptr;
    unsigned char root_[2048] = {};
    // The lookup image of the copy: slot c (0 to 255) is the first character c, the others the
    // nodes read so far; made anew whenever the copy is read or released.
    std::vector<Slot> slots_;
    // Each slot's character at its slot's index, then 16 zero bytes.
    std::vector<unsigned char> slotChars_;
    // The extra characters of the image's nodes that have more than a slot holds, one after
    // another (a lookup reads none from the copy of the file, where each node's few characters
    // lie on a cache line of their own).
    std::vector<unsigned char> slotExtras_;
    size_t slotLimit_ = 0;
    int32_t wordsFound_ = 0;

    // During a suggestion walk.
    std::string candidate_;
    qor::spell::TSuggestionList* list_ = nullptr;
    qor::spell::TPhoneticsMap* map_ = nullptr;
    std::string targetMap_;
    uint64_t visits_ = 0;
    bool stopWalk_ = false;
};
