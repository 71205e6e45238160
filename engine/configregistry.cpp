// The engine's options in the current user's registry, the install folder read when the library is
// loaded, and opening a document with the desktop.
#include "engine/configregistry.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "foundation/allocation.h"
#include "foundation/pathprocessor.h"
#include "foundation/strstore.h"
#include "foundation/tolvregistryex.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/uiservice.h"

namespace {

namespace ui = qor::platform;

ProgressWindowPositionSource progressWindowPosition = nullptr;

// Every key is opened by its whole path from the root ("\" first), so that no open key of an
// earlier step changes where the next one lands.
std::string keyPath(const char* path, const char* subkey = nullptr)
{
    std::string result = "\\";
    result += path ? path : "";
    if (subkey) {
        result += "\\";
        result += subkey;
    }
    return result;
}

bool openKey(TolvRegistryEx* registry, const std::string& path)
{
    if (registry->OpenKeyEx(path.c_str(), true)) return true;
    // Not the key of an earlier step: what follows then reads nothing and keeps its defaults.
    registry->CloseKey();
    return false;
}

bool readWord(TolvRegistryEx* registry, SettingsBaseline& noted, const char* name, uint32_t& word)
{
    int value = static_cast<int>(word);
    bool ok = registry->ReadIntegerEx(name, value);
    word = static_cast<uint32_t>(value);
    noted.noteInteger(*registry, name, value);
    return ok;
}

// A stored number outside what the options dialog and the engine take (a person's hand, a
// damaged store, another program) would leave the engine blind: a message limit of 0 stops every
// run at its first error, a line length of 0 writes reports without their messages. A count or
// a width is brought to the nearest end of its range, as the dialog's OK brings a typed one; a
// number that names a kind or a place, which has no nearest meaning, keeps what the field held.
// A text that is no number, or a value of another type, keeps it too.
enum class OutOfRange { Nearest, Keep };

bool readInteger(TolvRegistryEx* registry, SettingsBaseline& noted, const char* name, int& value,
                 int low = INT_MIN, int high = INT_MAX, OutOfRange outside = OutOfRange::Nearest)
{
    int read = value;
    const bool ok = registry->ReadIntegerEx(name, read);
    // Noted as stored, so that a save writes the value taken in its place.
    noted.noteInteger(*registry, name, read);
    if (read >= low && read <= high)
        value = read;
    else if (outside == OutOfRange::Nearest)
        value = read < low ? low : high;
    return ok;
}

// The line-end kinds of the Tools options (1 CR LF, 2 CR, 3 LF).
constexpr int LineEndKindFirst = 1;
constexpr int LineEndKindLast = 3;
// A window's place: the X server's coordinates are 16-bit.
constexpr int PlaceMin = -32768;
constexpr int PlaceMax = 32767;

bool readText(TolvRegistryEx* registry, SettingsBaseline& noted, const char* name, StrStore& value)
{
    const bool ok = registry->ReadStringEx(name, value, 1);
    noted.noteText(*registry, name, value.getString());
    return ok;
}

// The stored default configuration file: an empty name becomes the file of the install
// folder; a name that begins with a backslash (a folder-relative name stored by an earlier,
// drive-less setting) is taken below the install folder.
void settleConfigurationName(StrStore& name)
{
    if (name.isEqualNoCase("")) {
        name = installFolderFile(DefaultConfigFileName);
        return;
    }
    if (name.getChar(0) == '\\') {
        StrStore relative(name);
        relative.replaceChar('\\', '/');
        StrStore full(getProgramConfig()->InstallFolder);
        full << relative;
        name = full;
    }
}

// The folder of the host program's executable, followed by the help file's name.
StrStore defaultHelpFile()
{
    StrStore path(qor::platform::installDir().c_str());
    path << "/validator.hlp";
    return path;
}

// The folder the engine was loaded from: the install rules put the tag database and the
// engine's other files beside the library. An engine built into the program itself takes the
// program's folder.
std::string engineFolder()
{
    Dl_info info{};
    char library[PATH_MAX];
    char program[PATH_MAX];
    if (!dladdr(reinterpret_cast<void*>(&defaultHelpFile), &info) || !info.dli_fname ||
        !std::strchr(info.dli_fname, '/') || !realpath(info.dli_fname, library))
        return qor::platform::installDir();
    if (realpath("/proc/self/exe", program) && std::strcmp(library, program) == 0)
        return qor::platform::installDir();
    return folderOfPath(library);
}

}  // namespace

