// Records of saves in progress, kept in the folder the program names in the session
// (TMemoSession::SaveRecordsFolder: the editor's is "saves" in the user's data folder), so that a save cut
// short (the program killed, the machine stopped) is found at the next start and no text is
// lost or left damaged without a word.
//
// Two kinds of save write a record:
// - A save in place (the file may be written, its folder may not): the old text is first kept
//   in a copy in the records' folder, named after the document ("page.html.Ab3dEf.old"); the
//   copy and then the record are made durable before the document's first byte is written. A
//   finished save removes the copy, then the record.
// - A normal save (a temporary file beside the document, renamed over it): the temporary file
//   carries a recognisable name ("page.html.qor-save-Ab3dEf.tmp") and the record names it. A
//   finished save removes the record. The record is not forced to disk: that is a second
//   journal commit, as dear as the save's own (1 KB: 10-11 ms, 15-21 with it; 10 MB: 24-30 ms,
//   40-48 with it), and only a machine that stops loses it, which leaves a temporary file that
//   is not cleaned (a killed program loses nothing the kernel holds).
//
// A record left behind is judged by what the files hold (a size and a hash of the new text are
// in the record):
// - in place: the document holds the new text or still the old one: nothing was lost, the
//   copy and the record go. Otherwise the document may be damaged: the person is asked.
// - normal: the temporary file holds only part of the new text: the document was never
//   touched, the temporary file and the record go. It holds all of it: the file may be the only
//   copy of the text last saved, and the person is asked.
// Nothing is removed that may hold the only copy of someone's text, and nothing is removed
// that this program did not make (a record names the file; the file must still be a regular
// file with the recognisable name, one link and the owner a save gives it).
//
// Saves hold a shared lock on the records' folder while they run; a review takes it exclusively
// and does nothing while another process saves.
#pragma once

#include "platform/heldfolder.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A save that did not finish and needs the person's word.
struct TUnfinishedSave {
    enum TKind {
        usInPlace,  // the document may be damaged; File is the copy of its old text
        usNewText,  // the document holds its text from before; File holds the new text in full
        usCopyGone  // the document may be damaged and the copy of its old text is gone
    };
    TKind Kind = usInPlace;
    std::string Record;    // the record's path
    std::string Document;  // the document the save wrote
    std::string File;      // the copy of the old text, or the temporary file of the new text
    // usNewText: the document is not as the save found it (changed since, or not known).
    bool DocumentChanged = false;
    // Why no text can go back to the document, a clause after its name ("is now a symbolic
    // link of user nobody to ...", "is now a named pipe, not a regular file", "is no longer in
    // the folder the save wrote in: ..."); empty when it can. The document is reached only
    // through the folder the save wrote in, by no link of another user, and a save in place
    // only in the very file it wrote.
    std::string Refusal;
};

// The folder of the records (created on demand); empty when the program named none or it
// cannot be made.
std::string SaveRecordFolder();

// Looks at the records other saves left behind: removes those that hold nothing to recover
// (with their files, as above) and answers the others. Empty while another process saves.
std::vector<TUnfinishedSave> ReviewUnfinishedSaves();

// Puts the saved text in place: a copy of the old text back into the document (what the
// document holds then is kept first beside the copy, its path answered), or the complete new
// text renamed over the document (a document changed since the save began is kept first in the
// records' folder, its path answered; else an empty answer). The document is looked at again
// first: where it refuses the text now (Refusal), nothing is written. The record goes. Throws
// EFCreateError with the reason when it cannot; the record and the files then stay as they were.
std::string RestoreUnfinishedSave(const TUnfinishedSave& Save);

// The person keeps the files to look at: the record goes, the files stay.
void ForgetUnfinishedSave(const TUnfinishedSave& Save);

// Removes the temporary files that normal saves of Document cut short left behind, where they
// hold only part of a text (a later save of the same document). Nothing while another process
// saves.
void RemoveStaleSaveFiles(const std::string& Document);

// ---- used by the saves ----------------------------------------------------------------------

// Tells the session's step hook that a save reached Step (tests end the process there).
void SaveReachedStep(int Step);

// Random letters that tell the files of one record from those of another.
std::string SaveRecordId();
// A text as one line of a record ("\\" and "\n" for its backslashes and line ends), and back.
std::string EscapeRecordLine(const std::string& Text);
std::string UnescapeRecordLine(const std::string& Line);
// The lines "key value" of a record written in full: its first line is Header and its last
// "end". False for a record cut short or of another kind.
bool ParseRecordLines(const std::string& Text, const char* Header,
                      std::vector<std::pair<std::string, std::string>>& Fields);

// A hash of a text for telling whether a file holds it (not for security).
class TTextHash {
public:
    void Add(const char* Data, size_t Count);
    uint64_t Value() const;

private:
    static constexpr int Lanes = 4;
    static constexpr size_t BlockBytes = 8 * Lanes;
    void block(const char* Data);

    uint64_t state_[Lanes] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                              0x082EFA98EC4E6C89ull};
    char pending_[BlockBytes] = {};
    size_t pendingBytes_ = 0;
    uint64_t length_ = 0;
};
uint64_t TextHash(const std::string& Bytes);
// The size and the hash of what a file holds; false when it cannot be read.
bool FileSizeAndHash(const std::string& Path, uint64_t& Size, uint64_t& Hash);

// One save in progress: holds the folder's shared lock and the record; the destructor removes
// nothing (a save removes its record with Finish once the document is safe).
class TSaveRecord {
public:
    TSaveRecord() = default;
    ~TSaveRecord();
    TSaveRecord(const TSaveRecord&) = delete;
    TSaveRecord& operator=(const TSaveRecord&) = delete;

    // A save in place of the document At names: keeps OldText in a copy in the records' folder
    // and writes the record, both durably. Throws EFCreateError with the reason when it cannot.
    void BeginInPlace(const qor::platform::HeldName& At, const std::string& OldText,
                      const std::string& NewText);
    // A normal save of the document At names: makes the temporary file in At's held folder, at
    // its descriptor (mode 0600, open for writing, its descriptor answered; -1 with errno when it
    // cannot be made), with its recognisable name in TempLeaf, and the record naming it when the
    // records' folder can be had.
    int BeginReplace(const qor::platform::HeldName& At, const std::string& NewText, uid_t Owner,
                     std::string& TempLeaf);

    // The save is done (or undone with nothing left to recover): the copy, then the record go.
    void Finish();
    // The save failed and its files were removed by the save: the record goes too.
    void Abandon() { Finish(); }

    const std::string& CopyPath() const { return copy_; }

private:
    bool lockFolder();
    void unlockFolder();

    std::string folder_;
    int folderFd_ = -1;
    std::string record_;
    std::string copy_;  // in place only
};
