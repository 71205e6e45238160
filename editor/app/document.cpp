// One open document of the editor: its record, file type, modified state, bookmarks, and
// loading, saving and reloading its file.
#include "editor/app/document.h"

#include "components/editor/buffer/zcstring_encoding.h"
#include "components/editor/syntax/zcparser.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/recovery.h"
#include "editor/app/results.h"
#include "editor/app/tablist.h"
#include "platform/controltext.h"
#include "platform/fileidentity.h"
#include "platform/heldfolder.h"
#include "platform/smallfile.h"
#include "platform/visual/forms.h"
#include "platform/writetarget.h"
#include "toolbars/BarItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <set>
#include <thread>
#include <unordered_map>

namespace {

// The shared answer of GetName.
std::string nameBuffer;

// Numbers of the live records; the lowest free one names the next record.
// The numbers given back below the highest one handed out, and the next above them: the lowest
// free number in logarithmic time (scanning every live number made opening N documents N^2).
struct NumberPool {
    std::set<int> freed;
    int next = 1;
};

NumberPool& numbers()
{
    static NumberPool pool;
    return pool;
}

// The documents with a file by their names. Stale when a name changed without being noted: made
// again from the list at the next look-up.
struct NameIndex {
    std::unordered_map<std::string, fileinfoclass*> documents;
    bool stale = true;
};

NameIndex& nameIndex()
{
    static NameIndex index;
    return index;
}

int takeNumber()
{
    NumberPool& pool = numbers();
    if (pool.freed.empty()) return pool.next++;
    const int n = *pool.freed.begin();
    pool.freed.erase(pool.freed.begin());
    return n;
}

void giveBackNumber(int n)
{
    NumberPool& pool = numbers();
    pool.freed.insert(n);
    // The highest numbers free again shrink the pool instead of staying in it.
    while (!pool.freed.empty() && *pool.freed.rbegin() == pool.next - 1) {
        pool.freed.erase(std::prev(pool.freed.end()));
        --pool.next;
    }
}

const char* fileNamePart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// True when the comma-separated upper-case list holds the extension (without regard to case).
bool listHasExtension(const StrStore& list, const std::string& ext)
{
    const char* s = list.getString();
    while (*s) {
        const char* e = std::strchr(s, ',');
        const size_t n = e ? size_t(e - s) : std::strlen(s);
        if (n == ext.size() && strncasecmp(s, ext.data(), n) == 0) return true;
        if (!e) break;
        s = e + 1;
    }
    return false;
}

// Last-write time and size of an open document's file. Read by name without opening it: an open
// of a device or a pipe another user put at the name can have effects of its own.
void timeAndSizeOf(const struct stat& st, FILETIME& time, uint32_t& size)
{
    // 100-nanosecond steps since 1601, as the remembered times are kept.
    const int64_t ticks =
        (int64_t(st.st_mtim.tv_sec) + 11644473600ll) * 10000000ll + st.st_mtim.tv_nsec / 100;
    time = qor::platform::int64ToFileTime(ticks);
    size = uint32_t(st.st_size);
}

bool statTimeAndSize(const char* path, FILETIME& time, uint32_t& size)
{
    struct stat st;
    if (::stat(path, &st) != 0) return false;
    timeAndSizeOf(st, time, size);
    return true;
}

void setStatus(const std::string& text, int flags)
{
    CurrentMainWindow().ShowNotice(text, std::string(), flags);
}

}  // namespace

bool FileTimeAndSize(const char* path, FILETIME& time, uint32_t& size)
{
    return statTimeAndSize(path, time, size);
}

fileinfoclass* FindDocumentByName(PointerArrayManager* list, const std::string& name)
{
    if (!list) return nullptr;
    NameIndex& names = nameIndex();
    if (names.stale) {
        names.documents.clear();
        for (int i = 0; i < list->getCount(); ++i) {
            auto* f = static_cast<fileinfoclass*>(list->getPointer(i));
            if (f && f->hasfile) names.documents.emplace(f->filename.getString(), f);
        }
        names.stale = false;
    }
    const auto it = names.documents.find(name);
    if (it == names.documents.end()) return nullptr;
    fileinfoclass* f = it->second;
    if (!f->hasfile || name != f->filename.getString()) return nullptr;
    // Only a record in the list is an open document (not a copy in the undo list); its place is
    // kept in tabindex.
    if (f->tabindex >= list->getCount() || list->getPointer(f->tabindex) != f)
        f->tabindex = list->getPointerIndex(f);
    return f->tabindex >= 0 ? f : nullptr;
}

