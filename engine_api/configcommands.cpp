// Commands on a configuration as a whole: loading, resetting, cleaning, its tag database, its
// options in the registry and the options dialog.
#include "engine_api/configcommands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine_api/enginewindows.h"
#include "engine_api/errorreport.h"
#include "engine_api/handletable.h"
#include "engine_api/optionswindowlock.h"
#include "engine_api/valueids.h"
#include "foundation/datetimehelpers.h"
#include "foundation/intstore.h"
#include "platform/namedlock.h"
#include "platform/uiservice.h"

namespace qorapi {

namespace {

using qor::platform::IDCANCEL;
using qor::platform::IDYES;
using qor::platform::MB_ICONERROR;
using qor::platform::MB_ICONINFORMATION;
using qor::platform::MB_ICONQUESTION;
using qor::platform::MB_YESNO;
using qor::platform::MB_YESNOCANCEL;

// Longest path the chooser keeps, in characters.
const int MaxConfigPathLength = 511;

// The handle table is asked for the configuration type, which is what makes the static cast valid.
// Callers test the result for null and turn it into their bad-handle error.
ConfigClass* configByHandle(int handle)
{
    return static_cast<ConfigClass*>(GetObjectByHandle(handle, ObjectTypeConfiguration));
}

// Replaces the two characters of the first "%s" by the path instead of formatting into a buffer. A
// path that itself contains "%s" or other percent signs therefore comes out unchanged, and a
// format without "%s" is returned as it is.
std::string quoted(const char* format, const std::string& path)
{
    // The texts carry one "%s" for the path; the path is put in as it stands, whatever its
    // length or content.
    std::string text(format);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

// A default file name built while the install folder was unknown: the configuration then
// points at the root folder.
bool lacksInstallFolder(const std::string& path)
{
    // A path that starts with a backslash counts whatever the install folder setting holds.
    if (!path.empty() && path[0] == '\\') return true;
    // With an empty install folder, a file directly under the root counts: "/a.cfg" has no second
    // slash and gives true, while "/home/a.cfg" has one at index 5 and gives false. The size test
    // leaves out a bare "/".
    return getProgramConfig()->InstallFolder.getStringLength() == 0 && path.size() > 1 && path[0] == '/' &&
           path.find('/', 1) == std::string::npos;
}

// Three-way order for the sorted sets. It compares instead of subtracting, because a difference of
// two ints can overflow: with key -2000000000 and value 2000000000 it still answers -1. Adding and
// searching must use this same order, or the search would miss stored ids.
int compareIds(int key, int value) { return key < value ? -1 : (key > value ? 1 : 0); }

// A set of ids, kept sorted. False when memory ran out.
bool markId(IntStore& set, int id)
{
    // An id that is already present counts as success and is not stored again, so the same id may
    // be marked from many lists.
    if (set.hasValue(id, compareIds)) return true;
    return set.addValue(id, compareIds) == 1;
}

bool isMarked(const IntStore& set, int id) { return set.hasValue(id, compareIds) == 1; }

// The last path element has no extension.
bool lacksExtension(const std::string& path)
{
    // A dot counts only after the last slash. In "/a.b/site" the dot is at 2 and the slash at 4,
    // so the name has no extension; in "/a/site.cfg" the dot follows the slash, so it has one.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash);
}

// The box of a tag database file that was refused as it stands.
void corruptConfigurationBox(int window, const char* path)
{
    // A null path becomes an empty text, since building a std::string from a null pointer is
    // undefined.
    showEngineBox(window, "ZEVE Rezevazev: Corrupt Configuration File",
                  quoted("The configuration file \"%s\" contains corrupt data, is not a "
                         "configuration file, or is for a different version of Qor ZEVE "
                         "Rezevazev. No configuration could be loaded.",
                         path ? path : ""),
                  MB_ICONERROR);
}

}  // namespace

// Carries out each step whose bit is set in flags, in the fixed order of the code and not in an
// order the caller chooses, so one call can combine several. The answer starts as the handle;
// later steps may replace it with a negative code, or with 0 or 1 for the save question. The
// function calls itself with single bits to reuse its boxes and steps, so a new step must not
// depend on bits its nested callers leave out.
int QorHTMLConfiguration(int window, int handle, int flags)
{
    int answer = handle;
    ConfigClass* config = configByHandle(handle);
    if (!config) return QorError(-1, "QorHTMLConfiguration", ReasonBadHandle);

    // Load the default or the alternate configuration file.
    if (flags & (ConfigLoadDefault | ConfigLoadAlternate)) {
        // When both load bits are set, the alternate file wins and the default one is not read.
        StrStore name;
        if (flags & ConfigLoadAlternate)
            name = config->General.AlternateConfigFile;
        else
            name = config->General.DefaultConfigFile;
        if (flags & ConfigCurrentBeforeLoad) config->MakeCurrent(window);
        config->CreateCfgStore(1);
        CfgStore* database = config->GetCfgStore();
        // A missing store is treated like a load answer of -1, so both end as failure code -3
        // below; every other negative answer becomes -2.
        const int loaded = database ? database->LoadFile(name.getString()) : -1;
        if (loaded < 0) {
            // The caller reports the failure (its code says whether the file could not be
            // opened or was refused): one box for one failure, the error box of 0x200 alone.
            config->failedDatabaseFile = name;
            config->failedDatabaseLoad = loaded == -1 ? -3 : -2;
            // The nested call carries only the error box bit, so it shows the box and changes
            // nothing else. Its answer is dropped because the load failure is what the caller must
            // receive.
            if (flags & ConfigBoxOnLoad) QorHTMLConfiguration(window, handle, ConfigErrorBox);
            QorHTMLConfiguration(window, handle, ConfigNoResetBox | ConfigResetBuiltIn);
            return config->failedDatabaseLoad;
        }
        // The name and code of an earlier failure are cleared, so that they describe the latest
        // load and not an older one.
        config->failedDatabaseFile = "";
        config->failedDatabaseLoad = 0;
        config->ResetLoadState();
        if (flags & ConfigBoxOnLoad) QorHTMLConfiguration(window, handle, ConfigSuccessBox);
    }

    // Reset: without 8 this only makes the configuration current.
    if (flags & (ConfigResetEmpty | ConfigResetBuiltIn)) {
        config->MakeCurrent(window);
        if (flags & ConfigResetConfirm) {
            // Stays 1 unless one of the requested reset steps fails; it only selects which box is
            // shown and does not alter the answer of the command.
            int success = 1;
            // Emptying comes before adding the built-in entries. With both bits set the other
            // order would wipe out the entries just added.
            if (flags & ConfigResetEmpty) {
                config->CreateCfgStore(1);
                CfgStore* database = config->GetCfgStore();
                success = database ? database->Reset(1, 1) : 0;
            }
            if (flags & ConfigResetBuiltIn) {
                config->CreateCfgStore(1);
                CfgStore* database = config->GetCfgStore();
                if (!database || database->AddBuiltInEntries() < 0) success = 0;
            }
            // Done whether or not the reset succeeded.
            config->ResetLoadState();
            if (!(flags & ConfigNoResetBox)) {
                if (success)
                    showEngineBox(window, "ZEVE Rezevazev: Configuration Reset",
                                  "The configuration has been reset.", MB_ICONINFORMATION);
                else
                    showEngineBox(window, "ZEVE Rezevazev: Configuration Not Reset",
                                  "An error occurred while resetting the configuration.", MB_ICONERROR);
            }
        }
    }

    if (flags & ConfigMakeCurrent) config->MakeCurrent(window);

    if (flags & ConfigEnsureLoaded) {
        config->MakeCurrent(window);
        CfgStore* current = GetCurrentCfgStore();
        if (!current || !current->IsLoaded()) {
            if (QorHTMLConfiguration(window, handle, ConfigMakeCurrent) < 0) answer = -6;
        }
    }

    if (flags & ConfigClean) {
        config->CreateCfgStore(1);
        if (CfgStore* database = config->GetCfgStore()) cleanConfiguration(database, window);
    }

    // The chooser works on the current configuration and takes no handle, so this one has to be
    // made current first. Otherwise the chosen file would go to whichever configuration was
    // current before.
    if (flags & ConfigChooseFile) {
        config->MakeCurrent(window);
        config->ResetLoadState();
        // A cancelled choice answers 1, which is not negative, so the answer stays as it was; a
        // file that is missing or refused answers -1 and becomes -5 here.
        if (chooseConfigurationFile(window, 1, 1, 0) < 0) answer = -5;
    }

    if (flags & ConfigAskSave) {
        // From here the answer tells the caller whether it may go on: 0 to continue, 1 when the
        // user cancelled. It is no longer the handle, even when there was nothing to ask.
        answer = 0;
        config->MakeCurrent(window);
        CfgStore* current = GetCurrentCfgStore();
        if (current && !current->IsSaved()) {
            // With the autosave bit set the question is skipped and the reply counts as yes. A
            // reply of no matches neither branch below and leaves the answer at 0.
            int reply = IDYES;
            if (!(config->General.Flags40 & GeneralBits::AutosaveHTMLConfig))
                reply = showEngineBox(window, "ZEVE Rezevazev: Save Configuration?",
                                      "The configuration has not been saved. Do you want to save "
                                      "the current configuration before exiting?",
                                      MB_ICONQUESTION | MB_YESNOCANCEL);
            if (reply == IDCANCEL) {
                answer = 1;
            } else if (reply == IDYES) {
                if (QorHTMLConfiguration(window, handle, ConfigEnsureLoaded) < 0) return -4;
            }
        }
    }

    // These two boxes have bits of their own so that the load step and the file chooser can show
    // them through a nested call.
    if (flags & ConfigErrorBox)
        showEngineBox(window, "ZEVE Rezevazev: Error Loading Configuration File",
                      "An error occurred loading the configuration.", MB_ICONERROR);
    if (flags & ConfigSuccessBox)
        showEngineBox(window, "ZEVE Rezevazev: Success", "The configuration was loaded successfully.",
                      MB_ICONINFORMATION);

    if (flags & ConfigExportPrograms) {
        config->CreateCfgStore(1);
        if (CfgStore* database = config->GetCfgStore()) database->ExportPrograms();
    }
    if (flags & ConfigImportPrograms) {
        config->CreateCfgStore(1);
        if (CfgStore* database = config->GetCfgStore()) database->ImportPrograms();
    }
    return answer;
}

// Answers 0 when the file was loaded, 1 when the user chose nothing, and -1 when there is no
// current configuration or the file is missing or refused. Callers that test for a negative value
// thus treat a cancel as no failure.
int chooseConfigurationFile(int window, int alwaysAsk, int successBox, int /*reserved*/)
{
    ConfigClass* config = GetCurrentConfig();
    if (!config) return -1;
    // The commands used below take handles and look the object up again, so the configuration's
    // own handle is passed on.
    const int handle = config->ownHandle;

    std::string path;
    // A stored name longer than the limit is left out. The path then stays empty, which leads to
    // the question below even when alwaysAsk is 0.
    if (config->General.DefaultConfigFile.getStringLength() <= MaxConfigPathLength)
        path = config->General.DefaultConfigFile.getString();

    if (path.empty() || alwaysAsk) {
        std::string chosen;
        // An exception from the file dialog is handled like a cancel: the name is emptied and the
        // function answers 1 without loading anything.
        try {
            chosen = qor::platform::uiService().chooseOpenFile(
                static_cast<uint32_t>(window), "Specify Configuration File and Click Open",
                "ZEVE Rezevazev Config Files (*.cfg)|*.cfg|All Files (*.*)|*.*", path);
        } catch (...) {
            chosen.clear();
        }
        if (chosen.empty()) return 1;
        // A name typed without an extension means a ".cfg" file.
        if (!fileExists(chosen.c_str()) && lacksExtension(chosen)) chosen += ".cfg";
        if (chosen.size() > static_cast<size_t>(MaxConfigPathLength)) chosen.resize(MaxConfigPathLength);
        path = chosen;
    }

    if (!fileExists(path.c_str())) {
        showEngineBox(window, "ZEVE Rezevazev: Error Opening Configuration",
                      quoted("There was an error opening the configuration file \"%s\". The "
                             "configuration could not be loaded.",
                             path),
                      MB_ICONERROR);
        // The second box is added only when the path looks as if it was built without an install
        // folder, for example "/a.cfg" while that setting is empty.
        if (lacksInstallFolder(path))
            showEngineBox(window, "ZEVE Rezevazev: Possible Cause",
                          "It is possible that this problem was caused by missing or corrupted "
                          "registry settings. If this is the case, it is recommended that you "
                          "reinstall ZEVE Rezevazev into the same directory as it is currently "
                          "installed in to restore any missing registry settings, then rerun "
                          "ZEVE Rezevazev.",
                          MB_ICONERROR);
        return -1;
    }

    // The path has to be stored first, because the load step takes no path and reads the alternate
    // file name from the configuration. The load is called without its box bit, so a failure shows
    // the box below and not a second one for the same file.
    if (QorSetString(handle, ValueAlternateConfigFile, path.c_str()) == 0 &&
        QorHTMLConfiguration(window, handle, ConfigLoadAlternate) >= 0) {
        if (successBox) QorHTMLConfiguration(window, handle, ConfigSuccessBox);
        return 0;
    }
    corruptConfigurationBox(window, path.c_str());
    // After a refused file the built-in entries are put in. The confirm bit is what makes the
    // reset step act on the store, and without the no-box bit its result is shown to the user.
    QorHTMLConfiguration(window, handle, ConfigResetBuiltIn | ConfigResetConfirm);
    return -1;
}

// Removes entries in three passes whose order matters: tag names go before the search for
// unreachable attributes, and attributes go before the search for unlisted values. An attribute
// used only by a deleted tag name can so be found in the same run. Answers 1 when the cleaning is
// complete, and 0 for a null store, a declined question or a failure.
int cleanConfiguration(CfgStore* database, int window)
{
    if (!database) return 0;
    const int reply = showEngineBox(
        window, "ZEVE Rezevazev: Clean Configuration?",
        "This function will remove all nonbuilt-in tag names, attributes, attribute values, and "
        "entities that are assigned to an undefined category. It will also remove all "
        "nonbuilt-in attributes and attribute values that are not assigned to any tag name or "
        "attribute. This function is useful when you wish to permanently remove a category from "
        "the configuration and then minimize the configuration's size and maximize its "
        "performance by eliminating unnecessary entries. Are you sure you wish to clean the "
        "configuration?",
        MB_ICONQUESTION | MB_YESNO);
    if (reply != IDYES) return 0;

    int deleted[CfgTableCount] = {0, 0, 0, 0, 0, 0};
    bool failed = false;

    // Ordinary entries of an undefined category, table by table.
    const int tables[] = {CfgTableTagNames, CfgTableAttributes, CfgTableValues, CfgTableCategories,
                          CfgTableEntities};
    for (int table : tables) {
        if (failed) break;
        // Ids are collected first and deleted afterwards, so the walk by position is not disturbed
        // by entries disappearing under it. Deleting by id also does not depend on where an entry
        // stands by then.
        IntStore doomed;
        const int count = database->GetCount(table);
        for (int position = 0; position < count; ++position) {
            const TagStore* entry = database->GetEntry(table, CfgByPosition, position);
            // Only ordinary entries with a category are candidates; a negative category or any
            // other kind is passed over.
            if (!entry || entry->kind != CfgKindOrdinary || entry->category < 0) continue;
            if (database->GetKind(CfgTableCategories, CfgById, entry->category) == CfgKindCategoryUndefined)
                doomed.addValue(entry->id, nullptr);
        }
        for (int i = 0; i < doomed.getCount(); ++i) {
            if (!database->DeleteEntry(table, CfgById, doomed.getValue(i))) {
                failed = true;
                break;
            }
            deleted[table]++;
        }
    }

    // Attributes that no tag name reaches, directly or through a group it lists.
    if (!failed) {
        IntStore marked;
        // A mark that could not be stored sets the failure flag. This matters because an unmarked
        // attribute looks unreachable: going on with an incomplete set would delete attributes
        // that are in use, so the deletion loop below checks the flag first.
        auto mark = [&marked, &failed](int id) {
            if (!markId(marked, id)) failed = true;
        };
        const int tagCount = database->GetCount(CfgTableTagNames);
        for (int position = 0; position < tagCount; ++position) {
            const TagStore* tag = database->GetEntry(CfgTableTagNames, CfgByPosition, position);
            if (!tag) continue;
            // For a tag name, list 2 holds the ids of its attributes and attribute groups. Every
            // kind of tag name is read here, so attributes of built-in ones are kept as well.
            const IntStore& list = tag->lists[2];
            for (int i = 0; i < list.getCount(); ++i) mark(list.getValue(i));
        }
        const int attributeCount = database->GetCount(CfgTableAttributes);
        IntStore doomed;
        for (int position = 0; position < attributeCount; ++position) {
            const TagStore* attribute = database->GetEntry(CfgTableAttributes, CfgByPosition, position);
            if (!attribute || attribute->kind != CfgKindAttributeGroup) continue;
            if (!isMarked(marked, attribute->id)) continue;
            // For a group, list 0 holds its member attributes. They are marked only if the group
            // itself is marked, so being in an unused group does not keep an attribute.
            const IntStore& members = attribute->lists[0];
            for (int i = 0; i < members.getCount(); ++i) mark(members.getValue(i));
        }
        for (int position = 0; position < attributeCount; ++position) {
            const TagStore* attribute = database->GetEntry(CfgTableAttributes, CfgByPosition, position);
            if (!attribute || isMarked(marked, attribute->id)) continue;
            // Unmarked groups are removed along with ordinary attributes, as is every kind
            // numbered from the group kind upwards. Kinds outside that test stay even when nothing
            // lists them.
            if (attribute->kind == CfgKindOrdinary || attribute->kind >= CfgKindAttributeGroup)
                doomed.addValue(attribute->id, nullptr);
        }
        for (int i = 0; !failed && i < doomed.getCount(); ++i) {
            if (!database->DeleteEntry(CfgTableAttributes, CfgById, doomed.getValue(i))) {
                failed = true;
                break;
            }
            deleted[CfgTableAttributes]++;
        }
    }

    // Attribute values that no attribute lists.
    if (!failed) {
        IntStore listed;
        // Counted again, because the passes above may have removed attributes and the old count
        // would run past the end.
        const int attributeCount = database->GetCount(CfgTableAttributes);
        for (int position = 0; position < attributeCount; ++position) {
            const TagStore* attribute = database->GetEntry(CfgTableAttributes, CfgByPosition, position);
            if (!attribute) continue;
            const IntStore& values = attribute->lists[0];
            for (int i = 0; i < values.getCount(); ++i)
                if (!markId(listed, values.getValue(i))) failed = true;
        }
        IntStore doomed;
        const int valueCount = database->GetCount(CfgTableValues);
        for (int position = 0; position < valueCount; ++position) {
            const TagStore* value = database->GetEntry(CfgTableValues, CfgByPosition, position);
            if (!value || isMarked(listed, value->id)) continue;
            if (value->kind == CfgKindOrdinary) doomed.addValue(value->id, nullptr);
        }
        // As with the attributes, nothing is deleted when the set of listed ids is incomplete,
        // since a value in use could then be taken for an unlisted one.
        for (int i = 0; !failed && i < doomed.getCount(); ++i) {
            if (!database->DeleteEntry(CfgTableValues, CfgById, doomed.getValue(i))) {
                failed = true;
                break;
            }
            deleted[CfgTableValues]++;
        }
    }

    // A failure stops the remaining passes, but nothing here puts back the entries already
    // deleted.
    if (failed) {
        showEngineBox(window, "ZEVE Rezevazev: Cleaning Results",
                      "A serious error has occurred and the cleaning has failed.", MB_ICONERROR);
        return 0;
    }
    char text[256];
    // Four counts of at most 11 characters each, together with the fixed words, stay well below
    // the 256 characters of the buffer.
    std::snprintf(text, sizeof text,
                  "%d tag names deleted, %d attributes deleted, %d attribute values deleted, "
                  "and %d entities deleted.",
                  deleted[CfgTableTagNames], deleted[CfgTableAttributes], deleted[CfgTableValues],
                  deleted[CfgTableEntities]);
    showEngineBox(window, "ZEVE Rezevazev: Cleaning Results", text, MB_ICONINFORMATION);
    return 1;
}

// Answers the handle itself on success, -1 for a bad handle and -2 when the options could not be
// read, so callers test for a negative value and not for nonzero.
int QorReadFromRegistry(int handle, int /*reserved*/)
{
    ConfigClass* config = configByHandle(handle);
    if (!config) return QorError(-1, "QorReadFromRegistry", ReasonBadHandle);
    if (config->ReadOptionsFromRegistry() != 0) return -2;
    return handle;
}

// The error box is shown whatever the flags are; bit 1 only adds the success box. The options
// dialog passes 0 and so saves silently unless something fails.
int QorWriteToRegistry(int window, int handle, int flags)
{
    ConfigClass* config = configByHandle(handle);
    if (!config) return QorError(-1, "QorWriteToRegistry", ReasonBadHandle);
    if (config->WriteOptionsToRegistry() != 0) {
        showEngineBox(window, "ZEVE Rezevazev: Error Saving Options To Registry",
                      "An error occurred saving the options to the registry.", MB_ICONERROR);
        return -2;
    }
    if (flags & 1)
        showEngineBox(window, "ZEVE Rezevazev: Success", "The options have been successfully saved.",
                      MB_ICONINFORMATION);
    return handle;
}

// Shows the options dialog and waits until it closes. Flag 1 saves the options to the registry
// after an OK, flag 2 is handed on to the load function, and flag 4 makes window the parent.
// Answers 0 when done, 1 when the dialog was already open, -1 for a bad handle, -2 when saving
// failed and -3 when no dialog could be created.
int QorOpenValidatorOptions(int window, int handle, int flags)
{
    ConfigClass* config = configByHandle(handle);
    if (!config) return QorError(-1, "QorOpenValidatorOptions", ReasonBadHandle);
    const OptionsDialogFunctions* dialogs = getOptionsDialogFunctions();

    // One dialog per configuration: a second request brings the open one to the front and returns
    // at once.
    if (config->optionsDialog) {
        if (dialogs && dialogs->bringToFront) dialogs->bringToFront(config->optionsDialog);
        return 1;
    }
    if (!dialogs || !dialogs->create) return -3;

    ProgramConfigClass* program = getProgramConfig();
    // The parent is set just for the create call and cleared right after it, also when creation
    // fails, so that a later dialog does not inherit it.
    if (flags & 4) program->OptionsDialogParent = window;
    TValOptionsForm* dialog = dialogs->create(handle, (flags & 4) ? window : 0);
    program->OptionsDialogParent = 0;
    if (!dialog) return -3;

    // Recorded before the dialog runs, because a nested request arriving during its event loop
    // must find it and not create another.
    config->optionsDialog = dialog;
    if (dialogs->load) dialogs->load(dialog, config, flags & 2);
    int ok = 0;
    {
        // Held while the dialog shows: a program starting meanwhile learns that it is open.
        qor::platform::NamedLock open(OptionsWindowLockName);
        // A wait of 0, and the result is not looked at: the dialog opens even if another program
        // already holds the lock.
        open.acquire(0);
        ok = dialogs->showModal ? dialogs->showModal(dialog) : 0;
    }

    int answer = 0;
    // The dialog ran the caller's event loop: the configuration may have been freed meanwhile
    // (and its dialog with it).
    config = configByHandle(handle);
    // Comparing the dialog as well as the handle covers a configuration that still resolves but no
    // longer owns this dialog. In both cases the dialog must not be touched again, so saving and
    // destroying are skipped.
    if (!config || config->optionsDialog != dialog) return answer;
    // The options are written before the dialog is destroyed. A failed write changes the answer to
    // -2, but the cleanup below still runs.
    if ((flags & 1) && ok == 1 && QorWriteToRegistry(window, handle, 0) < 0) answer = -2;
    // The pointer is cleared before the destroy call, so the configuration does not refer to a
    // dialog that is being taken down.
    config->optionsDialog = nullptr;
    if (dialogs->destroy) dialogs->destroy(dialog);
    return answer;
}

// Both handles must resolve before anything is copied. Bit 1 copies the options from source to
// destination; without it the call merely checks the handles and answers 0.
int QorHandleOperation(int sourceHandle, int destinationHandle, int flags)
{
    ConfigClass* source = configByHandle(sourceHandle);
    ConfigClass* destination = configByHandle(destinationHandle);
    if (!source || !destination) return QorError(-1, "QorHandleOperation", ReasonBadHandle);
    if (flags & 1) destination->CopyOptions(source, 1);
    return 0;
}

int QorOpenConfigurationEditor(int /*window*/, int /*handle*/, int /*flags*/) { return -3; }

}  // namespace qorapi
