// The one seam through which non-GUI code talks to the person at the screen and to the
// desktop: message boxes, the open-file chooser, opening a document or address, and
// starting a program. A host with a window system installs its own backend; any other
// host gets the non-interactive one (boxes go to stderr and answer their default button).
// Tests install ScriptedUiService, which records every call and answers from a queue.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qor::platform {

// Message box buttons, icons and options, with their customary values.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xf,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xf0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFBUTTON4 = 0x300,
    MB_DEFMASK = 0xf00,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000,
};

// Answers of a message box.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// The buttons a box of these flags shows, in order, and the one it answers by default.
std::vector<int> messageBoxButtons(unsigned flags);
int defaultAnswer(unsigned flags);
// The answer of a box nobody sees: "No" for a question with a "No" button, so that nothing is
// deleted, overwritten or started on a "Yes"; else the default answer.
int unattendedAnswer(unsigned flags);

// True for the targets the desktop may open: http, https, mailto and file addresses
// (scheme letters in any case) and names of existing files or folders. Texts with control
// characters are refused.
bool isOpenableTarget(const std::string& target);

// A program file held open since it was looked at. It is started from this descriptor, so that
// another user who swaps its name, or a folder on the way, after the look does not choose what
// runs: what was looked at is what runs.
class HeldProgram {
public:
    bool held() const { return fd_ != nullptr; }
    // A path-only descriptor of the file; -1 when nothing is held.
    int fd() const { return fd_ ? *fd_ : -1; }
    // The name the person gave the program: the started program's argv[0], and its name in words.
    const std::string& name() const { return name_; }

private:
    friend HeldProgram holdProgram(const std::string& path, std::string* why, const struct stat* expected);
    std::shared_ptr<const int> fd_;
    std::string name_;
};

// Holds the program file that `path` names, through the door: the person's own links followed,
// another user's link at the name or on the way refused, and the file then opened at its held
// folder, never through a link put at its name after the look. Taken only when it is a regular
// file this user may run, of this user or the superuser, that no other user may write (world-
// writable, or group-writable for a group not this user's own) and, when `expected` is given, the very file it describes (device and
// inode: the file an earlier look found). Nothing held, with *why (a clause after the name: "is a
// named pipe, not a program") and errno, when refused.
HeldProgram holdProgram(const std::string& path, std::string* why = nullptr,
                        const struct stat* expected = nullptr);

class UiService {
public:
    virtual ~UiService();

    // A modal box; ownerWindow is a window id (0 = none). Answers IDOK, IDYES, ...
    virtual int messageBox(uint32_t ownerWindow, const std::string& caption, const std::string& text,
                           unsigned flags) = 0;

    // An open-file chooser. `filter` is the "Description|*.a;*.b|..." form. Answers the
    // chosen path, or an empty text when the person cancelled.
    virtual std::string chooseOpenFile(uint32_t ownerWindow, const std::string& title,
                                       const std::string& filter, const std::string& initialFolder) = 0;

    // Opens a document, folder or address with the desktop's handler. Targets that
    // isOpenableTarget refuses never reach the backend; the answer is then false.
    bool openDocument(const std::string& target);

    // Starts a program (found on PATH when the name has no '/') with the given arguments;
    // no shell is involved. False when it could not be started.
    bool startProgram(const std::string& program, const std::vector<std::string>& args);
    // Starts the held program file itself (argv[0] its name) with the given arguments.
    bool startProgram(const HeldProgram& program, const std::vector<std::string>& args);

    // False where nobody sees the boxes and they answer by themselves: a program that would only
    // show a person something (a viewer of results) is then not started at all.
    virtual bool attended() const { return true; }

protected:
    // Backend parts of the two calls above; the target/program are already checked.
    virtual bool launchDocument(const std::string& target) = 0;
    virtual bool launchProgram(const std::string& program, const std::vector<std::string>& args) = 0;
    // Starts the held file in this process, with its failure reported as launchProgram's is.
    virtual bool launchHeldProgram(const HeldProgram& program, const std::vector<std::string>& args);
};

// Boxes to stderr with their unattended answer, no chooser (empty answer); documents open
// through xdg-open and programs start through posix_spawnp.
class NonInteractiveUiService : public UiService {
public:
    int messageBox(uint32_t ownerWindow, const std::string& caption, const std::string& text,
                   unsigned flags) override;
    std::string chooseOpenFile(uint32_t ownerWindow, const std::string& title, const std::string& filter,
                               const std::string& initialFolder) override;
    bool attended() const override { return false; }

protected:
    bool launchDocument(const std::string& target) override;
    bool launchProgram(const std::string& program, const std::vector<std::string>& args) override;
};