void NoteDocumentName(fileinfoclass* document)
{
    if (document && document->hasfile) nameIndex().documents[document->filename.getString()] = document;
}

void ForgetDocumentNames() { nameIndex().stale = true; }

int deleteFileInfo(void* item)
{
    delete static_cast<fileinfoclass*>(item);
    return 1;
}

int ApplyConfiguredTabStops(TCustomMemoSource* buffer)
{
    if (!buffer || !prg || !prg->cfg) return -1;
    try {
        buffer->SetTabStops(prg->cfg->TabStops.getString());
    } catch (const Exception&) {
        // A list the buffer refuses (not rising, not numbers) leaves the stops it has.
        return 1;
    }
    return 0;
}

int SetupDocumentSource(TCustomMemoSource* buffer)
{
    if (!buffer) return -1;
    // The global options are the starting point only: a buffer that kept following them would
    // take their tab and indent options back whenever the global set is loaded or changed, in
    // place of the editor options the person chose. From here on the document's options change
    // only through ApplyMemoSourceOptions.
    buffer->LoadGlobalOptions();
    buffer->SetUseGlobalOptions(false);
    TStringsOptions o = buffer->GetOptions();
    o &= ~OptionBit(soFindTextAtCursor);
    o |= OptionBit(soOptimalFill) | OptionBit(soUsePrevIndent);
    buffer->SetOptions(o);
    ApplyMemoSourceOptions(buffer, 1 | 2);
    return 0;
}

fileinfoclass::fileinfoclass(PointerArrayManager* undo, PointerArrayManager* list)
    : undofiles(undo), filearray(list), number_(takeNumber())
{
    // Owned by the record, not by the application: each component the application owns hears
    // of every other one made or freed, which made opening N documents N^2.
    source = new TMySource(nullptr);
    SetupDocumentSource(source);
    messages = new PointerArrayManager(DeleteMessageInfo);
    groups = new PointerArrayManager(DeleteGroupName);
    stylegroups = new PointerArrayManager(DeleteGroupName);
    sortmode = GetResultInfo(ResultInfo::DefaultSortMode);
}

fileinfoclass::~fileinfoclass()
{
    // Neither saved nor dismissed: a text kept for this document stays for the next start.
    ReleaseRecoveredTextsOf(this);
    ReleaseUndoEntries();
    ResultPages pages = ResultPages::Kept;
    if (CurrentMainWindow().GetCurrentDocument() == this) pages = ResultPages::Refreshed;
    ClearResults(pages);
    delete structuresource;
    structuresource = nullptr;
    // The message records clear their bookmarks in the buffer, so they go first.
    delete messages;
    messages = nullptr;
    delete groups;
    delete stylegroups;
    delete source;
    source = nullptr;
    giveBackNumber(number_);
    // Leaves the index as it was when this record is not in it under its name.
    NameIndex& names = nameIndex();
    const auto it = names.documents.find(filename.getString());
    if (it != names.documents.end() && it->second == this)
        names.documents.erase(it);
    else if (hasfile)
        names.stale = true;
}

int fileinfoclass::ReleaseUndoEntries()
{
    int r = 0;
    for (int* slot : {&undoindex, &undoindex2}) {
        if (*slot < 0 || !undofiles) continue;
        void* old = undofiles->getPointer(*slot);
        if (!undofiles->setPointer(nullptr, *slot, 0, 0, 0))
            r = -1;
        else
            delete static_cast<fileinfoclass*>(old);
    }
    undoindex = undoindex2 = -1;
    return r;
}

