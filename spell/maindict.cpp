// A compiled main dictionary, a ".adm" file.
#include "spell/maindict.h"

#include "foundation/utf8.h"
#include "platform/classes/typinfo.h"
#include "platform/heldfolder.h"
#include "platform/writetarget.h"
#include "spell/codepage.h"
#include "spell/spellformats.h"
#include "spell/spellutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

QOR_IMPLEMENT_CLASS(TMainDictionary, TObject, "Orto") {}

using namespace qor::spell;

namespace {

constexpr size_t kCandidateMax = 512;
// The header as far as the class counts: the block, the title length, a title of at most 255
// characters and its terminator, and the 48 bytes of the four values and nine counts.
constexpr size_t kAdmLongestHeader = kAdmHeaderBlock + 1 + 2 * 256 + 48;
// A file larger than the format can address (20-bit references, 3-byte node indices of
// nodes of at most 12 bytes) is no dictionary, and is not read into memory.
constexpr int64_t kAdmLargestFile = int64_t(256) << 20;
// The first characters' slots of the lookup image, one for each byte.
constexpr size_t kRootSlots = 256;
// The slots a slot's link can name, and the bytes of extra characters it can point into.
constexpr size_t kSlotLinks = size_t(1) << 24;
// A list of children this long is scanned with memchr; a shorter one is compared 16 bytes at
// once, which keeps the lookup's branches few (a byte-by-byte loop mispredicted its exit about
// once a letter).
constexpr uint32_t kWideScan = 16;
// The zero bytes kept after the image's characters, so that a short list near the end can be
// read 16 bytes at a time.
constexpr size_t kScanPad = 16;
// How often a lookup looks at the file on disk, in seconds.
constexpr int64_t kFileCheckSeconds = 1;

// Reads up to n bytes at `at`; the count read, or -1 when reading failed.
int64_t readAt(int fd, int64_t at, void* buf, size_t n)
{
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, off_t(at + int64_t(done)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        done += size_t(r);
    }
    return int64_t(done);
}

int64_t monotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t(now.tv_sec);
}

}  // namespace

std::function<void(const std::string&, const std::string&)> TMainDictionary::OnRefused;

bool TMainDictionary::parseHeader(const unsigned char* bytes, size_t available, int64_t size, Header& h,
                                  std::string& reason)
{
    if (size <= kAdmHeaderBlock || available <= size_t(kAdmHeaderBlock)) {
        reason = "the file is too short to be a main dictionary";
        return false;
    }
    if (std::memcmp(bytes, kAdmSignature.data(), kAdmSignature.size()) != 0) {
        reason = "the file is not a main dictionary";
        return false;
    }
    const unsigned titleLength = bytes[kAdmHeaderBlock];
    const size_t titleBytes = 2 * (size_t(titleLength) + 1);
    const size_t headerEnd = kAdmHeaderBlock + 1 + titleBytes + 48;
    if (headerEnd > available || int64_t(headerEnd) > size) {
        reason = "the file ends inside its header";
        return false;
    }
    const unsigned char* rest = bytes + kAdmHeaderBlock + 1;
    h.title.clear();
    for (unsigned i = 0; i <= titleLength && i < 257; ++i) {
        const uint16_t u = readLE16(rest + 2 * i);
        if (u == 0) break;
        if (u >= 0xD800 && u <= 0xDFFF)
            utf8::append(h.title, 0xFFFD);
        else
            utf8::append(h.title, u);
    }
    const unsigned char* p = rest + titleBytes;
    h.language = readLE32(p);
    h.value2 = readLE32(p + 4);
    h.nodes = readLE32(p + 8);
    for (int k = 0; k < kAdmClasses; ++k) h.counts[k] = readLE32(p + 12 + 4 * k);
    h.offsets[0] = int64_t(headerEnd);
    h.first[0] = 0;
    for (int k = 1; k <= kAdmClasses; ++k) {
        h.offsets[k] = h.offsets[k - 1] + int64_t(h.counts[k - 1]) * (k + 3);
        h.first[k] = h.first[k - 1] + h.counts[k - 1];
    }
    return true;
}

