// The editor's session: the state that the buffers, views and dialogs of one program (or one
// test) share, made by whoever runs them and gone with it.
#pragma once

#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_ui.h"

#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

class TOptionExt;
class TMetaClass;

// The steps of a save that SaveStepProc hears of.
enum TSaveStep {
    SaveStepRecorded = 1,    // in place: the copy of the old text and the record are on disk
    SaveStepWrittenInPlace,  // in place: the document holds the new text, its record not yet gone
    SaveStepTempWritten,     // normal: the temporary file holds the new text, not yet renamed
    SaveStepRenamed,         // normal: renamed over the document, its record not yet gone
    SaveStepRenaming,        // normal: the folder looked at a last time, the rename next
};

// What the libraries above the buffer keep in a session (the view's windows and hooks). A
// session holds one; the view library makes it on first use.
class TMemoSessionPart {
public:
    virtual ~TMemoSessionPart() = default;
    // The session ends; it is still the current one and whole while this runs.
    virtual void EndSession() {}
    // Source goes while this session is not the current one: forget every reference to it.
    virtual void ForgetSource(TCustomMemoSource* Source) { (void)Source; }
};

// Making a session makes it the current one until it ends; the session current before comes
// back then. Sessions end in the reverse order of their making. Where nobody made one (a tool, a
// benchmark, a fuzz target), the first use makes a default session that lasts to the end of the
// process.
//
// A session has option sets of its own: the global instances of the search options, the buffer
// options and the view options that were in force when it began are put aside and come back
// when it ends; the ones made meanwhile (loaded from the settings on first use) are freed then.
// The default session takes over the ones made before it instead.
class TMemoSession {
public:
    TMemoSession();
    ~TMemoSession();
    TMemoSession(const TMemoSession&) = delete;
    TMemoSession& operator=(const TMemoSession&) = delete;

    static TMemoSession& Current();
    // Source is being destroyed: no session refers to it any more.
    static void SourceDestroyed(TCustomMemoSource* Source);
    // Writes the option sets the session made to the settings (the program does this as it
    // ends); only while it is the current session.
    void SaveOptions();

    // The buffer that opened the running modal dialog; cleared when it is destroyed.
    TCustomMemoSource* LastSource = nullptr;
    // The buffer of the view that had the focus last; cleared when that buffer goes.
    TCustomMemoSource* LastFocusedSource = nullptr;
    // Clipboard text kind of this program's last copy.
    TClipFormat ClipSelType = cfStreamSel;
    // The overwrite mode, one for every buffer.
    bool Overwrite = false;
    // True at start: the modal find and replace dialogs are used, not the shared modeless one.
    bool ModalSearchAndReplace = true;
    // When true, the HTML exporter writes no document frame (Html, Head, Title, Body) and no Body
    // background tag, so the output can be pasted into another document.
    bool SkipHtmlHeader = false;
    // The write call of saves; tests put a failing writer here (a full disk).
    TMemoWriteProc MemoWriteProc = ::write;
    // The folder of the records of saves in progress (zcstring_saverecord.h), named by the
    // program; empty: saves go unrecorded, and a save in place, which needs a copy of the old
    // text, fails.
    std::string SaveRecordsFolder;
    // Called as a save passes each of its steps (TSaveStep); tests end the process there to see
    // what a crash at that moment leaves. Null in the program.
    void (*SaveStepProc)(int Step) = nullptr;
    // The buffer UI and the clipboard in force; null for the defaults. Not owned.
    TMemoSourceUI* UI = nullptr;
    TMemoClipboard* Clipboard = nullptr;
    // The clipboard used while none is installed.
    TLocalMemoClipboard LocalClipboard;
    // The view library's part; null until it is first needed.
    std::unique_ptr<TMemoSessionPart> Part;

private:
    struct TTakeOver {};
    explicit TMemoSession(TTakeOver);

    TMemoSession* previous_ = nullptr;
    std::vector<std::pair<const TMetaClass*, TOptionExt*>> putAside_;
};

// The current session.
inline TMemoSession& MemoSession() { return TMemoSession::Current(); }
