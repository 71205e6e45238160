#pragma once

// The option classes of one engine configuration, the common head of every object behind an
// engine handle, and the engine-wide settings that belong to no handle (ProgramConfigClass).
//
// Option words are unsigned 32-bit sets of bits. The numbers in the comments are the value
// identifiers through which callers reach each field (option word 1000, integer 4000, text
// 7000 ...). None of these classes has virtual operations.

#include <cstdint>

#include "foundation/strstore.h"

// ---- Object types of the handle head ------------------------------------------------------

const int ObjectTypeNone = -1;
const int ObjectTypeConfiguration = 0;
const int ObjectTypeJob = 1;
const int ObjectTypeResult = 2;

// ---- Option word identifiers -------------------------------------------------------------

const int OptionWordValidator = 1000;      // ValidatorFlags40
const int OptionWordOutput = 1001;         // OutputFlags40
const int OptionWordEntity = 1002;         // EntityFlags40
const int OptionWordGeneral = 1003;        // General flag word
const int OptionWordNetwork = 1004;        // network flag word
const int OptionWordTools = 1005;          // Tools flag word
const int OptionWordLogging = 1006;        // Logging flag word
const int OptionWordNumbered = 1007;       // numbered options (hint word, 12 numbered words)
const int OptionWordValidator250 = 1021;   // ValidatorFlags250
const int OptionWordValidator1022 = 1022;  // validator word 1022 (style checking)

// ---- Defaults ----------------------------------------------------------------------------

const uint32_t DefaultLoggingFlags = 0x1fff4;
const uint32_t DefaultEntityFlags40 = 0x3ffe0007;
const uint32_t DefaultOutputFlags40 = 0x3fe0076b;
const uint32_t DefaultHintFlags = 0x7fffffff;
const uint32_t DefaultValidatorFlags40 = 0x3701eb17;
const int DefaultLineLength = 60;
const int DefaultMaximumErrors = 20;
const int DefaultMaximumWarnings = 20;
const uint32_t DefaultNumberedFlags = 0x7fffffff;
const int DefaultInteger4007 = 50;
const uint32_t DefaultValidatorFlags250 = 0x3fff8000;
const uint32_t DefaultValidatorFlags1022 = 0x3fff8001;
const uint32_t DefaultToolsFlags = 0x7fff;
const int DefaultLineEndKind = 1;
const uint32_t DefaultGeneralFlags = 0x3ffc0005;
const uint32_t DefaultNetworkFlags = 0x7ffe;
const int DefaultNetworkFirstNumber = 30;
const int DefaultNetworkSecondNumber = 15;
const int DefaultProgressLeft = 10;
const int DefaultProgressTop = 10;

// What the options dialog takes for the numbers it edits; a stored number is held to the same.
const int MinLineLength = 20;
const int MaxLineLength = 9999;
const int MinMessageLimit = 1;  // MaximumErrors and MaximumWarnings
const int MaxMessageLimit = 9999;

extern const char* const DefaultDatePicture;     // "ddd',' MMM dd yyyy"
extern const char* const DefaultTimePicture;     // "hh':'mm':'ss tt"
extern const char* const DefaultOutputViewer;    // "xdg-open"
extern const char* const DefaultProxyPort;       // "80"
extern const char* const DefaultConfigFileName;  // "varuvidiroz35.cfg" (install folder)
extern const char* const DefaultLogFileName;     // "log.txt" (per-user data folder)
extern const char* const DefaultOutputFileName;  // "output.txt" (per-user data folder)
extern const char* const EngineVersionText;      // "3.50"

// ---- Bits of the option words ------------------------------------------------------------

// ValidatorFlags40 (1000).
struct ValidatorBits {
    static constexpr uint32_t CheckNesting = 0x1;
    static constexpr uint32_t AllowSpacesAroundEqual = 0x2;
    static constexpr uint32_t StrictComments = 0x4;
    static constexpr uint32_t AllowMultiLineQuotes = 0x8;
    static constexpr uint32_t IgnoreTextInPercents = 0x10;
    static constexpr uint32_t CheckHighASCII = 0x20;
    static constexpr uint32_t RequireOptionalClosingTags = 0x40;
    static constexpr uint32_t TagRangeAlwaysValid = 0x80;
    static constexpr uint32_t CollapseASP = 0x100;
    static constexpr uint32_t TreatAllQuotesEquivalent = 0x200;
    static constexpr uint32_t IgnoreQuotationRequirements = 0x400;
    static constexpr uint32_t AllowSpacesAroundTags = 0x800;
    static constexpr uint32_t FirstTagAnywhere = 0x1000;
    static constexpr uint32_t MivaBlocks = 0x2000;  // "&[" ... "]" recognised (set per document)
    static constexpr uint32_t PhpBlocks = 0x4000;   // PHP blocks collapsed (set per document)
    static constexpr uint32_t EnablePrograms = 0x8000;
    static constexpr uint32_t XMLCompatibility = 0x10000;
    static constexpr uint32_t RequireQuotedAttValues = 0x20000;
    static constexpr uint32_t RequireQuickClose = 0x40000;
    static constexpr uint32_t RequireLowercaseTags = 0x80000;
    static constexpr uint32_t XMLNoSpaceWarning = 0x100000;
    static constexpr uint32_t Cfml = 0x200000;  // CFML (set per document)
    static constexpr uint32_t RequireAttValues = 0x400000;
    // The three bits that stay off until a caller turns them on.
    static constexpr uint32_t ProgramBits = MivaBlocks | PhpBlocks | EnablePrograms;
};