TMainDictionary::~TMainDictionary() { WriteLoaded(false); }

TMainDictionary::FileIdentity TMainDictionary::identityOf(const struct stat& st)
{
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                        int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
}

namespace {

// Opens a dictionary once, through the door: the name looked at and the file read are one (a
// link planted at the name after the look is never followed). -1 with `foreign` set to words for
// another user's link at the name or on the way (never read through: it could name any of the
// person's files), or with `reason` for any other failure; `st` then tells what stands there
// when that is known.
int openDictionary(const std::string& name, std::string& foreign, std::string& reason, struct stat* st,
                   bool* known)
{
    *known = false;
    const qor::platform::HeldName at = qor::platform::holdName(name);
    if (at.link.foreign) {
        foreign = "the file " + qor::platform::notReadThroughLink(at.link);
        return -1;
    }
    if (!at.ok()) {
        if (at.refusal.find("another user's link") != std::string::npos)
            foreign = "the file " + at.refusal;
        else
            reason = std::strerror(at.error ? at.error : ENOENT);
        return -1;
    }
    std::string why;
    const int fd = qor::platform::openLeaf(at, O_RDONLY, nullptr, &why);
    const int e = errno;
    if (fd >= 0) {
        *known = ::fstat(fd, st) == 0;
        return fd;
    }
    *known = qor::platform::statLeaf(at, st);
    if (*known && S_ISLNK(st->st_mode) && st->st_uid != ::geteuid() && st->st_uid != 0)
        foreign = "the file " + why;
    else if (*known && !S_ISREG(st->st_mode))
        reason = "it is not a regular file";
    else
        reason = std::strerror(e);
    return -1;
}

}  // namespace

void TMainDictionary::WriteFilename(const std::string& name)
{
    // Not taken, and told: the person chose it, and its words would be missing without a word.
    std::string link, openFailure;
    struct stat st;
    bool known = false;
    const int fd = openDictionary(name, link, openFailure, &st, &known);
    if (!link.empty()) {
        if (OnRefused) OnRefused(name, link);
        return;
    }
    if (fd < 0) return;
    if (!known) {
        ::close(fd);
        return;
    }
    wordsFound_ = 0;
    const bool wasLoaded = loaded_;
    WriteLoaded(false);
    unsigned char header[kAdmLongestHeader];
    const int64_t got = readAt(fd, 0, header, sizeof header);
    ::close(fd);
    Header h;
    std::string reason;
    if (got < 0) return;
    // A file damaged from the start is told as well: chosen in the options, it would otherwise
    // only show as a dictionary without a title, and its words be missing without a word.
    if (!parseHeader(header, size_t(got), int64_t(st.st_size), h, reason)) {
        if (OnRefused) OnRefused(name, reason);
        return;
    }
    header_ = std::move(h);
    fileName_ = name;
    refused_ = false;
    refusal_.clear();
    if (wasLoaded) WriteLoaded(true);
}

bool TMainDictionary::refuse(const std::string& reason)
{
    loaded_ = true;  // whatever was taken is released
    WriteLoaded(false);
    refused_ = true;
    refusal_ = reason;
    if (OnRefused) OnRefused(fileName_, reason);
    return false;
}

