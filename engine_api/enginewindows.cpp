// The engine's windows: the options dialog and the progress window, made by the windows module.
#include "engine_api/enginewindows.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/configclass.h"
#include "engine/configregistry.h"
#include "engine_api/errorreport.h"
#include "engine_api/handletable.h"
#include "engine_api/progress.h"
#include "engine_api/qorvalidator.h"
#include "engine_api/valueids.h"
#include "engine_api/windowsmodule.h"
#include "foundation/pathprocessor.h"
#include "platform/uiservice.h"

// The engine's record of an open options dialog: the configuration it edits, the module's
// dialog, and the copies of the configuration's option classes the dialog edits. Nothing
// reaches the configuration before the person confirms.
class TValOptionsForm {
public:
    int handle = -1;
    void* dialog = nullptr;  // the module's form
    LogConfigClass log;
    ValidatorConfigClass validator;
    ToolsConfigClass tools;
    GeneralConfigClass general;
    NetworkConfigClass network;
    // The default configuration file when the dialog was loaded (or last applied).
    std::string savedDefaultConfig;
};

namespace qorapi {

namespace {

// QorHTMLConfiguration: make current, load the default file, report with boxes.
const int LoadDefaultConfigurationFlags = 0x601;
// Show request of the "show progress bar now" box: caption and reset, even when the options
// say never.
const int ShowProgressAlways = 6;

// applyOptions flags (windowsmodule.h).
const int ApplyWriteRegistry = 1;
const int ApplyConfirmWrite = 2;
const int ApplyShowProgressChecked = 4;

const OptionsDialogFunctions* dialogFunctions = nullptr;

ConfigClass* configOf(const TValOptionsForm* session)
{
    if (!session) return nullptr;
    auto* config = static_cast<ConfigClass*>(GetObjectByHandle(session->handle, ObjectTypeConfiguration));
    // A configuration whose dialog this no longer is has been replaced or freed.
    return config && config->optionsDialog == session ? config : nullptr;
}

// ---- The calls the module may make -----------------------------------------------------------

int moduleMessageBox(uint32_t owner, const char* caption, const char* text, unsigned flags)
{
    if (!qor::platform::uiServiceIsSet()) return -1;
    return showEngineBox(static_cast<int>(owner), caption, text ? text : "", flags);
}

int moduleChooseOpenFile(uint32_t owner, const char* title, const char* filter, const char* startAt,
                         char* chosen, int size)
{
    if (!qor::platform::uiServiceIsSet()) return -1;
    std::string name;
    try {
        name = qor::platform::uiService().chooseOpenFile(owner, title ? title : "", filter ? filter : "",
                                                         startAt ? startAt : "");
    } catch (...) {
        return 0;
    }
    if (name.empty()) return 0;
    if (!chosen || size <= 0 || name.size() >= static_cast<size_t>(size)) return -2;
    std::memcpy(chosen, name.c_str(), name.size() + 1);
    return 1;
}

void moduleApplyOptions(void* sessionPointer, const QorOptionValues* values, int flags)
{
    auto* session = static_cast<TValOptionsForm*>(sessionPointer);
    ConfigClass* config = configOf(session);
    if (!config || !values) return;
    const int handle = session->handle;

    // The dialog's values into the copies.
    session->validator.ValidatorFlags40 = values->validatorWord;
    session->validator.OutputFlags40 = values->outputWord;
    session->validator.EntityFlags40 = values->entityWord;
    session->validator.ValidatorFlags250 = values->validator250Word;
    session->validator.ValidatorFlags1022 = values->validator1022Word;
    session->validator.LineLength = values->lineLength;
    session->validator.MaximumErrors = values->maximumErrors;
    session->validator.MaximumWarnings = values->maximumWarnings;
    session->general.Flags40 = values->generalWord;
    session->general.OutputViewer = values->outputViewer;
    session->general.OutputFile = values->outputFile;
    session->general.DefaultConfigFile = values->defaultConfig;
    session->network.Flags = values->networkWord;
    session->tools.Flags40 = values->toolsWord;
    session->tools.LineEndKind = values->lineEndKind;
    session->tools.DatePicture = values->dateFormat;
    session->tools.TimePicture = values->timeFormat;
    session->log.Flags40 = values->loggingWord;
    session->log.LogFileName = values->logFile;

    // The copies into the configuration.
    config->Log.Assign(session->log);
    config->Validator = session->validator;
    config->Tools = session->tools;
    config->General = session->general;
    config->Network.Assign(session->network);

    const std::string defaultConfig = session->general.DefaultConfigFile.getString();
    if (defaultConfig != session->savedDefaultConfig) {
        session->savedDefaultConfig = defaultConfig;
        const int answer =
            showEngineBox(0, "ZEVE Rezevazev: Load Configuration?",
                          "The default configuration file has changed. Do you want to load it now?",
                          qor::platform::MB_ICONQUESTION | qor::platform::MB_YESNO);
        if (answer == qor::platform::IDYES) {
            ::QorSetString(handle, ValueDefaultConfigFile, defaultConfig.c_str());
            ::QorHTMLConfiguration(0, handle, LoadDefaultConfigurationFlags);
        }
    }
    if (flags & ApplyWriteRegistry) ::QorWriteToRegistry(0, handle, (flags & ApplyConfirmWrite) ? 1 : 0);
    if (flags & ApplyShowProgressChecked) ::QorSetInteger3(ValueHideProgressWindow, 1);
}

void moduleShowProgressNow(void* sessionPointer, int show)
{
    auto* session = static_cast<TValOptionsForm*>(sessionPointer);
    if (show) {
        if (configOf(session)) ::QorSetInteger(session->handle, ValueProgressWindow, ShowProgressAlways);
    } else {
        ::QorSetInteger3(ValueHideProgressWindow, 1);
    }
}

void moduleShowHelp(const char* fileName)
{
    if (!fileName || !*fileName) {
        QorErrorBox(-1, "HelpBtnClick", "can't get help file");
        return;
    }
    std::string page = getProgramConfig()->DocumentationFolder.getString();
    page += '/';
    page += fileName;
    openDocument(0, page.c_str());
}

int32_t moduleSpellCheck(int32_t id) { return ::QorSpellCheck(id); }

const QorEngineCallbacks engineCallbacks = {
    QOR_WINDOWS_MODULE_VERSION, moduleMessageBox, moduleChooseOpenFile, moduleApplyOptions,
    moduleShowProgressNow,      moduleShowHelp,   moduleSpellCheck,
};

// ---- Loading the module ----------------------------------------------------------------------

const QorWindowsModule* loadedModule = nullptr;
bool moduleFailed = false;

// The folder of the file this code was loaded from: the engine library, or the program that
// links the engine (its tests).
std::string ownFolder()
{
    std::string path;
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) && info.dli_fname && info.dli_fname[0] == '/')
        path = info.dli_fname;
    if (path.empty()) {
        char buffer[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) return {};
        path.assign(buffer, static_cast<size_t>(n));
    }
    return folderOfPath(path);
}