// OutputFlags40 (1001).
struct OutputBits {
    static constexpr uint32_t IncludeHTML = 0x1;
    static constexpr uint32_t ShowComments = 0x2;
    static constexpr uint32_t ShowMessagesAtBottom = 0x4;
    static constexpr uint32_t ShowWarnings = 0x8;
    static constexpr uint32_t ShowCommentWarnings = 0x10;
    static constexpr uint32_t ShowMissingAttWarnings = 0x20;
    static constexpr uint32_t ShowDocumentStructure = 0x40;
    static constexpr uint32_t UseCompactForm = 0x80;
    static constexpr uint32_t ShowEntities = 0x100;
    static constexpr uint32_t ShowExtendedInfo = 0x200;
    static constexpr uint32_t ShowMessages = 0x400;
    static constexpr uint32_t ShowLineNumbers = 0x200000;
    static constexpr uint32_t EnableMessageIDOverride = 0x400000;
};

// EntityFlags40 (1002).
struct EntityBits {
    static constexpr uint32_t AllowDoubleQuote = 0x1;
    static constexpr uint32_t ValidateEntities = 0x2;
    static constexpr uint32_t IncludeUnicode = 0x4;
    static constexpr uint32_t AllowHexadecimalEntities = 0x8;
    static constexpr uint32_t CheckEntitiesInAttValues = 0x20000;
};

// General flag word (1003).
struct GeneralBits {
    static constexpr uint32_t UseVALFiles = 0x1;
    static constexpr uint32_t NeverOpenVALFiles = 0x2;
    static constexpr uint32_t AlwaysOpenViewer = 0x4;
    static constexpr uint32_t IfNoErrorsWarningsDontView = 0x8;
    static constexpr uint32_t OpenViewerMaximized = 0x10;
    static constexpr uint32_t AutosaveHTMLConfig = 0x20;
    static constexpr uint32_t NeverShowProgressBar = 0x40;
};

// Network flag word (1004).
struct NetworkBits {
    static constexpr uint32_t EnableProxy = 0x1;
};

// Logging flag word (1006).
struct LoggingBits {
    static constexpr uint32_t LogErrorMessages = 0x1;
    static constexpr uint32_t LogWarningMessages = 0x2;
    static constexpr uint32_t IncludeHTMLInLog = 0x4;
    static constexpr uint32_t EnableLogging = 0x8;
};

// ValidatorFlags250 (1021).
struct Validator250Bits {
    static constexpr uint32_t ChangeWarningsToErrors = 0x1;
    static constexpr uint32_t IgnoreTagsWithColons = 0x8000;
};

// ---- Classes -----------------------------------------------------------------------------

// The head that every object behind an engine handle begins with.
class ValidatorBaseClass {
public:
    ValidatorBaseClass();

    int objectType;  // ObjectType...; -1 until the derived constructor sets it
    int ownHandle;   // the handle-table slot, -1 until stored
    int lockCount;
    int freePending;  // 1 when a free was asked while the object was locked
    // 1 for a run's private copy of the options: it has a slot like any object, but only the
    // run that made it frees it (a caller's free leaves it), as the run reads it until its
    // result goes.
    int ownedByRun;
};

class LogConfigClass {
public:
    LogConfigClass();
    // Field-by-field copy; 1, or 0 when memory ran out.
    int Assign(const LogConfigClass& other);

    uint32_t Flags40;      // 1006
    StrStore LogFileName;  // 7008
};

class ValidatorConfigClass {
public:
    static const int NumberedWordCount = 6;

    ValidatorConfigClass();
    ValidatorConfigClass(const ValidatorConfigClass& other) = default;
    ValidatorConfigClass& operator=(const ValidatorConfigClass& other) = default;