void TMainDictionary::WriteLoaded(bool flag)
{
    if (flag == loaded_) return;
    if (!flag) {
        std::vector<unsigned char>().swap(bytes_);
        view_ = nullptr;
        viewSize_ = 0;
        linkage_ = nullptr;
        linkageSize_ = 0;
        loaded_ = false;
        resetImage();
        return;
    }
    if (fileName_.empty()) return;
    refused_ = false;
    refusal_.clear();
    lastCheck_ = monotonicSeconds();
    // The file is read whole, and read again should it change while it is read (its
    // identity before and after differ): what is walked is then one version of the file.
    constexpr int Attempts = 2;
    for (int attempt = 0;; ++attempt) {
        std::string link, reason;
        struct stat before;
        bool known = false;
        const int fd = openDictionary(fileName_, link, reason, &before, &known);
        // Taken before anything can be refused: a refused file is then not tried (and told)
        // again at every check, only once it changes.
        if (known) identity_ = identityOf(before);
        if (!link.empty()) {
            // Remembered as refused, so that it is told once, until the name changes again
            // (the look CheckFile makes: another user's link is looked at as the link it is).
            // A folder on the way that is another user's link leaves no identity to remember.
            struct stat now;
            identity_ = qor::spell::LookAtName(fileName_, &now) ? identityOf(now) : FileIdentity{};
            refuse(link);
            return;
        }
        if (fd < 0 || !known) {
            if (fd >= 0) ::close(fd);
            refuse("the file cannot be read (" + (reason.empty() ? std::string("it is not a regular file") : reason) + ")");
            return;
        }
        const int64_t size = int64_t(before.st_size);
        if (size > kAdmLargestFile) {
            ::close(fd);
            refuse("the file is larger than a main dictionary can be");
            return;
        }
        std::vector<unsigned char> bytes;
        try {
            bytes.resize(size_t(size));
        } catch (const std::bad_alloc&) {
            ::close(fd);
            refuse("not enough memory to read the file");
            return;
        }
        // One byte more than the size told shows a file that grew meanwhile.
        unsigned char beyond = 0;
        const int64_t got = readAt(fd, 0, bytes.data(), bytes.size());
        const int64_t more = got == size ? readAt(fd, size, &beyond, 1) : 0;
        struct stat after;
        const bool same = ::fstat(fd, &after) == 0 && identityOf(after) == identity_;
        ::close(fd);
        if (got < 0) {
            refuse("the file cannot be read (" + std::string(std::strerror(errno)) + ")");
            return;
        }
        if (got != size || more != 0 || !same) {
            if (attempt + 1 < Attempts) continue;
            refuse("the file changed while it was read");
            return;
        }
        bytes_.swap(bytes);
        break;
    }
    // The header as this copy holds it: the file may have been replaced since it was named.
    Header h;
    std::string reason;
    if (!parseHeader(bytes_.data(), bytes_.size(), int64_t(bytes_.size()), h, reason)) {
        refuse(reason);
        return;
    }
    header_ = std::move(h);
    const int64_t size = int64_t(bytes_.size());
    const int64_t e = header_.offsets[kAdmClasses];
    if (size <= e + 4) {
        refuse("the file is shorter than its header says");
        return;
    }
    loaded_ = true;
    view_ = bytes_.data();
    viewSize_ = bytes_.size();
    linkageSize_ = readLE32(view_ + e);
    if (size < e + 4 + int64_t(linkageSize_) + kAdmRootTableSize + kAdmReservedSize) {
        refuse("the file is shorter than its header says");
        return;
    }
    linkage_ = view_ + e + 4;
    std::memcpy(root_, linkage_ + linkageSize_, sizeof root_);
    resetImage();
}

bool TMainDictionary::CheckFile()
{
    lastCheck_ = monotonicSeconds();
    if (fileName_.empty()) return loaded_;
    struct stat st;
    // Looked at as the door reaches it, the way it is read. A file gone missing leaves the copy in
    // use, and so does one that cannot be reached for now; a folder on the way that became another
    // user's link is told, once.
    if (!qor::spell::LookAtName(fileName_, &st)) {
        if (errno != EPERM || refused_) return loaded_;
    } else if (identityOf(st) == identity_ && (loaded_ || refused_)) {
        return loaded_;
    }
    WriteLoaded(false);
    WriteLoaded(true);
    return loaded_;
}

bool TMainDictionary::ready()
{
    // The clock is read every 64th look-up only: a check asks for every word, and a file
    // replaced meanwhile is still noticed within the second, a few words later.
    if ((++lookups_ & 63) == 0 && monotonicSeconds() - lastCheck_ >= kFileCheckSeconds && (loaded_ || refused_))
        CheckFile();
    if (!loaded_ && !refused_) WriteLoaded(true);
    return loaded_;
}

