// Driving the validation engine for a document: a wrapper around each engine call the
// document road uses (each shows its own failure box), the validation of a document or of a
// file named by the caller, and the text tools with the undo copy of the document they
// replace.
#pragma once

#include <string>

class fileinfoclass;

// Failure codes of the engine calls; the box shown names the call.
enum EngineFailure {
    FailureOpenConfiguration = 1,
    FailureConfigurationEditor = 2,
    FailureNewHandle = 4,
    FailureSetInteger = 8,
    FailureRunJob = 16,
    FailureFreeHandle = 32,
    FailureSetString = 64,
    FailureGetFlag = 128,
    FailureSetFlag = 256,
    FailureSetString3 = 512,
};

// Flags of ValidateDocument.
const int ValidateQuiet = 2;
const int ValidateByName = 4;
const int ValidateKeepProgress = 0x20;

// Flags of RunTool.
const int ToolReplaceDocument = 1;
const int ToolQuiet = 2;
const int ToolByName = 4;

// `reason`, when given, follows the box's text as a sentence of its own.
void ReportEngineFailure(int code, const std::string& reason = {});
int FreeEngineHandle(int handle, int flags);
int GetEngineFlag(int handle, int identifier, int bit);
int NewEngineJob();
int RunEngineJob(int window, int configuration, int job);
int SetEngineInteger(int handle, int identifier, int value);
int SetEngineString(int handle, int identifier, const char* text);
int SetEngineFlag(int handle, int identifier, int bit, int on);

// Runs the engine over the document (or the file named in ToolFileName) and hands the result
// to the document; the caller shows the counts. 0, negative when the run failed, or
// ValidateReportNotWritten when a file was validated but its report could not be written (the
// engine's box said why, and the status bar says so).
constexpr int ValidateReportNotWritten = 1;
int ValidateDocument(fileinfoclass* document, int flags);
int RunTool(int tool, int flags);
int RevalidateLastFile();

// Puts the version that the last tool run replaced back in place of `current`: 0 done, 1
// nothing to undo, negative when the lists refused (both versions then stay where they were,
// and `failure` names the step).
int UndoMajorChange(fileinfoclass* current, const char** failure);