    uint32_t EntityFlags40;                     // 1002
    uint32_t OutputFlags40;                     // 1001
    uint32_t HintFlags;                         // 1007, numbered options 500-529
    uint32_t ValidatorFlags40;                  // 1000
    int LineLength;                             // 4000
    int MaximumErrors;                          // 4001
    int MaximumWarnings;                        // 4002
    uint32_t NumberedFlags[NumberedWordCount];  // 1007, numbered options 1-180 (1015-1020)
    int Integer4007;                            // 4007
    uint32_t ValidatorFlags250;                 // 1021
    uint32_t ValidatorFlags1022;                // 1022
    StrStore Text1;                             // 7011
    StrStore Text2;                             // 7012
    uint32_t FurtherFlags[NumberedWordCount];   // 1007, numbered options 600-779
};

class ToolsConfigClass {
public:
    ToolsConfigClass();
    // The line-end text of the kind: 1 CR LF, 2 CR, 3 LF; any other kind CR LF.
    const char* GetLineEndText() const;

    StrStore DatePicture;  // registry "DefaultDateFormat"
    StrStore TimePicture;  // registry "DefaultTimeFormat"
    int LineEndKind;       // registry "ConvertToolFileType"
    uint32_t Flags40;      // 1005
};

class GeneralConfigClass {
public:
    GeneralConfigClass();

    uint32_t Flags40;              // 1003
    StrStore DefaultConfigFile;    // 7000
    StrStore OutputViewer;         // 7005
    StrStore OutputFile;           // 7004
    StrStore AlternateConfigFile;  // 7010
};

class NetworkConfigClass {
public:
    NetworkConfigClass();
    // Field-by-field copy of every setting; 1, or 0 when memory ran out.
    int Assign(const NetworkConfigClass& other);
    // With flag bit 1: the first number in decimal, in the number-text buffer; else null.
    const char* GetNumberText(int flags);

    uint32_t Flags;          // 1004 (also integer 4003)
    StrStore ProxyHost;      // 7002
    StrStore ProxyPort;      // 7003
    StrStore ProxyUser;      // 7006
    StrStore ProxyPassword;  // 7007 (memory only, never stored)
    StrStore UserAgent;
    StrStore NumberText;  // holds the text returned for 7009
    int FirstNumber;      // 7009
    int SecondNumber;
};

namespace qor::platform {
class NamedLock;
}

// Engine-wide settings that belong to no handle; one instance for the whole library.
class ProgramConfigClass {
public:
    static const int SemaphoreCount = 4;
    enum SemaphoreIndex {
        GetNewHandleSemaphore = 0,  // "QorGetNewHandleSemaphore"
        RunJobSemaphore = 1,        // "QorRunJobSemaphore"
        RunJobCheckLinksSemaphore = 2,
        RunJobCheckLinks2Semaphore = 3,
    };
    static const char* const SemaphoreNames[SemaphoreCount];

    ProgramConfigClass();
    ~ProgramConfigClass();
    ProgramConfigClass(const ProgramConfigClass&) = delete;
    ProgramConfigClass& operator=(const ProgramConfigClass&) = delete;

    // The named semaphore (a lock of count 1 shared by every process of this user), or null
    // for an index outside 0..3 or when it could not be made.
    qor::platform::NamedLock* GetSemaphore(int index);

    StrStore TempFolder;           // the system's temporary folder, no trailing separator
    StrStore InstallFolder;        // "InstallDirV35", no trailing separator
    StrStore DocumentationFolder;  // install folder + "/Documentation"
    StrStore HelpFilePath;         // "HelpFileRivazoze"
    uint32_t GlobalFlags;          // 26000
    int LanguageIndex;             // 0 English, 1 French; always 0
    int OptionsDialogParent;       // window the options dialog is parented to while created

private:
    qor::platform::NamedLock* semaphores[SemaphoreCount];
};

// The one ProgramConfigClass of the library.
ProgramConfigClass* getProgramConfig();

// Sets the mask bits of a flag word when on is non-zero, else clears them.
void setFlagBits(uint32_t* word, uint32_t mask, int on);

// The engine's user-agent text: with flag 2 "Qor ZEVE Rezevazev Lite (<address>)", without it
// "Qor ZEVE Rezevazev Lite 3.50 (<address>)"; null without flag 1. One engine-wide buffer.
const char* getUserAgentText(int flags);

// What a failed load of a tag database file says of the file, as a sentence: code -3 the file
// could not be read, -2 its content was refused. Empty for any other code.
const char* tagDatabaseLoadReason(int code);

// Default file names: the install folder (or, for files the engine writes, the per-user data
// folder) followed by the name. The folders are read when called.
StrStore installFolderFile(const char* name);
StrStore dataFolderFile(const char* name);