const unsigned char* TMainDictionary::nodeBytes(uint32_t index, int& extra) const
{
    if (!view_ || int64_t(index) >= header_.first[kAdmClasses]) return nullptr;
    // The classes' first indexes never decrease, so the node's class is the last one that
    // starts at or before it; most nodes carry no extra characters and end the search at once.
    int k = 0;
    while (k + 1 < kAdmClasses && header_.first[k + 1] <= int64_t(index)) ++k;
    const int64_t at = header_.offsets[k] + (int64_t(index) - header_.first[k]) * (k + 4);
    if (at < 0 || at + k + 4 > header_.offsets[kAdmClasses]) return nullptr;
    extra = k;
    return view_ + at;
}

bool TMainDictionary::decodeNode(const unsigned char* bytes, int extra, Node& node) const
{
    const uint32_t w = readLE32(bytes);
    node.ch = static_cast<unsigned char>(w & 0xFF);
    node.endsWord = (w >> 31) != 0;
    const uint32_t count = (w >> 28) & 7;
    const uint32_t ref = (w >> 8) & 0xFFFFF;
    node.children = ChildSet();
    if (count > 0) {
        node.children.count = count;
        node.children.reference = ref;
    } else if (ref != kAdmNoChildren) {
        if (ref >= linkageSize_) return false;
        node.children.count = linkage_[ref];
        node.children.reference = ref + 1;
        node.children.viaCountByte = true;
    }
    node.extra = bytes + 4;
    node.extraCount = uint32_t(extra);
    return true;
}

bool TMainDictionary::getNode(uint32_t index, Node& node) const
{
    int extra = 0;
    const unsigned char* bytes = nodeBytes(index, extra);
    return bytes && decodeNode(bytes, extra, node);
}

bool TMainDictionary::readLinkageIndex(uint32_t& position, uint32_t& index) const
{
    const uint64_t l = linkageSize_;
    if (header_.nodes < 65535) {
        if (uint64_t(position) + 2 > l) return false;
        index = readLE16(linkage_ + position);
        position += 2;
        return true;
    }
    if (uint64_t(position) + 1 > l) return false;
    const unsigned b0 = linkage_[position];
    if (b0 >= 0x80) {
        if (uint64_t(position) + 2 > l) return false;
        index = (b0 - 0x80) * 256u + linkage_[position + 1];
        position += 2;
    } else {
        if (uint64_t(position) + 3 > l) return false;
        index = (b0 << 16) | (uint32_t(linkage_[position + 1]) << 8) | linkage_[position + 2];
        position += 3;
    }
    return true;
}

bool TMainDictionary::childIndex(const ChildSet& set, uint32_t i, uint32_t& index) const
{
    // i counts from 0 and is walked in order by the callers; a single child is the reference.
    if (set.count == 1 && !set.viaCountByte) {
        index = set.reference;
        return i == 0;
    }
    uint32_t pos = set.reference;
    for (uint32_t k = 0; k <= i; ++k)
        if (!readLinkageIndex(pos, index)) return false;
    return true;
}

bool TMainDictionary::findChild(const ChildSet& set, unsigned char ch, Node& node) const
{
    if (set.count == 0) return false;
    if (set.count == 1 && !set.viaCountByte) return getNode(set.reference, node) && node.ch == ch;
    // A lookup passes over most children on their character alone (the node's first byte):
    // only the one that matches is read whole.
    uint32_t pos = set.reference;
    for (uint32_t i = 0; i < set.count; ++i) {
        uint32_t index;
        if (!readLinkageIndex(pos, index)) return false;
        int extra = 0;
        const unsigned char* bytes = nodeBytes(index, extra);
        if (bytes && bytes[0] == ch && decodeNode(bytes, extra, node)) return true;
    }
    return false;
}

