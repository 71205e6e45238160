// Texts kept when the editor is told to end where nobody can answer a question (the terminal
// it was started from closed, the session ended, the system shutting down): every modified
// document and scratch pad is written to the "recovered" folder of the user's data folder
// before the editor ends, and the next start offers each back.
//
// Each text is two files: the text itself, as a save would have written it, under a name the
// person can open ("Ab3dEf-page.html"), and a record beside it that names the document it
// belongs to ("Ab3dEf.record"). The text is on disk before its record; a record without its
// text is a text that was never written in full and is dropped.
#pragma once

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
};

// The folder of the texts (created on demand); empty when the user has no data folder.
std::string RecoveryFolder();

// Writes one text and its record, both made durable; throws std::runtime_error with the reason.
void WriteRecoveredText(const TRecoveredText& What, const std::string& Bytes);

// The texts a former run left, oldest first.
std::vector<TRecoveredText> RecoveredTexts();
// The bytes of a recovered text; throws std::runtime_error with the reason.
std::string ReadRecoveredText(const TRecoveredText& Text);
// The text is back in the editor: both files go.
void RemoveRecoveredText(const TRecoveredText& Text);
// The person keeps the text's file: the record goes, so that it is not offered again.
void KeepRecoveredText(const TRecoveredText& Text);

// Catches SIGTERM, SIGHUP and SIGINT and hands each to Handler from the event loop, never from
// inside the signal. A signal that was ignored when the program started (nohup) stays ignored.
void CatchEndingSignals(std::function<void(int Signal)> Handler);
// Ends the program as the signal would have: its default action, raised again.
[[noreturn]] void EndBySignal(int Signal);