void setProgressWindowPositionSource(ProgressWindowPositionSource source) { progressWindowPosition = source; }

int ConfigClass::ReadOptionsFromRegistry()
{
    // With the default-user mirror: a value the current user lacks is taken from the default
    // user's hive, and what is found (or the field's current value) is written back.
    TolvRegistryEx* registry = qor::memory::create<TolvRegistryEx>(1);
    if (!registry) return -2;
    // What is written back goes to the store in one transaction.
    qor::platform::RegistryBatch batch;
    ProgramConfigClass* program = getProgramConfig();
    bool ok = true;

    // 1. The product key records which engine read the options last.
    registry->SetRootKey(qor::platform::HKEY_CURRENT_USER);
    ok &= openKey(registry, keyPath(ProductRegistryKeyPath));
    ok &= registry->WriteStringEx("Version", EngineVersionText);

    // 2. Logging.
    registry->SetRootKey(registryRoot);
    const char* engineKey = registryKeyPath.getString();
    ok &= openKey(registry, keyPath(engineKey, "Logging"));
    ok &= readWord(registry, storedOptions, "Flags40", Log.Flags40);
    ok &= readText(registry, storedOptions, "LogFileNameV35", Log.LogFileName);

    // 3. The engine key itself.
    ok &= openKey(registry, keyPath(engineKey));

    // 4. Tools.
    ok &= openKey(registry, keyPath(engineKey, "Tools"));
    ok &= readText(registry, storedOptions, "DefaultTimeFormat", Tools.TimePicture);
    ok &= readText(registry, storedOptions, "DefaultDateFormat", Tools.DatePicture);
    ok &= readWord(registry, storedOptions, "Flags40", Tools.Flags40);
    ok &= readInteger(registry, storedOptions, "ConvertToolFileType", Tools.LineEndKind, LineEndKindFirst,
                      LineEndKindLast, OutOfRange::Keep);

    // 5. General.
    ok &= openKey(registry, keyPath(engineKey, "General"));
    ok &= readWord(registry, storedOptions, "Flags40", General.Flags40);
    ok &= registry->ReadStringEx("DefaultConfigurationFileNameV35", General.DefaultConfigFile, 1);
    settleConfigurationName(General.DefaultConfigFile);
    storedOptions.noteText(*registry, "DefaultConfigurationFileNameV35",
                           General.DefaultConfigFile.getString());
    ok &= readText(registry, storedOptions, "OutputViewer", General.OutputViewer);
    ok &= readText(registry, storedOptions, "OutputFileV35", General.OutputFile);

    // 6. The help file is only read.
    ok &= registry->ReadStringEx("HelpFileRivazoze", program->HelpFilePath, 0);
    if (program->HelpFilePath.getStringLength() == 0) program->HelpFilePath = defaultHelpFile();

    // 7. Validator and Interface.
    ok &= openKey(registry, keyPath(engineKey, "Validator"));
    ok &= readWord(registry, storedOptions, "EntityFlags40", Validator.EntityFlags40);
    ok &= readWord(registry, storedOptions, "OutputFlags40", Validator.OutputFlags40);
    ok &= readWord(registry, storedOptions, "ValidatorFlags40", Validator.ValidatorFlags40);
    ok &= readWord(registry, storedOptions, "ValidatorFlags250", Validator.ValidatorFlags250);
    ok &= readInteger(registry, storedOptions, "LineLength", Validator.LineLength, MinLineLength, MaxLineLength);
    ok &= readInteger(registry, storedOptions, "MaximumErrors", Validator.MaximumErrors, MinMessageLimit,
                      MaxMessageLimit);
    ok &= readInteger(registry, storedOptions, "MaximumWarnings", Validator.MaximumWarnings, MinMessageLimit,
                      MaxMessageLimit);
    ok &= openKey(registry, keyPath(engineKey, "Interface"));
    ok &= readInteger(registry, storedOptions, "ProgressBarLeft", progressLeft, PlaceMin, PlaceMax,
                      OutOfRange::Keep);
    ok &= readInteger(registry, storedOptions, "ProgressBarTop", progressTop, PlaceMin, PlaceMax,
                      OutOfRange::Keep);

    // 8. A stored word never turns programs on.
    registry->CloseKey();
    delete registry;
    ClearProgramFlags(1);
    // A store that may only be read was read; only the writing back of what was found failed.
    if (!ok && qor::platform::registryReadOnly()) ok = true;
    return ok ? 0 : -1;
}