int fileinfoclass::CopyFrom(fileinfoclass* other)
{
    if (!other) return -2;
    filename = other->filename;
    hasfile = other->hasfile;
    ForgetDocumentNames();
    kind = other->kind;
    kindoverride = other->kindoverride;
    doctype = other->doctype;
    state = other->state;
    tabindex = other->tabindex;
    sortmode = other->sortmode;
    undoindex = other->undoindex;
    undoindex2 = other->undoindex2;
    filetime = other->filetime;
    filesize = other->filesize;
    filetimevalid = other->filetimevalid;
    toldtime = other->toldtime;
    toldsize = other->toldsize;
    toldvalid = other->toldvalid;
    otherbyteshash = other->otherbyteshash;
    otherbytesvalid = other->otherbytesvalid;
    undofiles = nullptr;
    filearray = nullptr;
    result = -1;
    messages->clear(0, 0);
    groups->clear(0, 0);
    stylegroups->clear(0, 0);
    return 0;
}

const char* fileinfoclass::GetName(int flags)
{
    if (flags & NameFullAndEmpty) flags |= NameFull | 8;
    bool have = false;
    if (flags & NameSaveName) {
        if (hasfile)
            nameBuffer = filename.getString();
        else {
            std::string folder = (prg && prg->vol) ? prg->vol->TempFolder.getString() : "/tmp";
            nameBuffer = folder + "/" + std::to_string(number_) + ".html";
        }
        have = true;
    }
    if (flags & NameFilePart) {
        nameBuffer = fileNamePart(filename.getString());
        have = true;
    }
    if (flags & NameFull) {
        nameBuffer = filename.getString();
        have = true;
    }
    if (flags & NameTabCaption) {
        // Shown, never used as a name: a control character in it is shown escaped, so that
        // "invoice<U+202E>lmth.exe" does not read "invoiceexe.html" (a line feed stays: the tab
        // row draws it as a blank).
        nameBuffer =
            qor::platform::escapeControls(fileNamePart(filename.getString()), qor::platform::KeepLineFeeds);
        if (!(flags & NameNoModifiedMark) && source && source->GetModified()) nameBuffer += "**";
        have = true;
    }
    if (!have) {
        if (!(flags & NameEmptyForNone)) return nullptr;
        nameBuffer.clear();
    }
    return nameBuffer.c_str();
}

StrStore fileinfoclass::GetQuotedName(int)
{
    StrStore s("\"");
    s << filename << "\"";
    return s;
}

int fileinfoclass::IsReadOnly() const { return source && source->GetReadOnly() ? 1 : 0; }

