// Texts kept when the editor is told to end where nobody can answer a question (the terminal
// it was started from closed, the session ended, the system shutting down): every modified
// document and scratch pad is written to the "recovered" folder of the user's data folder
// before the editor ends, and the next start offers each back. Where the data folder takes no
// file (its disk is full), the text goes to a folder of this user's own in the temporary
// folder, else in the runtime folder (emptied when the session ends, so tried last); the next
// start looks in all three.
//
// Each text is two files: the text itself, as a save would have written it, under a name the
// person can open ("Ab3dEf-page.html"), and a record beside it that names the document it
// belongs to ("Ab3dEf.record"). The text is on disk before its record; a record without its
// text is a text that was never written in full and is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a recovered text belongs to.
struct TRecoveredText {
    std::string Record;    // the record's path
    std::string TextFile;  // the text's path
    std::string Document;  // the document's file; empty for a document that had none
    std::string Title;     // the document's name as its tab showed it, or the scratch pad's
    int ScratchPad = 0;    // 1 or 2 for a scratch pad's text, else 0
    // The document's file as the text stood for it (its time of change, as the document keeps
    // it, and size), so that a file changed since is told at the next start.
    bool DiskKnown = false;
    int64_t DiskTime = 0;
    uint32_t DiskSize = 0;
    // And a hash of its bytes (TextHash), so that a rewrite that kept the time and the size (a
    // copy that keeps times, an unpacker) is told too. Records written before had none: their
    // time and size alone decide.
    bool HashKnown = false;
    uint64_t DiskHash = 0;
    // The device and file number of the document's folder when the text was kept, so that a
    // folder put in its place since is told ("DEV:INO"; empty when not known: records written
    // before, or a folder that could not be reached).
    std::string Folder{};
    // The record cannot be read (damaged, cut short, unreadable): the text was found beside it
    // by its name, and nothing is known of the document it belongs to.
    bool RecordDamaged = false;
    // A scratch pad's text: the pad's whole text, changed within the note its file held (the
    // note's hash, TextHash of its bytes), so that a pad that holds that note as it was takes
    // the text in its place. Not known: the text is what the pad held below its note.
    bool PadNoteKnown = false;
    uint64_t PadNote = 0;
};

// The folders texts are kept in, the first choice first (each created on demand, private to
// this user; a folder that cannot be had is left out).
std::vector<std::string> RecoveryFolders();

// Writes one text and its record, both made durable, in the first folder that takes them;
// answers them as written (Record and TextFile filled in). Where What knows the document's time
// and size and the file still has them, the record also gets the hash of the file's bytes.
// Throws std::runtime_error with the reason of every folder when none does.
TRecoveredText WriteRecoveredText(TRecoveredText What, const std::string& Bytes);

// The texts a former run left, oldest first. Each folder of kept texts that cannot be listed
// goes to Unreadable, with the reason ("FOLDER: REASON").
std::vector<TRecoveredText> RecoveredTexts(std::vector<std::string>* Unreadable = nullptr);
// Whether the document's file changed since the text was kept (another program wrote it);
// false when the text did not remember the file or the file cannot be read.
bool DocumentChangedSinceKept(const TRecoveredText& Text);
// Why the document's name cannot be read or written as it was when the text was kept, a clause
// after the name: another user's link at it or on the way ("is now a symbolic link of user
// nobody to ..."), something that is no regular file there, a folder that is not the one the
// text was kept from. Empty when it can (also when no file is there). The text then goes back
// under the name without anything being read there.
std::string KeptDocumentRefusal(const TRecoveredText& Text);
// The bytes of a recovered text; throws std::runtime_error with the reason.
std::string ReadRecoveredText(const TRecoveredText& Text);
// The text is saved or dismissed: both files go (and this window's claim with them).
void RemoveRecoveredText(const TRecoveredText& Text);
// The person keeps the text's file: the record goes, so that it is not offered again.
void KeepRecoveredText(const TRecoveredText& Text);

// One window of the person offers a kept text and holds it once it is back: it claims the text
// with a lock on its record, which the system lets go when the process ends however it ends,
// so that a text claimed by a window that died is offered again at the next start. False when
// another window has claimed it, this one holds it back already, or the text is gone (put back
// and saved meanwhile).
bool ClaimRecoveredText(const TRecoveredText& Text);
// Lets go of a claim and leaves both files (the person did not answer, or the place for the
// text could not be made).
void ReleaseRecoveredText(const TRecoveredText& Text);
// The text is back in the editor, in what Holder is (a document, a scratch pad): its files stay
// until the holder's text is saved or dismissed (DropRecoveredTextsOf), so that a window that
// dies before loses nothing.
void HoldRecoveredText(const void* Holder, const TRecoveredText& Text);
std::vector<TRecoveredText> RecoveredTextsOf(const void* Holder);
// The holder's text is saved, or the person closed it without saving: its kept texts go.
void DropRecoveredTextsOf(const void* Holder);
// The holder goes without either: its kept texts stay on disk, unclaimed, for the next start.
void ReleaseRecoveredTextsOf(const void* Holder);
// Another holder takes the text's place (a text tool's output replaces the document, an undo
// brings the earlier version back): its kept texts go with the text.
void MoveRecoveredTexts(const void* From, const void* To);

// Catches SIGTERM, SIGHUP and SIGINT and hands each to Handler from the event loop (a box's
// loop too), never from inside the signal. A signal that was ignored when the program started
// (nohup) stays ignored. Called again, Handler takes the place of the one before.
void CatchEndingSignals(std::function<void(int Signal)> Handler);
// A signal caught while no event loop ran (the program ends before its loop reads it): the
// program ends by it now, as EndBySignal does. Nothing when none was caught.
void EndByCaughtSignal();
// Writes Text to standard error, which may be gone by now (its terminal closed, the reader of
// its pipe ended): a write there must not end the program.
void TellOnStandardError(const std::string& Text);
// The folder of this run's own in the temporary folder, removed with what it holds when a
// signal ends the run as at a normal end; empty for none.
void SetRunTempFolder(const std::string& Folder);
// Ends the program as the signal would have: its default action, raised again, once the run's
// temporary folder and an empty folder of kept texts in the temporary folder are removed, and
// the instance socket with its runtime folder there as at a normal end, and the window library's
// runtime folder when this run made it.
[[noreturn]] void EndBySignal(int Signal);