int ConfigClass::WriteOptionsToRegistry()
{
    TolvRegistryEx* registry = qor::memory::create<TolvRegistryEx>(0);
    if (!registry) return -1;
    registry->SetRootKey(registryRoot);
    const char* engineKey = registryKeyPath.getString();
    bool ok = true;
    {
        // Only what changed here is written, each over what the store holds now (another
        // program that loaded the engine may have saved meanwhile): one transaction, so that
        // no other save comes between a read and its write.
        qor::platform::RegistryBatch batch;
        SettingsBaseline& noted = storedOptions;
        const auto word = [&](const char* name, uint32_t value) {
            ok &= noted.writeInteger(*registry, name, static_cast<int>(value), true);
        };
        const auto integer = [&](const char* name, int value) {
            ok &= noted.writeInteger(*registry, name, value);
        };
        const auto text = [&](const char* name, const StrStore& value) {
            ok &= noted.writeText(*registry, name, value.getString());
        };

        ok &= openKey(registry, keyPath(engineKey, "Logging"));
        word("Flags40", Log.Flags40);
        text("LogFileNameV35", Log.LogFileName);

        ok &= openKey(registry, keyPath(engineKey, "Tools"));
        text("DefaultTimeFormat", Tools.TimePicture);
        text("DefaultDateFormat", Tools.DatePicture);
        word("Flags40", Tools.Flags40);
        integer("ConvertToolFileType", Tools.LineEndKind);

        ok &= openKey(registry, keyPath(engineKey, "General"));
        word("Flags40", General.Flags40);
        // Its success does not count.
        noted.writeText(*registry, "DefaultConfigurationFileNameV35", General.DefaultConfigFile.getString());
        text("OutputViewer", General.OutputViewer);
        text("OutputFileV35", General.OutputFile);

        ok &= openKey(registry, keyPath(engineKey, "Validator"));
        word("EntityFlags40", Validator.EntityFlags40);
        word("OutputFlags40", Validator.OutputFlags40);
        word("ValidatorFlags40", Validator.ValidatorFlags40);
        word("ValidatorFlags250", Validator.ValidatorFlags250);
        integer("LineLength", Validator.LineLength);
        integer("MaximumErrors", Validator.MaximumErrors);
        integer("MaximumWarnings", Validator.MaximumWarnings);

        // The progress window's position where it stands now, when it is shown.
        int left = 0;
        int top = 0;
        if (progressWindowPosition && progressWindowPosition(&left, &top)) {
            progressLeft = left;
            progressTop = top;
        }
        ok &= openKey(registry, keyPath(engineKey, "Interface"));
        integer("ProgressBarLeft", progressLeft);
        integer("ProgressBarTop", progressTop);
    }

    registry->CloseKey();
    delete registry;
    // A store that could not be used keeps the values in memory only: they were not saved.
    if (qor::platform::registryOnDefaults()) ok = false;
    return ok ? 0 : -1;
}