bool TMainDictionary::walkStored(ChildSet set, const std::string& word, size_t i, int32_t& matched) const
{
    Node node;
    while (i < word.size()) {
        if (!findChild(set, static_cast<unsigned char>(word[i]), node)) return false;
        ++matched;
        ++i;
        if (i == word.size()) return node.endsWord;
        for (uint32_t e = 0; e < node.extraCount; ++e) {
            if (i >= word.size() || static_cast<unsigned char>(word[i]) != node.extra[e]) return false;
            ++matched;
            ++i;
        }
        if (node.children.count == 0) return false;
        set = node.children;
    }
    return false;
}

void TMainDictionary::resetImage()
{
    std::vector<Slot>().swap(slots_);
    std::vector<unsigned char>().swap(slotChars_);
    std::vector<unsigned char>().swap(slotExtras_);
    slotLimit_ = 0;
    if (!loaded_) return;
    // A tree of nodes fills the image at most with each node once; a file whose nodes are
    // shared fills it sooner, and its lookups then go on over the stored bytes (as they do past
    // the slots a link can name).
    slotLimit_ = std::min<size_t>(size_t(header_.first[kAdmClasses]) + kRootSlots, kSlotLinks);
    slots_.resize(kRootSlots);
    slotChars_.resize(kRootSlots + kScanPad);
    for (size_t c = 0; c < kRootSlots; ++c) {
        const unsigned char* r = root_ + 8 * c;
        Slot& s = slots_[c];
        const uint32_t reference = readLE32(r + 4);
        s.info = r[0] != 0 ? SlotEndsWord : 0;
        s.count = r[1];
        // A reference a slot cannot hold stays in the root table, and that first character's
        // lookups go over the stored bytes.
        if (reference < kSlotLinks)
            s.link = reference;
        else
            s.info |= SlotFar;
        slotChars_[c] = static_cast<unsigned char>(c);
    }
}

bool TMainDictionary::readSlot(uint32_t at)
{
    ChildSet set;
    set.count = slots_[at].count;
    set.reference = slots_[at].link;
    set.viaCountByte = (slots_[at].info & SlotViaCountByte) != 0;
    if ((slots_[at].info & SlotFar) || slots_.size() + set.count > slotLimit_ ||
        slotExtras_.size() + size_t(kAdmClasses) * set.count >= kSlotLinks)
        return false;
    const size_t first = slots_.size();
    // The children as a stored lookup meets them: those that read whole, in stored order, up to
    // a reference that leaves the linkage area.
    const auto add = [&](uint32_t index) {
        Node n;
        if (!getNode(index, n)) return;
        Slot s;
        if (n.extraCount <= 3) {
            std::memcpy(s.extra, n.extra, n.extraCount);
        } else {
            const size_t at = slotExtras_.size();
            s.extra[0] = static_cast<unsigned char>(at);
            s.extra[1] = static_cast<unsigned char>(at >> 8);
            s.extra[2] = static_cast<unsigned char>(at >> 16);
            slotExtras_.insert(slotExtras_.end(), n.extra, n.extra + n.extraCount);
        }
        s.link = n.children.reference;
        s.count = static_cast<uint8_t>(n.children.count);
        s.info = uint8_t((n.endsWord ? SlotEndsWord : 0) | (n.children.viaCountByte ? SlotViaCountByte : 0) |
                         n.extraCount << 3);
        slots_.push_back(s);
        // The slot's character takes the first pad byte's place, and the pad grows back.
        slotChars_[slots_.size() - 1] = n.ch;
        slotChars_.push_back(0);
    };
    if (set.count == 1 && !set.viaCountByte) {
        add(set.reference);
    } else {
        uint32_t pos = set.reference;
        for (uint32_t i = 0; i < set.count; ++i) {
            uint32_t index;
            if (!readLinkageIndex(pos, index)) break;
            add(index);
        }
    }
    Slot& s = slots_[at];
    s.link = uint32_t(first);
    s.count = static_cast<uint8_t>(slots_.size() - first);
    s.info = uint8_t((s.info & ~SlotFlags) | (s.info & SlotEndsWord) | SlotRead);
    return true;
}