// The module while windows can be made now, else null. It is loaded only into a process that
// has Qt Widgets loaded already, and never unloaded (Qt keeps references into it).
const QorWindowsModule* windowsModule()
{
    if (!loadedModule && !moduleFailed) {
        void* widgets = dlopen("libQt6Widgets.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!widgets) return nullptr;  // not (yet) a Qt host
        dlclose(widgets);
        const std::string folder = ownFolder();
        void* module = folder.empty()
                           ? nullptr
                           : dlopen((folder + "/" QOR_WINDOWS_MODULE_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
        auto entry = module
                         ? reinterpret_cast<QorWindowsEntryFunction>(dlsym(module, QOR_WINDOWS_MODULE_ENTRY))
                         : nullptr;
        const QorWindowsModule* table = entry ? entry(&engineCallbacks) : nullptr;
        if (!table || table->version != QOR_WINDOWS_MODULE_VERSION) {
            moduleFailed = true;
            return nullptr;
        }
        loadedModule = table;
    }
    return loadedModule && loadedModule->available() ? loadedModule : nullptr;
}

// ---- The options dialog through the module ---------------------------------------------------

void moduleDestroy(TValOptionsForm* session)
{
    if (!session) return;
    if (loadedModule && session->dialog) loadedModule->optionsDestroy(session->dialog);
    delete session;
}

TValOptionsForm* moduleCreate(int handle, int parentWindow)
{
    const QorWindowsModule* module = windowsModule();
    if (!module) return nullptr;
    auto* session = new TValOptionsForm;
    session->handle = handle;
    session->dialog = module->optionsCreate(session, parentWindow);
    if (!session->dialog) {
        delete session;
        return nullptr;
    }
    return session;
}

void moduleLoad(TValOptionsForm* session, ConfigClass* config, int flags)
{
    if (!session || !config || !loadedModule) return;
    session->log.Assign(config->Log);
    session->validator = config->Validator;
    session->tools = config->Tools;
    session->general = config->General;
    session->network.Assign(config->Network);
    session->savedDefaultConfig = session->general.DefaultConfigFile.getString();

    QorOptionValues values{};
    values.validatorWord = session->validator.ValidatorFlags40;
    values.outputWord = session->validator.OutputFlags40;
    values.entityWord = session->validator.EntityFlags40;
    values.generalWord = session->general.Flags40;
    values.networkWord = session->network.Flags;
    values.toolsWord = session->tools.Flags40;
    values.loggingWord = session->log.Flags40;
    values.validator250Word = session->validator.ValidatorFlags250;
    values.validator1022Word = session->validator.ValidatorFlags1022;
    values.lineLength = session->validator.LineLength;
    values.maximumErrors = session->validator.MaximumErrors;
    values.maximumWarnings = session->validator.MaximumWarnings;
    values.lineEndKind = session->tools.LineEndKind;
    values.outputViewer = session->general.OutputViewer.getString();
    values.outputFile = session->general.OutputFile.getString();
    values.logFile = session->log.LogFileName.getString();
    values.defaultConfig = session->general.DefaultConfigFile.getString();
    values.dateFormat = session->tools.DatePicture.getString();
    values.timeFormat = session->tools.TimePicture.getString();
    // The engine's flag 2 is the dialog's flag 1 (the Network page first).
    loadedModule->optionsLoad(session->dialog, &values, (flags & 2) ? 1 : 0);
}

int moduleShowModal(TValOptionsForm* session)
{
    return session && loadedModule ? loadedModule->optionsShowModal(session->dialog) : 0;
}

void moduleBringToFront(TValOptionsForm* session)
{
    if (session && loadedModule) loadedModule->optionsBringToFront(session->dialog);
}

const OptionsDialogFunctions moduleDialogFunctions = {moduleCreate, moduleLoad, moduleShowModal,
                                                      moduleBringToFront, moduleDestroy};

// ---- The progress window through the module --------------------------------------------------

// Decides when the window is made whether the module draws it; a window made without the
// module stays invisible for its life.
class ModuleProgressService : public ProgressService {
public:
    void create(int left, int top) override
    {
        module_ = windowsModule();
        if (module_)
            module_->progressCreate(left, top);
        else
            fallback_.create(left, top);
    }
    void setCaption(const std::string& caption) override
    {
        if (usable()) module_->progressSetCaption(caption.c_str());
    }
    void setPosition(int position) override
    {
        if (usable()) module_->progressSetPosition(position);
    }
    void show() override
    {
        if (usable()) module_->progressShow();
    }
    void hide() override
    {
        if (usable()) module_->progressHide();
    }
    void destroy() override
    {
        if (usable()) module_->progressDestroy();
        module_ = nullptr;
    }
    bool getPlace(int* left, int* top) override
    {
        if (!module_) return fallback_.getPlace(left, top);
        return usable() && module_->progressGetPlace(left, top) != 0;
    }

private:
    // The window is touched only on the thread of the host's QApplication.
    bool usable() const { return module_ && module_->available(); }

    const QorWindowsModule* module_ = nullptr;
    NonInteractiveProgressService fallback_;
};

}  // namespace

void setOptionsDialogFunctions(const OptionsDialogFunctions* functions)
{
    dialogFunctions = functions;
    // A configuration destroys its own open dialog when it is freed.
    setOptionsDialogDestroyer(functions ? functions->destroy : moduleDestroy);
}

const OptionsDialogFunctions* getOptionsDialogFunctions()
{
    if (dialogFunctions) return dialogFunctions;
    if (!windowsModule()) return nullptr;
    setOptionsDialogDestroyer(moduleDestroy);
    return &moduleDialogFunctions;
}

ProgressService& windowedProgressService()
{
    static ModuleProgressService service;
    return service;
}

}  // namespace qorapi
