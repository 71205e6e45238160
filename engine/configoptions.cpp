// The option classes of one engine configuration, the common head of every object behind an engine
// handle, and the engine-wide settings that belong to no handle (ProgramConfigClass).
#include "engine/configoptions.h"

#include <cstdio>
#include <new>

#include "foundation/allocation.h"
#include "platform/folders.h"
#include "platform/namedlock.h"

// Gives new option objects their default values, copies the logging and network options field by
// field, and keeps the settings shared by the whole library in one object made on first use.
// Default file paths are built while an option object is constructed: the configuration file path
// reads InstallFolder from that shared object, while log and output paths use the per-user data
// folder. InstallFolder therefore has to be filled before a configuration is created, as later
// changes do not reach paths already built.
const char* const DefaultDatePicture = "ddd',' MMM dd yyyy";
const char* const DefaultTimePicture = "hh':'mm':'ss tt";
// On this system documents and result files are shown by the desktop's opener.
const char* const DefaultOutputViewer = "xdg-open";
const char* const DefaultProxyPort = "80";
const char* const DefaultConfigFileName = "varuvidiroz35.cfg";
const char* const DefaultLogFileName = "log.txt";
const char* const DefaultOutputFileName = "output.txt";
const char* const EngineVersionText = "3.50";

namespace {

// The maker's address carried by the user-agent text.
const char* const MakerAddress = "https://www.velmora.example/";

// The slash is added without looking at the folder's end, so folders should come without a
// trailing one: "/opt/qor" and "log.txt" give "/opt/qor/log.txt". A null name gives the folder and
// the slash alone.
StrStore joinFolder(const std::string& folder, const char* name)
{
    StrStore result(folder.c_str());
    result << "/" << (name ? name : "");
    return result;
}

}  // namespace

const char* tagDatabaseLoadReason(int code)
{
    if (code == -3) return "The file does not exist or cannot be read.";
    if (code == -2)
        return "The file contains corrupt data, is not a configuration file, or is for a different "
               "version of Qor ZEVE Rezevazev.";
    // An empty string rather than null, so the result can be appended to a message without a
    // check.
    return "";
}

StrStore installFolderFile(const char* name)
{
    return joinFolder(getProgramConfig()->InstallFolder.getString(), name);
}

StrStore dataFolderFile(const char* name)
{
    // Files the engine writes live in the per-user data folder: an installed program folder
    // is read-only.
    return joinFolder(qor::platform::userDataDir(), name);
}

// ---- ValidatorBaseClass -------------------------------------------------------------------

ValidatorBaseClass::ValidatorBaseClass()
    : objectType(ObjectTypeNone), ownHandle(-1), lockCount(0), freePending(0), ownedByRun(0)
{}

// ---- LogConfigClass -----------------------------------------------------------------------

LogConfigClass::LogConfigClass()
    : Flags40(DefaultLoggingFlags), LogFileName(dataFolderFile(DefaultLogFileName))
{}

int LogConfigClass::Assign(const LogConfigClass& other)
{
    // Assigning an object to itself counts as success and touches nothing.
    if (this == &other) return 1;
    Flags40 = other.Flags40;
    // The flags are already copied by now, so a result of 0 means a partly updated object, not an
    // unchanged one.
    return LogFileName.setString(other.LogFileName.getString());
}

// ---- ValidatorConfigClass -----------------------------------------------------------------

ValidatorConfigClass::ValidatorConfigClass()
    : EntityFlags40(DefaultEntityFlags40),
      OutputFlags40(DefaultOutputFlags40),
      HintFlags(DefaultHintFlags),
      ValidatorFlags40(DefaultValidatorFlags40),
      LineLength(DefaultLineLength),
      MaximumErrors(DefaultMaximumErrors),
      MaximumWarnings(DefaultMaximumWarnings),
      Integer4007(DefaultInteger4007),
      ValidatorFlags250(DefaultValidatorFlags250),
      ValidatorFlags1022(DefaultValidatorFlags1022)
{
    // One loop serves both arrays because they have the same length. The default 0x7fffffff sets
    // bits 0 to 30, which covers the 30 options GetNumberedOptionWord places in each word, so
    // every numbered option starts on.
    for (int i = 0; i < NumberedWordCount; ++i) {
        NumberedFlags[i] = DefaultNumberedFlags;
        FurtherFlags[i] = DefaultNumberedFlags;
    }
}

// ---- ToolsConfigClass ---------------------------------------------------------------------

ToolsConfigClass::ToolsConfigClass()
    : DatePicture(DefaultDatePicture),
      TimePicture(DefaultTimePicture),
      LineEndKind(DefaultLineEndKind),
      Flags40(DefaultToolsFlags)
{}

const char* ToolsConfigClass::GetLineEndText() const
{
    switch (LineEndKind) {
        case 2: return "\r";
        case 3: return "\n";
        // Kind 1 and any unexpected stored value, such as 0 or 7, share this ending, so the result
        // is never null.
        default: return "\r\n";
    }
}