bool fileinfoclass::FileReadOnly() const
{
    if (!hasfile) return false;
    // Only the page's own file can be read-only. Something else put at its name (another user's
    // named pipe or folder) takes no text for a reason of its own, which a save tells; that the
    // person may not write it says nothing of the page.
    struct stat st;
    if (::lstat(filename.getString(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
    return !qor::platform::mayWrite(filename.getString());
}

void fileinfoclass::SetReadOnly(int flag)
{
    if (source) source->SetROnly(flag != 0);
}

int fileinfoclass::SetStateFlags(int bits, int on)
{
    if (on)
        state |= bits;
    else
        state &= ~bits;
    return 0;
}

void fileinfoclass::SniffDoctype()
{
    doctype = 0;
    if (!source) return;
    for (int i = 0; i < 2 && i < source->GetStrCount(); ++i) {
        const std::string line = MemoToUtf8(source->GetStoredLine(i));
        if (line.size() >= 9 && strncasecmp(line.c_str(), "<!doctype", 9) == 0 &&
            strcasestr(line.c_str(), "xhtml")) {
            doctype |= DoctypeXHTML;
            break;
        }
    }
}

int fileinfoclass::GetInfo(int selector)
{
    switch (selector) {
        case 1: SniffDoctype(); return doctype;
        case 2: return source ? source->GetStrCount() : 0;
        case 3: return result != -1 ? 1 : 0;
        default: return -1;
    }
}

void fileinfoclass::RefreshModifiedMark() { showModified((!source || !source->GetModified()) ? 1 : 0); }

void fileinfoclass::SetModified(bool modified)
{
    if (source) source->SetModified(modified);
    showModified(modified ? 0 : 1);
}

void fileinfoclass::showModified(int unmodified)
{
    if (unmodified != shownmodified || shownmodified == -1) {
        shownmodified = unmodified;
        RefreshTabCaption(1);
    }
}

int fileinfoclass::RefreshTabCaption(int flags)
{
    if (!(flags & 1) || !filearray) return 0;
    // The place kept in tabindex, checked, before a search through every open document.
    if (tabindex < 0 || tabindex >= filearray->getCount() || filearray->getPointer(tabindex) != this)
        tabindex = filearray->getPointerIndex(this);
    const int index = tabindex;
    if (index < 0 || !prg || !prg->vol) return 0;
    UpdateTabName(prg->vol->tabinfoarray, index, filearray, (flags & 2) ? 1 : 0);
    return 0;
}

int ApplyMemoSourceOptions(TCustomMemoSource* buffer, int flags)
{
    if (!buffer) return -1;
    if ((flags & 1) && prg && prg->intf) {
        const int f = prg->intf->Flags40, f2 = prg->intf->Flags2V45;
        struct {
            TStringsOption option;
            bool on;
        } const bits[] = {
            {soAutoIndent, (f & interfaceclass::AutoIndent) != 0},
            {soSmartTab, (f & interfaceclass::SmartTab) != 0},
            {soLimitEOL, (f & interfaceclass::LimitEOL) != 0},
            {soBackUnindents, (f & interfaceclass::BackUnindents) != 0},
            {soUseTabCharacter, (f & interfaceclass::UseTabCharacter) != 0},
            {soCursorOnTabs, (f & interfaceclass::CursorOnTabs) != 0},
            {soPersistentBlocks, (f2 & interfaceclass::PersistentBlocks) != 0},
            {soOverwriteBlocks, (f2 & interfaceclass::OverwriteBlocks) != 0},
        };
        TStringsOptions o = buffer->GetOptions();
        for (const auto& b : bits) o = b.on ? (o | OptionBit(b.option)) : (o & ~OptionBit(b.option));
        // The buffer keeps only one of Use Tab Character and Smart Tab, and which one depends
        // on the options it held before: asking for both again would drop the tab character
        // on the second call (F6, the options dialog's OK). The person's Use Tab Character
        // wins every time, as it does in a fresh buffer.
        if (o & OptionBit(soUseTabCharacter)) o &= ~OptionBit(soSmartTab);
        buffer->SetOptions(o);
    }
    if ((flags & 2) && prg && prg->cfg) {
        buffer->SetDelimeters(prg->cfg->Delimiters.getString());
        ApplyConfiguredTabStops(buffer);
    }
    return 0;
}

int GetFileTypeFromName(const char* name)
{
    if (!name) return KindNoExtension;
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strpbrk(dot, "/\\") || !dot[1]) return KindNoExtension;
    const std::string ext(dot + 1);
    if (!prg || !prg->cfg) return KindOther;
    const prgconfigclass& c = *prg->cfg;
    const struct {
        const StrStore& list;
        int kind;
    } order[] = {
        {c.HTMLExtensions, KindHTML},         {c.TextExtensions, KindText},     {c.CSSExtensions, KindCSS},
        {c.PerlExtensions, KindPerl},         {c.JAVAExtensions, KindJava},     {c.CExtensions, KindC},
        {c.VBScriptExtensions, KindVBScript}, {c.DelphiExtensions, KindDelphi}, {c.SQLExtensions, KindSQL},
    };
    for (const auto& o : order)
        if (listHasExtension(o.list, ext)) return o.kind;
    return KindOther;
}

int fileinfoclass::UpdateFileType()
{
    ApplyMemoSourceOptions(source, 1 | 2);
    const char* name = GetName(14);
    if (name && *name) {
        kind = GetFileTypeFromName(name);
        if (kind == KindOther || kind == KindNoExtension) {
            if (prg && prg->cfg && prg->cfg->NoExtensionFileType >= 0) kind = prg->cfg->NoExtensionFileType;
            if (kindoverride >= 0) kind = kindoverride;
        }
    } else {
        kind = kindoverride >= 0 ? kindoverride : KindOther;
    }
    TSimpleParser* parser = nullptr;
    if (prg && prg->cfg && prg->vol && (prg->cfg->Flags40 & prgconfigclass::SyntaxHighlighting)) {
        const int f = prg->cfg->Flags40;
        volatileclass& v = *prg->vol;
        switch (kind) {
            case KindHTML:
                if (f & prgconfigclass::HTMLSyntaxHighlight) parser = v.HTMLParser;
                break;
            case KindC:
                if (f & prgconfigclass::CSyntaxHighlight) parser = v.CParser;
                break;
            case KindDelphi:
                if (f & prgconfigclass::DelphiSyntaxHighlight) parser = v.DelphiParser;
                break;
            case KindPerl:
                if (f & prgconfigclass::PerlSyntaxHighlight) parser = v.PerlParser;
                break;
            case KindJava:
                if (f & prgconfigclass::JavaSyntaxHighlight) parser = v.JavaScriptParser;
                break;
            case KindVBScript:
                if (f & prgconfigclass::VBScriptSyntaxHighlight) parser = v.VBScriptParser;
                break;
            case KindSQL:
                if (f & prgconfigclass::SQLSyntaxHighlight) parser = v.SqlParser;
                break;
            case KindCSS:
                if (f & prgconfigclass::CSSSyntaxHighlight) parser = CurrentMainWindow().CssSyntaxParser();
                break;
            default: break;
        }
    }
    if (source && source->GetSyntaxParser() != parser) source->SetSyntaxParser(parser);
    MarkMessageLines();
    return 0;
}

int UpdateAllFileTypes(PointerArrayManager* list)
{
    if (!list) return 1;
    bool failed = false;
    for (int i = 0; i < list->getCount(); ++i) {
        auto* f = static_cast<fileinfoclass*>(list->getPointer(i));
        if (f && f->UpdateFileType() != 0) failed = true;
    }
    return failed ? 1 : 0;
}

int fileinfoclass::UpdateBookmarkMenus(TBarCustomItem* toggleMenu, TBarCustomItem* gotoMenu)
{
    if (!source) return -1;
    TMemoPoint pt;
    for (TBarCustomItem* menu : {toggleMenu, gotoMenu}) {
        if (!menu) continue;
        for (int i = 0; i < menu->Count(); ++i) {
            TBarCustomItem* item = menu->Items(i);
            const int n = item->GetTag();
            const bool set = n >= 1 && n <= 10 && source->FindBookMark(n, pt);
            if (menu == toggleMenu)
                item->SetChecked(set);
            else
                item->SetEnabled(set);
        }
    }
    return 0;
}

fileinfoclass* FindFileInfoBySource(PointerArrayManager* list, TCustomMemoSource* buffer, int flags)
{
    if (!list || !buffer || !(flags & 1)) return nullptr;
    for (int i = 0; i < list->getCount(); ++i) {
        auto* f = static_cast<fileinfoclass*>(list->getPointer(i));
        if (f && f->source == buffer) return f;
    }
    return nullptr;
}

int AllFilesSaved(PointerArrayManager* list)
{
    if (!list) return -1;
    for (int i = 0; i < list->getCount(); ++i) {
        auto* f = static_cast<fileinfoclass*>(list->getPointer(i));
        if (f && f->source && f->source->GetModified()) return 0;
    }
    return 1;
}

int ClearLineStyles(TCustomMemoSource* buffer)
{
    if (!buffer) return -1;
    TMemoUpdateScope scope(buffer, 68);
    // A validation clears every line several times over: lines without a style, nearly all,
    // are only looked at.
    const int count = buffer->GetStrCount();
    for (int i = 0; i < count; ++i) {
        const TStringItem* item = buffer->GetStringItem(i);
        if (item && item->LineStyle != 0) buffer->SetLineTextStyle(i, 0);
    }
    return 0;
}

int fileinfoclass::ClearLineStyles() { return ::ClearLineStyles(source); }

int FindBookmarkLine(TCustomMemoSource* buffer, int id)
{
    TMemoPoint pt;
    if (!buffer || !buffer->FindBookMark(id, pt)) return -1;
    return pt.Y + 1;
}

namespace {

DocumentLoadWatch& loadWatch()
{
    static DocumentLoadWatch watch;
    return watch;
}

bool loadRunning = false;
// Set by the loading thread once the bytes are decoded, while a load waits in the watch.
const std::atomic<bool>* loadDecoded = nullptr;

// Reads and decodes the file on a thread of its own; the watch runs here meanwhile. What the
// thread throws is thrown here.
// `held` is the file's open descriptor, where it is read; `path` the name the watch shows.
TDecodedText readAndDecodeApart(const char* path, int held, uint64_t size, qor::platform::SmallFile& file)
{
    const std::string name = path;
    TDecodedText decoded;
    std::atomic<size_t> done{0};
    std::atomic<bool> finished{false};
    loadDecoded = &finished;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            file = qor::platform::readSmallFile(held, uint64_t(MaxDocumentFileSize));
            if (file.ok) decoded = DecodeDocument(file.text, &done);
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true, std::memory_order_release);
    });
    loadRunning = true;
    // The watch works the window's events: what it throws waits until the thread is done with
    // the variables it writes.
    std::exception_ptr watchFailure;
    // The watch runs at least once, so that the window has its turn before any text comes in.
    do {
        const size_t now = done.load(std::memory_order_relaxed);
        try {
            loadWatch()(name, size ? int(std::min<uint64_t>(99, uint64_t(now) * 100 / size)) : 0);
        } catch (...) {
            watchFailure = std::current_exception();
            break;
        }
    } while (!finished.load(std::memory_order_acquire));
    worker.join();
    loadRunning = false;
    loadDecoded = nullptr;
    if (watchFailure) std::rethrow_exception(watchFailure);
    // The end, told once whatever the outcome: the window puts back what it showed before.
    loadWatch()(name, 100);
    if (failure) std::rethrow_exception(failure);
    return decoded;
}

}  // namespace

