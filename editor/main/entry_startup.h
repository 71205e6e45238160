// The parts of the start-up and shut-down that work on the main window: phase three (after the
// main window and the message window exist), the shut-down run by the main window's close
// query, and the idle work of the start-up (the splash window goes, the remote-command queue
// runs).
#pragma once

#include "editor/app/instance.h"
#include "platform/classes/object.h"

class TQorQEForm;
class TMySource;
struct TRecoveredText;

// Phase three: caption and check marks, the result line styles. It cannot fail: 0.
int StartupPhase3(int& failed);

// The caption of the box that says a scratch pad could not be saved at exit.
inline constexpr char ScratchPadNotSavedCaption[] = "ZEVE Rezevazev: Scratch Pad Not Saved";
inline constexpr char ScratchPadChangedCaption[] = "ZEVE Rezevazev: Scratch Pad Changed Elsewhere";

// The main window's close query: saves the session. 1 when the window may close, 0 when the
// person cancelled a save prompt or chose to stay after a scratch pad could not be saved.
int SaveSessionOnExit();
// What the pad holds that its file does not: the text below the note this window last read from
// its file or saved there (without the line Rule a put-back text came under), or the whole text
// when there is no note or the note itself was changed (then What is told which note). Empty
// when only blank lines were added.
std::string PadTextNotSaved(TMySource& Pad, const std::string& Rule, TRecoveredText& What);
// A signal ends the editor: what SaveSessionOnExit keeps once its questions are answered is
// kept, with every document left open and listed for the next start, and nothing asked.
void SaveSessionAtSignal();
// True while SaveSessionOnExit runs (its questions may be up).
bool SessionCloseUnderWay();

// The caption of the start's question about a text kept when a signal ended the editor.
inline constexpr char RecoveredTextCaption[] = "ZEVE Rezevazev: Unsaved Text Kept";

// A signal ends the editor: every modified document and scratch pad is written to the
// recovered texts first (nobody may be there to answer a question), then the program ends.
// Where a text can be kept nowhere, SIGINT and SIGHUP leave the editor running instead (it says
// why on standard error, and takes back the texts it did keep); SIGTERM ends it all the same.
void KeepTextsAndEnd(int Signal);
// The same when the X server went away under the editor (Qt ends the process then): there is
// no staying, whatever could not be kept.
void KeepTextsAtDisplayLoss();
// Offers each text a signal made the editor keep: Yes puts it in a tab (a scratch pad's back
// in its pad), marked modified; No leaves its file for the person and does not ask again.
void OfferRecoveredTexts(TQorQEForm* form);

// What the words of the remote-command queue do in this editor.
RemoteCommandActions EditorRemoteCommands();

// Opens the engine's options dialog for the engine configuration; the owner is the main window
// unless ownerFlags is 1 or 4. True when the dialog answered 1 (it was open already).
bool OpenValidatorOptions(int engineFlags, int ownerFlags);

// Connects the main window to the start-up: its close query runs SaveSessionOnExit, and the idle
// pass first removes the splash window and runs the remote-command queue, then does the main
// window's own idle work.
void ConnectMainWindow(TQorQEForm* form);
