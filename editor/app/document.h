// One open document of the editor: its file (or none), its own text buffer, the kind of text
// it holds, what the editor remembers of the file on disk, the modified state its tab shows
// and its validation result in the engine. Every document lives in the one document list
// that both document tab controls show; the tool runs move a replaced version into the undo
// list.
//
// The operations that read the engine's result back into the document (messages, the
// Messages list, line marks) are in results.h; the engine runs are in validate.h.
#pragma once

#include "editor/app/mainwindow.h"
#include "editor/app/results.h"
#include "foundation/pointerarraymanager.h"
#include "foundation/strstore.h"
#include "platform/datetimeformat.h"
#include "platform/heldfolder.h"

#include <cstdint>
#include <functional>
#include <string>

class TMySource;
class TCustomMemoSource;
class TSimpleParser;
class TTabControl;
class TBarCustomItem;
class msginfoclass;

// Document kinds; only HTML and CSS are validated.
enum DocumentKind {
    KindHTML = 1,
    KindC = 2,
    KindDelphi = 3,
    KindPerl = 4,
    KindJava = 5,
    KindVBScript = 6,
    KindOther = 7,  // an extension in no list
    KindText = 8,
    KindSQL = 9,
    KindNoExtension = 10,
    KindCSS = 11,
};

// Flags of fileinfoclass::GetName, applied in this order, a later one replacing the text.
const int NameSaveName = 0x40;         // the file to save under (a private temp name untitled)
const int NameFilePart = 1;            // the file-name part
const int NameFull = 2;                // the full name
const int NameTabCaption = 0x10;       // the file-name part, "**" when modified
const int NameEmptyForNone = 4;        // an empty text instead of none
const int NameNoModifiedMark = 0x100;  // with NameTabCaption: no "**"
const int NameFullAndEmpty = 0x200;    // NameFull | 8

// Bits of fileinfoclass::state.
const int StatePlaceholder = 1;  // made only so that a tab control is never empty
// Bits of fileinfoclass::doctype.
const int DoctypeXHTML = 1;

// The caption of the notices about a read-only document or file.
inline constexpr char ReadOnlyCaption[] = "ZEVE Rezevazev: Read Only";

// Why a save failed when memory ran out while it made the file's bytes.
inline constexpr char NotEnoughMemoryToSave[] =
    "There is not enough memory to save it. Nothing was written: the file on disk is as it was, and the "
    "document is unchanged and still open. Close other documents or programs, then save again.";

// Why a file could not be opened (or reloaded) when memory ran out while it was read in.
inline constexpr char NotEnoughMemoryToOpen[] =
    "There is not enough memory to open it. Nothing was changed: the file on disk is as it was, and "
    "the documents already open are as they were. Close other documents or programs, then open it "
    "again.";

// Files larger than this are refused instead of loaded: the buffer keeps several bytes per
// character, and a file this large is not a document anyone edits here.
const int64_t MaxDocumentFileSize = 64ll * 1024 * 1024;

class fileinfoclass {
public:
    fileinfoclass(PointerArrayManager* undofiles, PointerArrayManager* filearray);
    ~fileinfoclass();
    fileinfoclass(const fileinfoclass&) = delete;
    fileinfoclass& operator=(const fileinfoclass&) = delete;

    StrStore filename{"[Untitled]"};
    int hasfile = 0;
    TMySource* source = nullptr;
    // The highlighted structure text; made when first asked for (StructureSource).
    TMySource* structuresource = nullptr;
    // Whether StructureSource is to make the structure text, and from which result.
    bool structurepending = false;
    int structurehandle = -1;
    int tabindex = -1;
    int kind = KindOther;
    int doctype = 0;
    int state = 0;
    int undoindex = -1;
    int undoindex2 = -1;
    PointerArrayManager* undofiles = nullptr;
    PointerArrayManager* messages = nullptr;
    // Counts the times the message records were read anew: a record taken from the list
    // before the last read is gone.
    unsigned messagesgeneration = 0;
    PointerArrayManager* filearray = nullptr;
    int kindoverride = -1;
    int sortmode = 0;
    PointerArrayManager* groups = nullptr;
    PointerArrayManager* stylegroups = nullptr;
    int result = -1;
    // The engine's counts of the result, read when the document takes it.
    ResultCounts resultcounts;
    FILETIME filetime{};
    int filetimevalid = 0;
    uint32_t filesize = 0;
    int shownmodified = -1;
    // The file's time and size when the person was last told it changed on disk and kept the
    // editor's text: not asked about again, yet the text on disk is still one the document does
    // not hold, so a save still asks before it replaces it.
    FILETIME toldtime{};
    uint32_t toldsize = 0;
    int toldvalid = 0;
    // Set where the document stands for other bytes than its file holds though the file has
    // the time and size it stands for (a text kept at a signal, put back over a rewrite that
    // gave the file its old time): the hash of the bytes it stands for. The file counts as
    // changed on disk until the document reads or writes it.
    uint64_t otherbyteshash = 0;
    int otherbytesvalid = 0;
    // Why the last load or save failed, for the caller's message.
    std::string lasterror;
    // The file's folder, held since the file was opened or saved under this name (heldfor):
    // every save writes there, whatever the folder's name leads to by then.
    qor::platform::HeldName held;
    std::string heldfor;
    // The file the document last read or wrote there (0 for none).
    dev_t helddevice = 0;
    ino_t heldinode = 0;
    // Empty while the held folder is still where the document's name leads; else words for a
    // box ("the folder "..." is now a symbolic link of user nobody to "..."").
    std::string FolderDrift() const;