int writeDefaultConfigurationName(ConfigClass* config, TolvRegistryEx* registry, int flags)
{
    if (!(flags & 1)) return 1;
    if (!config) return 0;
    const char* name = config->General.DefaultConfigFile.getString();
    if (registry) return registry->WriteStringEx("DefaultConfigurationFileNameV35", name) ? 1 : 0;

    TolvRegistryEx* own = qor::memory::create<TolvRegistryEx>(0);
    if (!own) return 0;
    own->SetRootKey(config->registryRoot);
    bool ok = openKey(own, keyPath(config->registryKeyPath.getString(), "General"));
    ok = ok && own->WriteStringEx("DefaultConfigurationFileNameV35", name);
    own->CloseKey();
    delete own;
    return ok ? 1 : 0;
}

int readInstallPaths()
{
    ProgramConfigClass* program = getProgramConfig();
    TolvRegistryEx* registry = qor::memory::create<TolvRegistryEx>(1);
    if (!registry) return -1;
    bool ok = true;

    registry->SetRootKey(qor::platform::HKEY_CURRENT_USER);
    ok &= openKey(registry, keyPath(ProductRegistryKeyPath));

    // A folder found beside the engine is no stored value: it is never read back as one.
    static bool folderBesideEngine = false;
    StrStore folder;
    if (!folderBesideEngine) folder = program->InstallFolder;
    // Written back to the current user only when not empty (flags 3).
    ok &= registry->ReadStringEx("InstallDirV35", folder, 3);
    const int length = folder.getStringLength();
    if (length > 0 && (folder.getChar(length - 1) == '/' || folder.getChar(length - 1) == '\\'))
        folder.removeChars(1, 1);
    program->InstallFolder = folder;

    // Read so that a value present only under the default user reaches the current user.
    StrStore editor;
    registry->ReadStringEx("EditorEXE", editor, 3);

    registry->CloseKey();
    delete registry;

    // A settings store that cannot be used was reported already, with what to do: the entry
    // is missing because the store is, and a new installation would not help. Either way the
    // engine's files are looked for beside the engine, so that a store that names no folder
    // does not leave every default file name without one.
    const bool named = program->InstallFolder.getStringLength() != 0;
    if (!named) program->InstallFolder = engineFolder().c_str();
    folderBesideEngine = !named;
    if (!named && qor::platform::registryOnDefaults()) {
        ok = false;
    } else if (!named) {
        ok = false;
        ui::uiService().messageBox(
            0, "ZEVE Rezevazev: Registry Error",
            "An important registry entry cannot be found. Qor ZEVE Rezevazev Lite may not run "
            "properly. You should reinstall Qor ZEVE Rezevazev Lite to try to correct the "
            "problem.",
            ui::MB_OK | ui::MB_ICONERROR | ui::MB_SETFOREGROUND);
    }
    program->DocumentationFolder = program->InstallFolder;
    program->DocumentationFolder << "/Documentation";
    return ok ? 0 : -1;
}

int openDocument(int parentWindow, const char* target)
{
    const char* text = target ? target : "";
    if (ui::uiService().openDocument(text)) return 1;
    std::string message = "The operating system was unable to open the document \"";
    message += text;
    message +=
        "\". If this document is a URL or HTML document, you may need an installed web "
        "browser and/or an active Internet connection to view it.";
    if (const std::string why = ui::lastLaunchRefusal(); !why.empty()) message += "\n\n" + why;
    ui::uiService().messageBox(static_cast<uint32_t>(parentWindow), "ZEVE Rezevazev: Could Not Open Document",
                               message, ui::MB_OK | ui::MB_ICONERROR | ui::MB_SETFOREGROUND);
    return 0;
}