// Starts `program` with `args` through posix_spawnp, detached (the child is reaped in the
// background). Shared by the real backends. `Ended`, when given, gets the child's wait status
// on the reaping thread, with the last lines the child wrote to its standard error (kept in
// a file of no name, so that a program it leaves running can never block on a full pipe; they
// are passed on to this process's standard error as well).
bool spawnDetached(const std::string& program, const std::vector<std::string>& args,
                   std::function<void(int status, const std::string& errors)> Ended = nullptr);
// The same for a held program file: the file itself is run (a script's interpreter reads it
// through the descriptor, which the program keeps open), with the name it was given as argv[0].
bool spawnDetached(const HeldProgram& program, const std::vector<std::string>& args,
                   std::function<void(int status, const std::string& errors)> Ended = nullptr);

// A program that started and then failed: the desktop's opener that found nothing to open the
// document with (no browser installed, no handler for the type, a terminal it needs missing),
// or a program that ended with an error code.
struct LaunchFailure {
    bool document = false;  // a document opened through the desktop's opener
    std::string target;     // the document, or the program's name
    std::string reason;     // the program's own last words, else its exit code, in a sentence
};
// The real backends call this handler on a thread of their own when a document or a program
// they started fails afterwards; none is set by default.
void setLaunchFailedHandler(std::function<void(const LaunchFailure&)> Handler);
// Why the last openDocument or startProgram of this thread that answered false refused, as a
// sentence ("The program \"xdg-open\" was not found."); empty when it did not say.
std::string lastLaunchRefusal();

// The reason of a failure as a person reads it: the last lines a program wrote to its standard
// error (at most three), else "It ended with exit code N.".
std::string launchFailureReason(int status, const std::string& errors);

// Records every call and answers from queues; for tests. Thread-safe.
class ScriptedUiService : public UiService {
public:
    struct Call {
        std::string kind;  // "messageBox", "chooseOpenFile", "openDocument", "startProgram"
        uint32_t owner = 0;
        std::string caption;  // box caption / chooser title / document / program
        std::string text;     // box text / chooser filter
        unsigned flags = 0;
        std::vector<std::string> args;  // chooser: initial folder; program: arguments
        bool held = false;              // program: a held program file, started from its descriptor
    };

    // Box answers are taken in order; with none left a box answers its default button.
    void queueAnswer(int answer);
    // Chooser answers in order; with none left the chooser answers "" (cancelled).
    void queueChosenFile(const std::string& path);
    // What openDocument and startProgram answer (default true).
    void setLaunchResult(bool ok);

    std::vector<Call> calls() const;
    size_t callCount() const;
    void clear();

    int messageBox(uint32_t ownerWindow, const std::string& caption, const std::string& text,
                   unsigned flags) override;
    std::string chooseOpenFile(uint32_t ownerWindow, const std::string& title, const std::string& filter,
                               const std::string& initialFolder) override;

protected:
    bool launchDocument(const std::string& target) override;
    bool launchProgram(const std::string& program, const std::vector<std::string>& args) override;
    bool launchHeldProgram(const HeldProgram& program, const std::vector<std::string>& args) override;

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::deque<int> answers_;
    std::deque<std::string> files_;
    bool launchResult_ = true;
};

// The service in force: the one last set, else the program's (below), else a process-wide
// NonInteractiveUiService.
UiService& uiService();
// Installs a service (null: back to the non-interactive one); answers the previous one
// (null when it was the built-in one). The caller keeps ownership.
UiService* setUiService(UiService* service);
// True while a service set with setUiService, here or in the program, is in force (not the
// built-in one).
bool uiServiceIsSet();

}  // namespace qor::platform

// One service for the whole process. The engine library and its windows module each carry a
// copy of this layer, and a copy in which no service was set would show its boxes on standard
// error and answer its questions by itself while the program has windows. So the program
// exports the service set in its own copy (an executable that links this layer exports
// `qorProcessUiService`), and every other copy in which none was set uses that one. Only C
// values cross: each copy has its own C++ runtime.
extern "C" {

struct QorProcessUiService {
    int version;
    int (*messageBox)(uint32_t ownerWindow, const char* caption, const char* text, unsigned flags);
    // The chosen name goes to `answer` (not called when the person cancelled).
    void (*chooseOpenFile)(uint32_t ownerWindow, const char* title, const char* filter,
                           const char* initialFolder, void* context,
                           void (*answer)(void* context, const char* path, size_t size));
    int (*attended)(void);
    int (*launchDocument)(const char* target);
    int (*launchProgram)(const char* program, const char* const* args, size_t count);
};

// The service set in this copy of the layer; null when none is.
__attribute__((visibility("default"))) const QorProcessUiService* qorProcessUiService(void);
}