    // ---- names and state
    const char* GetName(int flags);
    StrStore GetQuotedName(int flags);
    int HasDiskFile() const { return hasfile == 1 ? 1 : 0; }
    int IsReadOnly() const;
    int IsWritable() const { return IsReadOnly() ? 0 : 1; }
    // The document's file is one this user may not write (its mode or access control list); not
    // said of something other than a file put at its name.
    bool FileReadOnly() const;
    // What the status bar and the caption show as read-only: the buffer or the file.
    bool ShowsReadOnly() const { return IsReadOnly() || FileReadOnly(); }
    void SetReadOnly(int flag);
    int SetStateFlags(int bits, int on);
    int GetInfo(int selector);
    // The tab's modified mark follows the buffer's state.
    void RefreshModifiedMark();
    // The buffer and the tab's mark take this state.
    void SetModified(bool modified);
    int UpdateFileType();
    int UpdateBookmarkMenus(TBarCustomItem* toggleMenu, TBarCustomItem* gotoMenu);
    int ClearLineStyles();
    int CanValidate() const { return kind == KindHTML || kind == KindCSS; }
    int ReleaseUndoEntries();
    int CopyFrom(fileinfoclass* other);
    int RefreshTabCaption(int flags);

    // ---- files
    int LoadFromFile(const char* path, int flags);
    int Save(const char* path, int flags);
    int SetFileTime(const char* path);
    // Takes the file that `newer`, a later version of this document, stands for: its name and
    // the time and size it last saw on disk. A version put back in place of a later one (Undo
    // Last Major Change) must not take the editor's own saves since then for changes on disk.
    void TakeDiskRecord(const fileinfoclass& newer);
    int CheckChangedOnDisk(int flags);
    // True when the file on disk is the one the person was last told of (NoteToldOfDisk).
    bool ToldOfDisk() const;
    void NoteToldOfDisk();
    int Reload();

    // ---- results (results.cpp)
    int SetResult(int handle, int flags);
    int ReadResultTexts(int handle, int flags);
    // The structure text of the result (read-only, highlighted), made on the first call after
    // the result was read; null when the document has no result texts.
    TMySource* StructureSource();
    int ReadMessages(int flags);
    // The result goes (the window hears of it first); with Refreshed the results pages show the
    // document again.
    int ClearResults(ResultPages pages = ResultPages::Kept);
    int GetResultInfo(ResultInfo what);
    int GetStructurePosition(int structureLine, int flags);
    // The result as the results pane shows it (the messages read first when they are not).
    DocumentResult Result(ResultParts parts);
    // A click on a column of the Messages list: the sort mode changes as the click says. -1 for
    // a column that does not sort.
    int SortByColumn(int column);
    int MarkMessageLines();
    int UpdateMessageLines();
    int SetMessageBookmarks();
    int ExportMessagesToClipboard(int flags);
    int UpdateLinks() { return 0; }
    // Puts the buffer's text into an engine job in runs of about 64 KB, checking every call:
    // 0, or the first negative answer of the engine (the job then holds a partial text).
    int PutTextIntoJob(int job);

    // Sniffs the first two lines for an XHTML DOCTYPE.
    void SniffDoctype();

private:
    void showModified(int unmodified);
    int number_;  // unique among the live records: names the untitled temp file
};

int GetFileTypeFromName(const char* name);
int UpdateAllFileTypes(PointerArrayManager* list);
int ApplyMemoSourceOptions(TCustomMemoSource* buffer, int flags);
// The tab stops of the configuration; a list the buffer refuses leaves its stops (1).
int ApplyConfiguredTabStops(TCustomMemoSource* buffer);
int SetupDocumentSource(TCustomMemoSource* buffer);
// The last-write time (as the documents keep it) and the size of a file; false when it cannot
// be read.
bool FileTimeAndSize(const char* path, FILETIME& time, uint32_t& size);
fileinfoclass* FindFileInfoBySource(PointerArrayManager* list, TCustomMemoSource* buffer, int flags);
int AllFilesSaved(PointerArrayManager* list);
int ClearLineStyles(TCustomMemoSource* buffer);
int FindBookmarkLine(TCustomMemoSource* buffer, int id);
// 0 when the buffer loaded the file, -1 (and why in `why`) when it could not.
int LoadMemoSourceFromFile(const char* path, TCustomMemoSource* buffer, int flags,
                           std::string* why = nullptr);
// A large file is read and decoded on a thread of its own while the window that waits for it
// goes on drawing: the watch runs on the waiting thread again and again until the bytes are
// decoded, with the file's name and how far the load has come (0 to 99), and lets the window
// draw for a moment each time; then once more with 100, when the bytes are in or the load failed. Without a watch (or for a smaller file, or a load the watch's
// own events started) the load runs where it is called. The text is the same either way.
using DocumentLoadWatch = std::function<void(const std::string& path, int percent)>;
void SetDocumentLoadWatch(DocumentLoadWatch watch);
bool HasDocumentLoadWatch();
// From this size on a file is loaded on a thread of its own when a watch is set: below it the
// load is over before a person could see a window wait.
const int64_t LoadApartFromBytes = 1ll << 20;
// True while a load waits in the watch.
bool DocumentLoadRunning();
// True once the waiting load's bytes are decoded (and when none waits): the watch may return.
bool DocumentLoadDecoded();
// The delete function of the document lists.
int deleteFileInfo(void* item);
// The document of the list with this canonical file name, found through an index of the names:
// comparing every open document's name made opening N files cost N^2. A document that gets a
// name is told to the index with NoteDocumentName; one whose name changes otherwise (Save As
// and its undoing, a copy of another record) with ForgetDocumentNames, which has the index made
// anew at the next look-up.
fileinfoclass* FindDocumentByName(PointerArrayManager* list, const std::string& name);
void NoteDocumentName(fileinfoclass* document);
void ForgetDocumentNames();