void SetDocumentLoadWatch(DocumentLoadWatch watch) { loadWatch() = std::move(watch); }

bool HasDocumentLoadWatch() { return bool(loadWatch()); }

bool DocumentLoadRunning() { return loadRunning; }

bool DocumentLoadDecoded() { return !loadDecoded || loadDecoded->load(std::memory_order_acquire); }

int LoadMemoSourceFromFile(const char* path, TCustomMemoSource* buffer, int, std::string* why)
{
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return -1;
    };
    if (!buffer || !path) return fail("No file name.");
    // The file is reached through the door: the person's own links are followed, another user's
    // link at the name or on the way is named and not followed (a page in a shared folder
    // swapped for a link to one of the person's files must not bring that file into its tab),
    // and the file read is the one looked at.
    const qor::platform::HeldName at = qor::platform::holdName(path);
    const std::string quoted = qor::platform::quotedName(path);
    struct stat st;
    if (at.link.foreign) return fail(quoted + " " + qor::platform::notReadThroughLink(at.link) + ".");
    if (!at.ok()) {
        // A missing file or folder is told as before; what the door refuses, in its words.
        if (::stat(path, &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
            return fail("Cannot open file " + quoted + ". " + std::strerror(errno));
        return fail(quoted + " " + at.refusal + ".");
    }
    if (!qor::platform::statLeaf(at, &st))
        return fail("Cannot open file " + quoted + ". " + std::strerror(errno));
    // Only regular files are read: a FIFO or a device would block the loader or never end. What
    // stands there instead is named, and whose it is: another user may have put it there.
    if (!S_ISREG(st.st_mode))
        return fail(quoted + " is " + qor::platform::entryInWords(at, st) +
                    (S_ISDIR(st.st_mode) ? ", not a file." : ", not a regular file."));
    if (st.st_size > MaxDocumentFileSize)
        return fail(quoted + " is too large to edit (" +
                    qor::platform::sizeInWords(uint64_t(st.st_size), uint64_t(MaxDocumentFileSize)) +
                    "; at most " + qor::platform::sizeInWords(uint64_t(MaxDocumentFileSize)) + ").");
    std::string refused;
    const int fd = qor::platform::openLeaf(at, O_RDONLY, &st, &refused);
    if (fd < 0) return fail(quoted + " " + refused + ".");
    struct CloseFd {
        int fd;
        ~CloseFd() { ::close(fd); }
    } opened{fd};
    // The open file itself, by its descriptor: never the name again.
    const int held = fd;
    // Read without blocking and within the size, even when the file was replaced after the look
    // above (a scratch pad's file is in a place other programs can write).
    qor::platform::SmallFile file;
    TDecodedText decoded;
    try {
        if (loadWatch() && !loadRunning && st.st_size >= LoadApartFromBytes)
            decoded = readAndDecodeApart(path, held, uint64_t(st.st_size), file);
        else {
            file = qor::platform::readSmallFile(held, uint64_t(MaxDocumentFileSize));
            if (file.ok) decoded = DecodeDocument(file.text);
        }
    } catch (const std::bad_alloc&) {
        return fail(NotEnoughMemoryToOpen);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (!file.ok) return fail(std::string("\"") + path + "\" " + file.reason + ".");
    file.text = std::string();
    const TStringsOptions old = buffer->GetOptions();
    buffer->SetOptions(old | OptionBit(soUseTabCharacter));
    int r = 0;
    try {
        buffer->LoadDecoded(std::move(decoded));
    } catch (const std::bad_alloc&) {
        // The buffer makes the new lines before it lets the old ones go.
        r = fail(NotEnoughMemoryToOpen);
    } catch (const std::exception& e) {
        r = fail(e.what());
    }
    buffer->SetOptions(old);
    return r;
}

namespace {

std::string fromRoot(const char* path)
{
    if (path[0] == '/') return path;
    char* cwd = ::getcwd(nullptr, 0);
    const std::string folder = cwd ? cwd : "";
    std::free(cwd);
    return (folder == "/" ? std::string() : folder) + "/" + path;
}

}  // namespace

std::string fileinfoclass::FolderDrift() const
{
    if (!hasfile || heldfor != filename.getString()) return std::string();
    return held.folder.drift();
}

int fileinfoclass::LoadFromFile(const char* path, int)
{
    lasterror.clear();
    // The folder is held from the moment the file is opened: the saves write there.
    qor::platform::HeldName at = path ? qor::platform::holdName(fromRoot(path)) : qor::platform::HeldName{};
    struct stat read {};
    if (at.ok() && !at.link.foreign) qor::platform::statLeaf(at, &read);
    if (LoadMemoSourceFromFile(path, source, 1, &lasterror) != 0) return -1;
    held = std::move(at);
    heldfor = path;
    helddevice = read.st_dev;
    heldinode = read.st_ino;
    SetModified(false);
    SetFileTime(path);
    return 0;
}

int fileinfoclass::Save(const char* path, int)
{
    lasterror.clear();
    if (!source || !path) {
        lasterror = "No file name.";
        return -1;
    }
    // The line ends, encoding and final newline stay as the file was read, so that saving
    // never rewrites every line of a file.
    // A name not held yet (a Save As, a document that got its name otherwise) is resolved and
    // its folder held now; the one held since the open is kept, and its file looked at anew
    // within it. A save that fails leaves the hold as it was.
    const bool chosenNow = !held.folder.held() || heldfor != path;
    const qor::platform::HeldName chosen = chosenNow ? qor::platform::holdName(fromRoot(path)) : held;
    const qor::platform::HeldName at =
        chosen.folder.held() && !chosen.leaf.empty() ? qor::platform::besideName(chosen, chosen.leaf) : chosen;
    try {
        source->SaveToHeldFile(at, path,
                               std::make_pair(chosenNow ? dev_t(0) : helddevice, chosenNow ? ino_t(0) : heldinode));
    } catch (const std::bad_alloc&) {
        // The save makes its bytes before it touches the file, and leaves the text alone.
        lasterror = NotEnoughMemoryToSave;
        return -1;
    } catch (const std::exception& e) {
        lasterror = e.what();
        return -1;
    }
    if (chosenNow) {
        held = chosen;
        heldfor = path;
    }
    struct stat written {};
    const bool looked = qor::platform::statLeaf(at, &written);
    helddevice = written.st_dev;
    heldinode = written.st_ino;
    // The time of the file just written, in the folder it was written to: its name may lead
    // elsewhere by now (told below), which is no failure to read a time.
    if (looked && S_ISREG(written.st_mode)) {
        otherbytesvalid = 0;
        timeAndSizeOf(written, filetime, filesize);
        filetimevalid = 1;
    } else {
        SetFileTime(path);
    }
    // The text is on disk: a kept copy of it that was put back here is no longer needed.
    DropRecoveredTextsOf(this);
    // Another user may have swapped the folder's name for a link in the instant between the
    // save's last look and its rename. The text went to the folder held all along, never through
    // the link; but that folder is no longer where its name leads, and the person looking there
    // would not find it: they are told where it is.
    if (const std::string drift = at.folder.drift(); !drift.empty()) {
        const std::string now = at.folder.pathNow();
        CurrentMainWindow().ShowNotice(
            qor::platform::quotedName(path) + " was saved in the folder " +
                (chosenNow ? "chosen for it" : "it was opened from") +
                (now.empty() || now == at.folder.path() ? std::string()
                                                         : ", which is now " + qor::platform::quotedName(now)) +
                "; but " + drift + ". Nothing was written where that name leads now.",
            "ZEVE Rezevazev: Folder Changed", NoticeInformation);
    }
    return 0;
}

int fileinfoclass::SetFileTime(const char* path)
{
    otherbytesvalid = 0;
    if (path && statTimeAndSize(path, filetime, filesize)) {
        filetimevalid = 1;
        return 0;
    }
    setStatus("fileinfoclass::SetFileTime() failed", NoticeError | NoticeStatusOnly);
    filetime = FILETIME{};
    filesize = 0;
    filetimevalid = 0;
    return -1;
}

void fileinfoclass::TakeDiskRecord(const fileinfoclass& newer)
{
    if (&newer == this) return;
    if (filename.getString() != std::string(newer.filename.getString()) || hasfile != newer.hasfile) {
        filename = newer.filename;
        hasfile = newer.hasfile;
        ForgetDocumentNames();
    }
    filetime = newer.filetime;
    filesize = newer.filesize;
    filetimevalid = newer.filetimevalid;
    toldtime = newer.toldtime;
    toldsize = newer.toldsize;
    toldvalid = newer.toldvalid;
    otherbyteshash = newer.otherbyteshash;
    otherbytesvalid = newer.otherbytesvalid;
}

int fileinfoclass::CheckChangedOnDisk(int flags)
{
    if (!hasfile) return 0;
    struct stat st;
    if (::stat(filename.getString(), &st) == 0) {
        FILETIME t;
        uint32_t size;
        if (!statTimeAndSize(filename.getString(), t, size)) return -1;
        return (t.dwLowDateTime != filetime.dwLowDateTime || t.dwHighDateTime != filetime.dwHighDateTime ||
                size != filesize || otherbytesvalid)
                   ? 1
                   : 0;
    }
    if (!(flags & 1)) return 2;
    if (filesize == 0 && !filetimevalid) return 0;
    otherbytesvalid = 0;
    filetime = FILETIME{};
    filesize = 0;
    filetimevalid = 0;
    SetModified(true);
    return 2;
}

bool fileinfoclass::ToldOfDisk() const
{
    FILETIME t;
    uint32_t size;
    return toldvalid && statTimeAndSize(filename.getString(), t, size) &&
           t.dwLowDateTime == toldtime.dwLowDateTime && t.dwHighDateTime == toldtime.dwHighDateTime &&
           size == toldsize;
}

void fileinfoclass::NoteToldOfDisk()
{
    toldvalid = statTimeAndSize(filename.getString(), toldtime, toldsize) ? 1 : 0;
}

int fileinfoclass::Reload()
{
    if (!hasfile) return 0;
    lasterror.clear();
    if (LoadMemoSourceFromFile(filename.getString(), source, 1, &lasterror) != 0) return -1;
    // The text is now the file's: its time and size are the ones the document stands for.
    SetFileTime(filename.getString());
    SetModified(false);
    ClearResults(ResultPages::Refreshed);
    return 1;
}