// ---- GeneralConfigClass -------------------------------------------------------------------

GeneralConfigClass::GeneralConfigClass()
    : Flags40(DefaultGeneralFlags),
      DefaultConfigFile(installFolderFile(DefaultConfigFileName)),
      OutputViewer(DefaultOutputViewer),
      OutputFile(dataFolderFile(DefaultOutputFileName))
{}

// ---- NetworkConfigClass -------------------------------------------------------------------

NetworkConfigClass::NetworkConfigClass()
    : Flags(DefaultNetworkFlags),
      ProxyPort(DefaultProxyPort),
      UserAgent(getUserAgentText(1)),
      FirstNumber(DefaultNetworkFirstNumber),
      SecondNumber(DefaultNetworkSecondNumber)
{}

int NetworkConfigClass::Assign(const NetworkConfigClass& other)
{
    if (this == &other) return 1;
    Flags = other.Flags;
    int ok = UserAgent.setString(other.UserAgent.getString());
    // The &= does not short-circuit: every text is still copied after one has failed, and a single
    // 0 makes the final result 0. NumberText is left out because GetNumberText rebuilds it from
    // FirstNumber.
    ok &= ProxyHost.setString(other.ProxyHost.getString());
    ok &= ProxyPassword.setString(other.ProxyPassword.getString());
    ok &= ProxyPort.setString(other.ProxyPort.getString());
    ok &= ProxyUser.setString(other.ProxyUser.getString());
    FirstNumber = other.FirstNumber;
    SecondNumber = other.SecondNumber;
    return ok;
}

const char* NetworkConfigClass::GetNumberText(int flags)
{
    if (!(flags & 1)) return nullptr;
    // The text lives in a member, so the returned pointer depends on this object and the next call
    // rewrites it. With the default FirstNumber of 30 the text is "30".
    NumberText.setNumber(FirstNumber);
    return NumberText.getString();
}

// ---- ProgramConfigClass -------------------------------------------------------------------

const char* const ProgramConfigClass::SemaphoreNames[SemaphoreCount] = {
    "QorGetNewHandleSemaphore",
    "QorRunJobSemaphore",
    "QorRunJobCheckLinksSemaphore",
    "QorRunJobCheckLinks2Semaphore",
};

// Only the temporary folder and the locks are set up here; the install, documentation and help
// paths start empty and must be filled by other code.
ProgramConfigClass::ProgramConfigClass() : GlobalFlags(0), LanguageIndex(0), OptionsDialogParent(0)
{
    // Trailing slashes are stripped because paths are joined with their own: "/tmp/" becomes
    // "/tmp". The size test keeps a bare "/" from becoming empty.
    std::string temp = qor::platform::tempDir();
    while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
    TempFolder.setString(temp.c_str());
    for (int i = 0; i < SemaphoreCount; ++i)
        semaphores[i] = qor::memory::create<qor::platform::NamedLock>(SemaphoreNames[i]);
}

ProgramConfigClass::~ProgramConfigClass()
{
    for (int i = 0; i < SemaphoreCount; ++i) {
        // A slot may be null when its lock could not be made; deleting null does nothing.
        delete semaphores[i];
        semaphores[i] = nullptr;
    }
}

qor::platform::NamedLock* ProgramConfigClass::GetSemaphore(int index)
{
    if (index < 0 || index >= SemaphoreCount) return nullptr;
    // The lock stays owned by this object, so callers must not delete it, and they must be ready
    // for null even with a valid index.
    return semaphores[index];
}

ProgramConfigClass* getProgramConfig()
{
    // Built on the first call, with the language guarding against two threads building it at once,
    // and destroyed at program exit. The constructor must not call getProgramConfig, since
    // re-entering this initialisation is undefined.
    static ProgramConfigClass program;
    return &program;
}

// ---- Free functions -----------------------------------------------------------------------

void setFlagBits(uint32_t* word, uint32_t mask, int on)
{
    // Accepting null lets a caller pass on the result of a word lookup that found nothing.
    if (!word) return;
    // Bits outside the mask keep their values: with word 0x7 and mask 0x2, on leaves 0x7 and off
    // gives 0x5.
    if (on)
        *word |= mask;
    else
        *word &= ~mask;
}

const char* getUserAgentText(int flags)
{
    // All callers share this buffer, so text that must outlast the next call has to be copied, as
    // NetworkConfigClass does into UserAgent.
    static StrStore text;
    if (!(flags & 1)) return nullptr;
    // Replaces the earlier text before the appends below; without this the buffer would grow with
    // each call.
    text.setString("Qor ZEVE Rezevazev Lite");
    if (!(flags & 2)) text << " " << EngineVersionText;
    text << " (" << MakerAddress << ")";
    return text.getString();
}
