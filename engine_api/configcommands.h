#pragma once

// Commands on a configuration as a whole: loading, resetting, cleaning and choosing its tag
// database (QorHTMLConfiguration), its options in the registry, the options dialog, and the
// copy of one configuration's options into another.

class CfgStore;

namespace qorapi {

// Flags of QorHTMLConfiguration, run in this order.
enum HTMLConfigurationFlags {
    ConfigLoadDefault = 0x1,   // load the default configuration file (7000)
    ConfigResetEmpty = 0x2,    // with 0x8: empty the tag database
    ConfigResetBuiltIn = 0x4,  // with 0x8: only the built-in entries
    ConfigResetConfirm = 0x8,  // 0x2 and 0x4 reset only together with this
    ConfigMakeCurrent = 0x10,
    ConfigEnsureLoaded = 0x20,
    ConfigClean = 0x40,
    ConfigChooseFile = 0x80,
    ConfigAskSave = 0x100,    // the answer becomes 0, or 1 when the user cancels
    ConfigBoxOnLoad = 0x200,  // with a load: the error or success box
    ConfigCurrentBeforeLoad = 0x400,
    ConfigErrorBox = 0x800,
    ConfigSuccessBox = 0x1000,
    ConfigLoadAlternate = 0x2000,  // load the alternate configuration file (7010)
    ConfigNoResetBox = 0x4000,
    ConfigExportPrograms = 0x8000,
    ConfigImportPrograms = 0x10000,
};

// The handle, 0 or 1 (with 0x100), or -1 (not a configuration, with the box), -3 (the file
// to load cannot be opened), -2 (its content is no configuration), -6, -5 or -4 (see the
// flags). All boxes are owned by the window.
int QorHTMLConfiguration(int window, int handle, int flags);

// Lets the user pick a ".cfg" file (always, or when the default file name is empty) and loads
// it into the current configuration as its alternate file. 0 loaded, 1 the user cancelled,
// -1 after an error box.
int chooseConfigurationFile(int window, int alwaysAsk, int successBox, int reserved);

// After asking, removes from the tag database the entries that are not built in and belong
// to an undefined category, then the attributes no tag name reaches and the attribute values
// no attribute lists; reports the counts. 1 cleaned, 0 declined or failed.
int cleanConfiguration(CfgStore* database, int window);

// The handle; -2 when reading failed; -1 (with the box) for a handle that is not a
// configuration.
int QorReadFromRegistry(int handle, int reserved);
// The handle; -2 (with its box) when writing failed; -1 (with the box) for a bad handle.
// Flag 1 confirms a success with a box.
int QorWriteToRegistry(int window, int handle, int flags);
// Shows the options dialog modally: 0 closed, 1 this configuration's dialog was already
// open, -1 bad handle, -2 saving after OK failed (flag 1), -3 no dialog. Flag 2 shows the
// Network page first; flag 4 parents the dialog to the window while it is made.
int QorOpenValidatorOptions(int window, int handle, int flags);
// With flag 1 copies every option of the source configuration into the destination; 0, or
// -1 (with the box) when either is not a configuration.
int QorHandleOperation(int sourceHandle, int destinationHandle, int flags);
// There is no configuration editor: -3.
int QorOpenConfigurationEditor(int window, int handle, int flags);

}  // namespace qorapi
