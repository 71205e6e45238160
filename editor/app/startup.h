// The start-up of the editor in three phases around the loading of the engine, the command
// line, and the shut-down that runs when the main window is asked to close. Each phase answers
// an exit code (StartupExitCode) and clears its failure mark when it succeeds; the program
// entry stops at the first phase that leaves the mark set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/app/instance.h"
#include "editor/app/startupcodes.h"

// What the program entry hands the phases.
struct StartupContext {
    std::vector<std::string> arguments;  // the command line, one entry per argument
    std::string workingFolder;           // where relative file names of the arguments start
    InstanceProbe probe;                 // the running editor found, or the socket to listen on
};

// Phase one: hands the command line to a running editor (ExitHandedOver) unless the person
// asks for a second editor or the running one does not take it; ExitEngineWindowOpen while the
// engine's options dialog is open; queues the command line
// (ExitAssociationsRemoved for "-x"); reads the editor settings (ExitSettingsUnreadable).
int StartupPhase1(StartupContext& context, int& failed);
// Phase two: the engine configuration (ExitNoEngineConfiguration when the engine gives none;
// a store the engine could not read is read again, on the defaults it went over to) and its
// default tag database.
int StartupPhase2(int& failed);

// Puts the arguments, in their order, at the front of the command queue, to be run by the
// first idle pass; 0 when the first argument asks to remove the file associations ("-x" and
// whatever follows), which ends the program.
int ProcessCommandLine(uint32_t applicationWindow, const std::vector<std::string>& arguments);

// The positions of the named styles "QorError line", "QorWarning line" and "QorMessage line"
// among the text styles of the first document editor, looked up by phase three; -1 when not
// found. The results mark the lines of messages with them (defined with the results).
extern int ErrorLineStyle;
extern int WarningLineStyle;
extern int MessageLineStyle;

// The question a second start asks before it hands over, when the person wants it asked.
inline constexpr char RunAnotherInstanceCaption[] = "ZEVE Rezevazev: Run Another Instance?";
extern const char* const RunAnotherInstanceText;
// What a start says when the running editor refuses its files because it is closing (after
// "Save Changes?", say): they open in a window of this start's own.
inline constexpr char RunningEditorClosingCaption[] = "ZEVE Rezevazev: Opening In A New Window";
extern const char* const RunningEditorClosingText;
// What a start says when the engine cannot read its options (ExitNoEngineConfiguration).
inline constexpr char NoEngineConfigurationCaption[] = "ZEVE Rezevazev: Cannot Read Options";
extern const char* const NoEngineConfigurationText;
// What a start says when the engine's options dialog is open (ExitEngineWindowOpen).
inline constexpr char CloseWindowFirstCaption[] = "ZEVE Rezevazev: Close Window First";
extern const char* const CloseWindowFirstText;

// Opens the file of a folder (the file alone when the folder is empty) with the desktop. The
// desktop's answer.
int OpenDocumentationFile(uint32_t ownerWindow, const char* fileName, const char* folder);