bool TMainDictionary::internalWordExists(const std::string& word, int32_t& matched)
{
    matched = 0;
    if (!ready() || word.empty()) return false;
    const unsigned char* r = root_ + 8 * static_cast<unsigned char>(word[0]);
    if (word.size() == 1 && r[0] != 0) {
        matched = 1;
        return true;
    }
    if (r[1] == 0) return false;
    matched = 1;
    uint32_t at = static_cast<unsigned char>(word[0]);
    const size_t size = word.size();
    size_t i = 1;
    while (i < size) {
        if (!(slots_[at].info & SlotRead) && !readSlot(at)) {
            ChildSet set;
            set.count = slots_[at].count;
            set.reference = (slots_[at].info & SlotFar) ? readLE32(root_ + 8 * at + 4) : slots_[at].link;
            set.viaCountByte = (slots_[at].info & SlotViaCountByte) != 0;
            return walkStored(set, word, i, matched);
        }
        const Slot& parent = slots_[at];
        // The child found next lies among these slots: fetched while its character is looked
        // for, the two reads from memory overlap instead of following one another (a longer
        // list spans a second cache line).
        __builtin_prefetch(slots_.data() + parent.link);
        if (parent.count > 1) __builtin_prefetch(slots_.data() + parent.link + parent.count - 1);
        const unsigned char* chars = slotChars_.data() + parent.link;
        const unsigned char want = static_cast<unsigned char>(word[i]);
        uint32_t k = 0;
        if (parent.count >= kWideScan) {
            const void* hit = std::memchr(chars, want, parent.count);
            if (!hit) return false;
            k = uint32_t(static_cast<const unsigned char*>(hit) - chars);
        } else {
#ifdef __SSE2__
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
            const unsigned hits =
                unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(want))))) &
                ((1u << parent.count) - 1);
            if (!hits) return false;
            k = uint32_t(__builtin_ctz(hits));
#else
            while (k < parent.count && chars[k] != want) ++k;
            if (k == parent.count) return false;
#endif
        }
        at = parent.link + k;
        const Slot& node = slots_[at];
        ++matched;
        ++i;
        if (i == size) return (node.info & SlotEndsWord) != 0;
        const uint32_t extraCount = extraCountOf(node);
        if (extraCount == 0) continue;
        const unsigned char* extra = extrasOf(node);
        for (uint32_t e = 0; e < extraCount; ++e) {
            if (i >= size || static_cast<unsigned char>(word[i]) != extra[e]) return false;
            ++matched;
            ++i;
        }
    }
    return false;
}

bool TMainDictionary::WordExists(const std::string& word)
{
    int32_t m;
    return internalWordExists(word, m);
}

// Down every child whose character matches in either case. Each letter can branch in two, so
// a budget of visited nodes keeps a hostile dictionary from making the walk exponential.
bool TMainDictionary::capitalsWalk(const ChildSet& set, const std::string& upper, size_t i, int& budget) const
{
    if (set.count == 0) return false;
    const unsigned char want = static_cast<unsigned char>(upper[i]);
    for (uint32_t k = 0; k < set.count; ++k) {
        uint32_t index;
        if (!childIndex(set, k, index)) return false;
        Node node;
        if (--budget < 0) return false;
        if (!getNode(index, node) || qor::spell::upper1252(node.ch) != want) continue;
        // The same reading as an exact look-up: a word ends on a node's own character; its
        // extra characters always lead on to children.
        size_t j = i + 1;
        if (j == upper.size()) {
            if (node.endsWord) return true;
            continue;
        }
        bool same = true;
        for (uint32_t e = 0; e < node.extraCount && same; ++e, ++j)
            same = j < upper.size() &&
                   qor::spell::upper1252(node.extra[e]) == static_cast<unsigned char>(upper[j]);
        if (!same || j >= upper.size()) continue;
        if (capitalsWalk(node.children, upper, j, budget)) return true;
    }
    return false;
}

