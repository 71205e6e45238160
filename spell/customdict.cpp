// The user-editable dictionary and its ".adu" file.
#include "spell/customdict.h"

#include "platform/classes/typinfo.h"
#include "platform/controltext.h"
#include "platform/durablefile.h"
#include "platform/fileidentity.h"
#include "platform/heldfolder.h"
#include "platform/namedlock.h"
#include "platform/smallfile.h"
#include "platform/writetarget.h"
#include "spell/spellformats.h"
#include "spell/spellutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

QOR_IMPLEMENT_CLASS(TCustomDictionary, TObject, "Orto") {}

using namespace qor::spell;

std::function<void(const std::string&, const std::string&)> TCustomDictionary::OnSaveFailed;
std::function<void(const std::string&, const std::string&)> TCustomDictionary::OnLoadFailed;

namespace {

// Whether a file of this name could be made: its folder, or the nearest existing folder
// above it (the missing ones are created at the first save), held and writable.
bool canCreate(const std::string& name)
{
    std::string folder = ExtractFileDir(name);
    for (int depth = 0; depth < 256; ++depth) {
        const qor::platform::HeldFolder held = qor::platform::holdFolder(folder);
        if (held.held()) return ::faccessat(held.fd(), ".", W_OK | X_OK, AT_EACCESS) == 0;
        if (errno != ENOENT || folder == "/" || folder == ".") return false;
        folder = ExtractFileDir(folder);
    }
    return false;
}

// Whether a name that was refused is told: something stands there, or another user's link on
// the way hides what does. A file that is simply not there (and cannot be made) is not.
bool worthTelling(const std::string& name)
{
    struct stat st;
    return LookAtName(name, &st) || errno == EPERM;
}

// One lock per dictionary file, shared by every process of the user.
std::string lockNameOf(const std::string& name)
{
    // The file a link of the person's names is the one locked: the link and the file are one
    // dictionary. The walk gives the folder's path with every link on the way followed.
    const qor::platform::HeldName at = qor::platform::holdName(name);
    const std::string path = at.ok() && !at.link.foreign ? at.path : name;
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "spelldict-%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

TCustomDictionary::~TCustomDictionary()
{
    if (modified_ && !fileName_.empty()) Save();
}

TCustomDictionary::FileIdentity TCustomDictionary::identityOf(const std::string& name)
{
    FileIdentity id;
    struct stat st;
    if (!LookAtName(name, &st) || !S_ISREG(st.st_mode)) return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = int64_t(st.st_size);
    id.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

bool TCustomDictionary::readFile(const std::string& name, std::vector<unsigned char>& bytes, std::string& why)
{
    bytes.clear();
    // Reached through the door: another user's link, at the name or on the way, could name any
    // of the person's files, and is said to be what it is, never read through.
    const qor::platform::HeldName at = qor::platform::holdName(name);
    if (at.link.foreign) {
        why = "the dictionary " + qor::platform::quotedName(name) + " " +
              qor::platform::notReadThroughLink(at.link);
        return false;
    }
    std::string refused;
    struct stat st;
    const bool there = at.ok() && qor::platform::statLeaf(at, &st);
    const int fd = there ? qor::platform::openLeaf(at, O_RDONLY, &st, &refused) : -1;
    if (there && fd < 0) {
        why = "the file " + refused;
        return false;
    }
    if (!at.ok() && at.error != ENOENT && at.error != ENOTDIR) {
        why = "the dictionary " + qor::platform::quotedName(name) + " " + at.refusal;
        return false;
    }
    // A file that is not there reads as missing; it is never looked for again by its name.
    if (!there) {
        why = std::string("the file cannot be opened: ") + std::strerror(ENOENT);
        return false;
    }
    // Opened without blocking (a named pipe would wait for a writer), a regular file only, and
    // never read whole above the size a user dictionary may have; the open file itself, by its
    // descriptor.
    const qor::platform::SmallFile file =
        qor::platform::readSmallFile("/proc/self/fd/" + std::to_string(fd), uint64_t(kMaxFileSize));
    ::close(fd);
    if (!file.ok) {
        why = "the file " + file.reason;
        return false;
    }
    try {
        bytes.assign(file.text.begin(), file.text.end());
    } catch (const std::bad_alloc&) {
        why = "out of memory";
        return false;
    }
    return true;
}

bool TCustomDictionary::parseFile(const std::vector<unsigned char>& bytes, Content& out, std::string& why)
{
    const int64_t size = int64_t(bytes.size());
    if (size < kAduEmptyFileSize) {
        why = "the file is too short to be a user dictionary";
        return false;
    }
    if (std::memcmp(bytes.data(), kAduSignature.data(), kAduSignature.size()) != 0 || bytes[119] != 0) {
        why = "the file is not a user dictionary";
        return false;
    }
    const unsigned char* p = bytes.data();
    const int32_t n = int32_t(readLE32(p + 137));
    if (n < 0 || n == 1 || 145 + 4 * int64_t(n) > size) {
        why = "the table size does not fit the file";
        return false;
    }
    const int64_t storeAt = 141 + 4 * int64_t(n);
    const int32_t used = int32_t(readLE32(p + storeAt));
    if (used < 0 || storeAt + 4 + used != size) {
        why = "the word store does not fit the file";
        return false;
    }
    try {
        out.table.resize(size_t(n));
        out.store.assign(p + storeAt + 4, p + size);
    } catch (const std::bad_alloc&) {
        why = "out of memory";
        return false;
    }
    const char* s = out.store.data();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = int32_t(readLE32(p + 141 + 4 * int64_t(i)));
        out.table[size_t(i)] = v;
        if (v == 0 || v == -1) continue;
        if (v < 0 || v >= used) {
            why = "a table slot points outside the word store";
            return false;
        }
        const char kind = s[v - 1];
        if (kind != kIgnore && kind != kExclude && kind != kAutoCorrect) {
            why = "a table slot points at no entry";
            return false;
        }
        const void* end = std::memchr(s + v, 0, size_t(used - v));
        if (!end) {
            why = "an entry runs past the word store";
            return false;
        }
        if (kind == kAutoCorrect) {
            const char* r = static_cast<const char*>(end) + 1;
            if (r >= s + used || !std::memchr(r, 0, size_t(s + used - r))) {
                why = "an auto-correct entry runs past the word store";
                return false;
            }
        }
    }
    return true;
}

bool TCustomDictionary::loadFrom(const std::string& name, std::string& why)
{
    std::vector<unsigned char> bytes;
    FileIdentity before = identityOf(name);
    if (!readFile(name, bytes, why)) return false;
    Content c;
    if (!parseFile(bytes, c, why)) return false;
    table_ = std::move(c.table);
    store_ = std::move(c.store);
    indexValid_ = false;
    // The counts are those of the table, whatever the file claims.
    ignoreCount_ = excludeCount_ = autoCorrectCount_ = wordCount_ = 0;
    for (int32_t v : table_) {
        if (v <= 0) continue;
        ++wordCount_;
        ++*countOf(store_[size_t(v - 1)]);
    }
    fileIdentity_ = before;
    return true;
}

std::vector<unsigned char> TCustomDictionary::serialize() const
{
    std::vector<unsigned char> out(size_t(kAduEmptyFileSize) + table_.size() * 4 + store_.size());
    unsigned char* p = out.data();
    std::memcpy(p, kAduSignature.data(), kAduSignature.size());
    p[119] = 0x00;
    p[120] = 0x1A;
    p += kAduHeaderSize;
    auto put = [&p](uint32_t v) {
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v >> 16);
        p[3] = static_cast<unsigned char>(v >> 24);
        p += 4;
    };
    put(uint32_t(ignoreCount_));
    put(uint32_t(excludeCount_));
    put(uint32_t(autoCorrectCount_));
    put(uint32_t(wordCount_));
    put(uint32_t(table_.size()));
    for (int32_t v : table_) put(uint32_t(v));
    put(uint32_t(store_.size()));
    if (!store_.empty()) std::memcpy(p, store_.data(), store_.size());
    return out;
}

namespace {

// Writes the bytes over the file itself, which keeps every name, owner and attribute it has:
// only the very file that was looked at (a link or another file put there meanwhile is not it).
bool writeInPlace(const qor::platform::HeldName& at, const struct stat& expected, const std::string& bytes,
                  std::string& why)
{
    std::string refused;
    const int fd = qor::platform::openLeaf(at, O_WRONLY, &expected, &refused);
    if (fd < 0) {
        why = "cannot write the dictionary: it " + refused;
        return false;
    }
    if (!qor::platform::overwriteDurably(fd, bytes)) {
        why = std::string("cannot write the dictionary: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        why = std::string("cannot write the dictionary: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool TCustomDictionary::writeAtomic(const std::string& name, std::string& why) const
{
    // A dictionary kept as the person's own symbolic link (a word list shared with others) is
    // written where the link points: the link stays, and every name of the list sees the new
    // words. Another user's link, at the name or on the way, is not written through: it could
    // name any of the person's files, and a dictionary is saved without a question. The whole
    // path is held from here: every step works in the folder that was looked at.
    qor::platform::HeldName at = qor::platform::holdName(name);
    if (!at.ok() && at.error == ENOENT && at.blockedAt.empty()) {
        ADForceDirectories(ExtractFileDir(name));
        at = qor::platform::holdName(name);
    }
    if (at.link.foreign) {
        why = "the dictionary " + qor::platform::quotedName(name) + " is " + qor::platform::linkDescription(at.link) +
              ", and nothing is written through another user's link; the new words are kept until the program "
              "ends";
        return false;
    }
    if (!at.ok()) {
        why = at.error == ELOOP ? "the dictionary's symbolic links go round in a loop"
                                : "the dictionary " + qor::platform::quotedName(name) + " " + at.refusal +
                                      "; the new words are kept until the program ends";
        return false;
    }
    struct stat st;
    const bool exists = qor::platform::statLeaf(at, &st);
    if (exists && !S_ISREG(st.st_mode)) {
        why = "the file is not a regular file; the new words are kept until the program ends";
        return false;
    }
    // A file this user may not write (its mode or access control list) is the person's to
    // keep as it is: a new file renamed over it would change it all the same.
    if (exists && ::faccessat(at.folder.fd(), at.leaf.c_str(), W_OK, AT_EACCESS) != 0) {
        why = "the file is read-only, so it cannot be changed; the new words are kept until the program ends";
        return false;
    }
    const std::vector<unsigned char> serialized = serialize();
    const std::string bytes(serialized.begin(), serialized.end());
    // A new file renamed over the old one keeps the old one whole until the new one is; it is
    // used when it can be the same file to everyone (owner, group, mode, attributes), else the
    // file is written in place.
    qor::platform::FileIdentity identity;
    if (exists) {
        const int fd = qor::platform::openLeaf(at, O_RDONLY, &st, nullptr);
        if (fd < 0) return writeInPlace(at, st, bytes, why);
        identity = qor::platform::readFileIdentity(fd);
        ::close(fd);
        if (!identity.exists || !qor::platform::newFileCanStandIn(identity)) return writeInPlace(at, st, bytes, why);
    }
    qor::platform::HeldWrite file;
    if (!file.create(at, 0644)) {
        if (exists && (file.error() == EACCES || file.error() == EPERM)) return writeInPlace(at, st, bytes, why);
        why = std::string("cannot create a file in the dictionary's folder: ") + std::strerror(file.error());
        return false;
    }
    if (!exists) {
        (void)::fchmod(file.fd(), 0644);
    } else if (!qor::platform::giveIdentity(file.fd(), identity)) {
        file.discard();
        return writeInPlace(at, st, bytes, why);
    }
    if (!file.write(bytes) || !file.finish()) {
        why = std::string("cannot write the dictionary: ") + std::strerror(file.error());
        return false;
    }
    if (!file.commit()) {
        why = std::string("cannot replace the dictionary file: ") + std::strerror(file.error());
        return false;
    }
    return true;
}

bool TCustomDictionary::IsCustomDictionary(const std::string& name)
{
    if (name.empty()) return true;
    // Another user's link, also one that leads nowhere yet, is said to be what it is: the
    // dictionary would be read from or made wherever it points.
    const qor::platform::HeldName at = qor::platform::holdName(name);
    if (at.link.foreign) {
        lastError_ = "the dictionary " + qor::platform::quotedName(name) + " is " + qor::platform::linkDescription(at.link) +
                     ", and no file is read or written through another user's link";
        return false;
    }
    if (!at.blockedAt.empty()) {
        lastError_ = "the dictionary " + qor::platform::quotedName(name) + " " + at.refusal;
        return false;
    }
    if (!identityOf(name).exists) {
        // Another writer may make the file between the two looks: a regular file found now is
        // checked as the file it is, not refused (its owner would then drop every word it adds).
        struct stat st;
        const bool appeared = LookAtName(name, &st);
        if (appeared && !S_ISREG(st.st_mode)) {
            lastError_ = "the file is not a regular file";
            return false;
        }
        if (!appeared) {
            if (!canCreate(name)) {
                lastError_ = "the file cannot be created";
                return false;
            }
            return true;
        }
    }
    std::vector<unsigned char> bytes;
    Content c;
    std::string why;
    if (!readFile(name, bytes, why) || !parseFile(bytes, c, why)) {
        lastError_ = why;
        return false;
    }
    return true;
}

void TCustomDictionary::clearContent()
{
    ignoreCount_ = excludeCount_ = autoCorrectCount_ = wordCount_ = 0;
    store_.clear();
    store_.shrink_to_fit();
    table_.clear();
    table_.shrink_to_fit();
    indexValid_ = false;
    ignoreList_.clear();
    excludeList_.clear();
    autoCorrectList_.clear();
    changes_.clear();
}

void TCustomDictionary::WriteLoaded(bool flag)
{
    if (flag == loaded_) return;
    if (flag) {
        loaded_ = true;
        if (fileName_.empty()) return;
        if (identityOf(fileName_).exists) {
            std::string why;
            if (!loadFrom(fileName_, why)) {
                lastError_ = why;
                clearContent();
                loaded_ = false;
                if (OnLoadFailed) OnLoadFailed(fileName_, why);
            }
        } else if (IsCustomDictionary(fileName_)) {
            fileIdentity_ = FileIdentity();
            modified_ = true;
        } else {
            loaded_ = false;
            if (OnLoadFailed && worthTelling(fileName_)) OnLoadFailed(fileName_, lastError_);
        }
        return;
    }
    // A save that fails keeps everything in memory, so nothing is lost.
    if (modified_ && !fileName_.empty() && !Save()) return;
    modified_ = false;
    clearContent();
    loaded_ = false;
}

bool TCustomDictionary::ensureLoaded()
{
    if (!loaded_) WriteLoaded(true);
    return loaded_;
}

void TCustomDictionary::WriteFilename(const std::string& name)
{
    if (!IsCustomDictionary(name)) {
        // A file that is there but refused (damaged, not a dictionary) is told: the engine
        // leaves it out, and its words and the words added to it would go without a word.
        if (OnLoadFailed && worthTelling(name)) OnLoadFailed(name, lastError_);
        return;
    }
    const bool wasLoaded = loaded_;
    if (loaded_) {
        WriteLoaded(false);
        if (loaded_) return;  // the old file could not be saved: keep it
    }
    fileName_ = name;
    fileIdentity_ = FileIdentity();
    if (wasLoaded) WriteLoaded(true);
}

int32_t* TCustomDictionary::countOf(char kind)
{
    static int32_t sink;
    switch (kind) {
        case kIgnore: return &ignoreCount_;
        case kExclude: return &excludeCount_;
        case kAutoCorrect: return &autoCorrectCount_;
        default: sink = 0; return &sink;
    }
}

std::string TCustomDictionary::StringFromStreamPos(int32_t position) const
{
    if (position < 1 || size_t(position) >= store_.size()) return {};
    const char* s = store_.data() + position;
    const void* end = std::memchr(s, 0, store_.size() - size_t(position));
    return end ? std::string(s, static_cast<const char*>(end)) : std::string();
}

bool TCustomDictionary::FindWord(char kind, const std::string& word, int32_t& position, int32_t& slot)
{
    position = slot = -1;
    if (!ensureLoaded()) return false;
    const int32_t n = int32_t(table_.size());
    if (n <= 0 || word.find('\0') != std::string::npos) return false;
    int32_t s = HashString(word, n);
    const int32_t step = SecondaryHash(s);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = table_[size_t(s)];
        if (v == 0) return false;
        if (v > 0) {
            const char* at = store_.data() + v;
            if (std::strncmp(at, word.c_str(), word.size() + 1) == 0) {
                position = v;
                slot = s;
                return kind == kAnyKind || store_[size_t(v - 1)] == kind;
            }
        }
        s = int32_t((int64_t(s) + step) % n);
    }
    return false;
}

bool TCustomDictionary::insertPosition(std::vector<int32_t>& table, int32_t position) const
{
    const int32_t n = int32_t(table.size());
    if (n <= 0) return false;
    const std::string word = StringFromStreamPos(position);
    int32_t s = HashString(word, n);
    if (table[size_t(s)] > 0) {
        const int32_t step = SecondaryHash(s);
        int32_t k = 0;
        while (table[size_t(s)] != 0) {
            if (++k >= n) return false;
            s = int32_t((int64_t(s) + step) % n);
        }
    }
    table[size_t(s)] = position;
    return true;
}

bool TCustomDictionary::growTable()
{
    int64_t size = int64_t(table_.size());
    for (;;) {
        const uint32_t next = GetNextPrime(uint32_t(size));
        if (int64_t(next) <= size) return false;
        std::vector<int32_t> t;
        try {
            t.assign(next, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        bool ok = true;
        for (int32_t v : table_)
            if (v > 0 && !insertPosition(t, v)) {
                ok = false;
                break;
            }
        if (ok) {
            table_ = std::move(t);
            indexValid_ = false;
            return true;
        }
        size = next;  // a table that cannot hold them all: one size larger
    }
}

bool TCustomDictionary::AddWord(char kind, const std::string& word, const std::string& replacement)
{
    if (!ensureLoaded()) return false;
    // An entry of another kind would be counted nowhere and listed nowhere.
    if (kind != kIgnore && kind != kExclude && kind != kAutoCorrect) return false;
    if (word.size() + replacement.size() > kMaxEntryBytes) return false;
    if (word.empty() || word.find('\0') != std::string::npos || replacement.find('\0') != std::string::npos)
        return false;
    int32_t pos, slot;
    if (FindWord(kAnyKind, word, pos, slot)) return false;
    std::string record(1, kind);
    record += word;
    record += '\0';
    if (kind == kAutoCorrect) {
        record += replacement;
        record += '\0';
    }
    if (store_.size() + record.size() >= size_t(INT32_MAX) - 65535) return false;
    const int32_t position = int32_t(store_.size()) + 1;
    try {
        store_.insert(store_.end(), record.begin(), record.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++wordCount_;
    bool ok = true;
    if (4 * int64_t(wordCount_) >= int64_t(table_.size())) ok = growTable();
    if (ok && !insertPosition(table_, position)) ok = growTable() && insertPosition(table_, position);
    if (!ok) {
        store_.resize(size_t(position - 1));
        --wordCount_;
        return false;
    }
    // The kind's count follows every entry that goes in, whoever adds it: it is written in the
    // file's header, and the stored counts must say what the table holds.
    ++*countOf(kind);
    if (indexValid_) {
        if (kind == kIgnore)
            ignoreList_.push_back(position);
        else if (kind == kExclude)
            excludeList_.push_back(position);
        else
            autoCorrectList_.push_back(position);
    }
    return true;
}

bool TCustomDictionary::RemoveWord(char kind, const std::string& word)
{
    int32_t pos, slot;
    if (!FindWord(kind, word, pos, slot)) return false;
    indexValid_ = false;
    table_[size_t(slot)] = -1;
    --wordCount_;
    // The count of the kind the entry had (a removal of any kind names none).
    --*countOf(store_[size_t(pos - 1)]);
    return true;
}

bool TCustomDictionary::addEntry(char kind, const std::string& word, const std::string& replacement, Op op)
{
    if (!AddWord(kind, word, replacement)) return false;
    if (!fileName_.empty()) changes_.push_back({op, word, replacement});
    modified_ = true;
    return true;
}

bool TCustomDictionary::removeEntry(char kind, const std::string& word, Op op)
{
    if (!RemoveWord(kind, word)) return false;
    if (!fileName_.empty()) changes_.push_back({op, word, {}});
    modified_ = true;
    return true;
}

bool TCustomDictionary::AddIgnore(const std::string& word) { return addEntry(kIgnore, word, {}, Op::AddI); }
bool TCustomDictionary::AddExclude(const std::string& word) { return addEntry(kExclude, word, {}, Op::AddE); }
bool TCustomDictionary::AddAutoCorrect(const std::string& word, const std::string& replacement)
{
    return addEntry(kAutoCorrect, word, replacement, Op::AddA);
}
bool TCustomDictionary::RemoveIgnore(const std::string& word)
{
    return removeEntry(kIgnore, word, Op::RemoveI);
}
bool TCustomDictionary::RemoveExclude(const std::string& word)
{
    return removeEntry(kExclude, word, Op::RemoveE);
}
bool TCustomDictionary::RemoveAutoCorrect(const std::string& word)
{
    return removeEntry(kAutoCorrect, word, Op::RemoveA);
}

void TCustomDictionary::replay(const Change& c)
{
    switch (c.op) {
        case Op::AddI: AddIgnore(c.word); break;
        case Op::AddE: AddExclude(c.word); break;
        case Op::AddA: AddAutoCorrect(c.word, c.replacement); break;
        case Op::RemoveI: RemoveIgnore(c.word); break;
        case Op::RemoveE: RemoveExclude(c.word); break;
        case Op::RemoveA: RemoveAutoCorrect(c.word); break;
        case Op::Clear: RemoveAll(); break;
    }
}

void TCustomDictionary::SetupIndexLists()
{
    if (indexValid_) return;
    if (!ensureLoaded()) return;
    ignoreList_.clear();
    excludeList_.clear();
    autoCorrectList_.clear();
    ignoreList_.reserve(size_t(std::max(0, ignoreCount_)) + 256);
    excludeList_.reserve(size_t(std::max(0, excludeCount_)) + 256);
    autoCorrectList_.reserve(size_t(std::max(0, autoCorrectCount_)) + 256);
    for (int32_t v : table_) {
        if (v <= 0) continue;
        switch (store_[size_t(v - 1)]) {
            case kIgnore: ignoreList_.push_back(v); break;
            case kExclude: excludeList_.push_back(v); break;
            case kAutoCorrect: autoCorrectList_.push_back(v); break;
            default: break;
        }
    }
    indexValid_ = true;
}

const std::vector<int32_t>& TCustomDictionary::indexOf(char kind)
{
    SetupIndexLists();
    if (kind == kIgnore) return ignoreList_;
    if (kind == kExclude) return excludeList_;
    return autoCorrectList_;
}

int32_t TCustomDictionary::ReadIgnoreCount() { return int32_t(indexOf(kIgnore).size()); }
int32_t TCustomDictionary::ReadExcludeCount() { return int32_t(indexOf(kExclude).size()); }
int32_t TCustomDictionary::ReadAutoCorrectCount() { return int32_t(indexOf(kAutoCorrect).size()); }

std::string TCustomDictionary::GetIgnoreWord(int32_t index)
{
    const auto& l = indexOf(kIgnore);
    return index >= 0 && size_t(index) < l.size() ? StringFromStreamPos(l[size_t(index)]) : std::string();
}

std::string TCustomDictionary::GetExcludeWord(int32_t index)
{
    const auto& l = indexOf(kExclude);
    return index >= 0 && size_t(index) < l.size() ? StringFromStreamPos(l[size_t(index)]) : std::string();
}

std::string TCustomDictionary::GetAutoCorrectWord(int32_t index, std::string& replacement)
{
    replacement.clear();
    const auto& l = indexOf(kAutoCorrect);
    if (index < 0 || size_t(index) >= l.size()) return {};
    const int32_t v = l[size_t(index)];
    std::string w = StringFromStreamPos(v);
    replacement = StringFromStreamPos(v + int32_t(w.size()) + 1);
    return w;
}

bool TCustomDictionary::IgnoreExists(const std::string& word)
{
    int32_t p, s;
    return FindWord(kIgnore, word, p, s);
}

bool TCustomDictionary::ExcludeExists(const std::string& word)
{
    // Asked for every accepted word of a check, and most dictionaries hold no exclude word:
    // the kept list of them answers that without hashing the word.
    if (indexOf(kExclude).empty()) return false;
    int32_t p, s;
    return FindWord(kExclude, word, p, s);
}

bool TCustomDictionary::AutoCorrectExists(const std::string& word, std::string& replacement)
{
    int32_t p, s;
    if (!FindWord(kAutoCorrect, word, p, s)) return false;
    replacement = StringFromStreamPos(p + int32_t(word.size()) + 1);
    return true;
}

void TCustomDictionary::RemoveAll()
{
    if (!ensureLoaded()) return;
    ignoreCount_ = excludeCount_ = autoCorrectCount_ = wordCount_ = 0;
    table_.clear();
    store_.clear();
    indexValid_ = false;
    ignoreList_.clear();
    excludeList_.clear();
    autoCorrectList_.clear();
    changes_.clear();
    // Emptied, then whatever follows: replayed in that order on another writer's file.
    if (!fileName_.empty()) changes_.push_back({Op::Clear, {}, {}});
}

bool TCustomDictionary::failSave(const std::string& why)
{
    lastError_ = why;
    if (OnSaveFailed) OnSaveFailed(fileName_, why);
    return false;
}

bool TCustomDictionary::Save()
{
    if (!modified_) return true;
    if (fileName_.empty()) {
        modified_ = false;
        changes_.clear();
        return true;
    }
    qor::platform::NamedLock lock(lockNameOf(fileName_));
    if (lock.acquire(10000) != qor::platform::LockResult::Acquired)
        return failSave("the dictionary is locked by another program");
    const FileIdentity now = identityOf(fileName_);
    std::string why;
    if (!now.exists || now == fileIdentity_) {
        if (!writeAtomic(fileName_, why)) {
            lock.release();
            return failSave(why);
        }
    } else {
        // Another writer changed the file: replay this dictionary's changes on its content.
        std::unique_ptr<TCustomDictionary> other(CreateInstance());
        if (!other->loadFrom(fileName_, why)) {
            lock.release();
            return failSave("the dictionary file was changed by another program and cannot be read: " + why);
        }
        other->loaded_ = true;
        for (const Change& c : changes_) other->replay(c);
        if (!other->writeAtomic(fileName_, why)) {
            lock.release();
            return failSave(why);
        }
    }
    lock.release();
    modified_ = false;
    changes_.clear();
    lastError_.clear();
    return true;
}

bool TCustomDictionary::SaveAs(const std::string& name)
{
    if (name.empty() || !ensureLoaded()) return false;
    qor::platform::NamedLock lock(lockNameOf(name));
    if (lock.acquire(10000) != qor::platform::LockResult::Acquired) {
        lastError_ = "the dictionary is locked by another program";
        return false;
    }
    std::string why;
    const bool ok = writeAtomic(name, why);
    lock.release();
    if (!ok) lastError_ = why;
    return ok;
}