bool TMainDictionary::WordExistsInCapitals(const std::string& word)
{
    if (!ready() || word.empty()) return false;
    const std::string upper = qor::spell::upperCase(word);
    int budget = 4096;
    for (int first = 0; first < 256; ++first) {
        if (qor::spell::upper1252(static_cast<unsigned char>(first)) != static_cast<unsigned char>(upper[0]))
            continue;
        const unsigned char* r = root_ + 8 * first;
        if (upper.size() == 1) {
            if (r[0] != 0) return true;
            continue;
        }
        if (r[1] == 0) continue;
        ChildSet set;
        set.count = r[1];
        set.reference = readLE32(r + 4);
        if (capitalsWalk(set, upper, 1, budget)) return true;
    }
    return false;
}

int32_t TMainDictionary::WordLength(const std::string& word)
{
    int32_t m;
    internalWordExists(word, m);
    return m;
}

void TMainDictionary::Suggest(const std::string& word, TPhoneticsMap* map, TSuggestionList& list)
{
    if (!map) return;
    targetMap_ = map->GetMapping(word);
    if (targetMap_.size() <= 1) return;
    if (!ready()) return;
    const size_t depth = std::min(word.size(), size_t(std::max(0, map->StartDepth())));
    const std::string prefix = word.substr(0, depth);
    if (prefix.empty()) return;
    // Down the trie along the prefix, from the top node.
    Node node;
    if (!getNode(0, node)) return;
    uint32_t nodeIndex = 0;
    size_t ownAt = 0;  // where the last node's own character stands in the prefix
    size_t i = 0;
    while (i < prefix.size()) {
        const ChildSet set = node.children;
        bool found = false;
        for (uint32_t k = 0; k < set.count && !found; ++k) {
            uint32_t index;
            if (!childIndex(set, k, index)) break;
            Node c;
            if (getNode(index, c) && c.ch == static_cast<unsigned char>(prefix[i])) {
                node = c;
                nodeIndex = index;
                found = true;
            }
        }
        if (!found) return;
        ownAt = i++;
        if (i < prefix.size()) {
            for (uint32_t e = 0; e < node.extraCount; ++e) {
                // A prefix that ends inside the extra characters, or differs, finds nothing.
                if (i >= prefix.size() || static_cast<unsigned char>(prefix[i]) != node.extra[e]) return;
                ++i;
            }
        }
        if (node.children.count == 0) return;
    }
    list_ = &list;
    map_ = map;
    visits_ = 0;
    stopWalk_ = false;
    candidate_ = prefix.substr(0, ownAt);
    internalPrefixWords(nodeIndex, ownAt, 0);
    list_ = nullptr;
    map_ = nullptr;
}

void TMainDictionary::internalPrefixWords(uint32_t nodeIndex, size_t position, int depth)
{
    // Each node of a well-formed trie is met once in a walk: more visits than nodes, or a
    // candidate longer than the buffer, can only come from a corrupt file.
    if (stopWalk_ || depth > int(kCandidateMax) + 1 || ++visits_ > uint64_t(header_.first[kAdmClasses]) + 1) {
        stopWalk_ = true;
        return;
    }
    Node node;
    if (!getNode(nodeIndex, node)) return;
    size_t next = position;
    if (nodeIndex != 0) {
        if (position + 1 + node.extraCount > kCandidateMax) return;
        candidate_.resize(position);
        candidate_ += char(node.ch);
        if (node.endsWord && foundWord()) return;
        candidate_.append(reinterpret_cast<const char*>(node.extra), node.extraCount);
        next = candidate_.size();
    }
    const ChildSet set = node.children;
    if (set.count == 1 && !set.viaCountByte) {
        internalPrefixWords(set.reference, next, depth + 1);
        return;
    }
    uint32_t pos = set.reference;
    for (uint32_t k = 0; k < set.count && !stopWalk_; ++k) {
        uint32_t index;
        if (!readLinkageIndex(pos, index)) return;
        internalPrefixWords(index, next, depth + 1);
    }
}

bool TMainDictionary::foundWord()
{
    const std::string m = map_->GetMapping(candidate_);
    if (m != targetMap_) return m.size() > targetMap_.size();
    if (list_->size() > 500) return true;
    if (std::find(list_->begin(), list_->end(), candidate_) == list_->end()) list_->push_back(candidate_);
    return false;
}
