// One editor per user: a later start hands its command line to the running editor and ends.
//
// The running editor listens on a Unix-domain socket in the user's private runtime folder
// ("editor.sock"); a start-up lock ("editor.lock" beside it) makes two starts take turns, so
// that exactly one of them becomes the listener. The listener holds a lock of its own
// ("editor-listener.lock") while it listens; every other editor of the user that runs (a start
// that chose to run beside it) waits for that lock and takes the socket over when the listener
// ends, so that a later start finds an editor as long as one runs; a listener whose socket file
// is removed while it runs makes it again. A later start connects, sends its arguments
// as separate entries (file names made absolute against its own working folder, never split
// again at blanks) and waits for the answer: "queued", or "refused" when the running editor
// is shutting down. Without an answer in HandOverTimeoutMs, or on a refusal, the later start
// runs as an editor of its own, so that its files are never lost; a running editor that reads
// the hand-over only later (it was frozen) finds nobody waiting for its answer and drops it.
//
// The running editor takes only connections of its own user. Each entry it receives reaches
// its hidden message window as the hand-over message, which appends it to the remote-command
// queue; the idle handler runs the queue (ProcessCommandQueue).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/messages.h"
#include "platform/classes/persistent.h"

class StringArrayStore;

// The message that carries one received command entry to the message window: WParam 0,
// LParam the number of the entry held by the window (0: none).
const uint32_t HandOverMessage = 0x8001;
// The message window's class name and title.
inline constexpr char MessageWindowClassName[] = "TQorEditorMessageWindow";
inline constexpr char MessageWindowTitle[] = "Qor Editor Message Window";
// How long a later start waits for the running editor's answer.
const int HandOverTimeoutMs = 2000;
// The most bytes one hand-over may carry (entries and token together); a larger one is
// refused, and the later start opens its files itself.
const size_t HandOverLimitBytes = 1 << 20;
// The entry that stands for an empty command line.
inline constexpr char BringToFrontCommand[] = "-BringToFront";

// The socket and the start-up lock of the running editor; empty when there is no runtime
// folder.
std::string InstanceSocketPath();
std::string InstanceLockPath();
// The lock the listening editor holds while it listens ("editor-listener.lock"): the other running
// editors of the person wait for it, and the first to have it takes the socket over.
std::string InstanceListenerLockPath();

// What a start finds, looked for under the start-up lock.
struct InstanceProbe {
    // A connection to the running editor (of this user), or -1 when none answered.
    int connection = -1;
    // When none answered: the socket this process now listens on (a stale socket left by an
    // editor that ended is replaced), for the message window; -1 when it could not be made.
    int listener = -1;
    // The listener's lock, held with the listener.
    int listenerLock = -1;
    // The socket file the listener made (device and file number), so that only that one is
    // removed: another start may have put its own in its place since.
    dev_t socketDevice = 0;
    ino_t socketInode = 0;
    bool running() const { return connection >= 0; }
};
InstanceProbe FindRunningInstance();
// Closes what a probe holds that nobody took (the descriptors; the socket file of a listener
// that was never handed to a message window is removed while it is still the one it made, and
// its lock let go after, so that another running editor may take the socket over). Also for an
// end by signal before a message window listens.
void CloseInstanceProbe(InstanceProbe& probe);

// The argument that ends the options: every later one is a file name.
inline constexpr char EndOfOptions[] = "--";

// The entries a start sends for its arguments: none gives BringToFrontCommand; the command
// words (IsRemoteCommandWord) before EndOfOptions pass unchanged; every other argument is a
// file name, made absolute against `workingFolder`.
std::vector<std::string> HandOverEntries(const std::vector<std::string>& arguments,
                                         const std::string& workingFolder);
// The command words the queue acts on (compared without regard to case).
bool IsRemoteCommandWord(const std::string& word);

enum class HandOverResult { Queued, Refused, NoAnswer };
// Sends the entries (and the launcher's activation token, from XDG_ACTIVATION_TOKEN or
// DESKTOP_STARTUP_ID) over `connection`, waits up to timeoutMs for the answer and closes the
// connection.
HandOverResult PostToRunningInstance(int connection, const std::vector<std::string>& entries,
                                     int timeoutMs = HandOverTimeoutMs);

// The hidden window of the running editor that receives the hand-overs. It has a window
// handle (found in this process by class name and title) from its creation on; it is never
// shown.
class TQorEditorMessageWindow : public TComponent {
public:
    explicit TQorEditorMessageWindow(TComponent* AOwner);
    ~TQorEditorMessageWindow() override;

    HWND Handle() const { return handle_; }

    // Starts taking connections on a listening socket of FindRunningInstance, with its lock
    // (both owned from now on; closed, and the socket file removed, when the window is
    // destroyed). Without a listener (another editor of the person listens) the window waits
    // for that editor to end and then takes the socket over.
    void Listen(int listener, int lock = -1);
    bool Listening() const;
    // Stops listening and waiting as the window's destruction does: the socket file goes while
    // it is still this editor's, and the lock with it, so that another running editor of the
    // person takes the socket over. For an end where no destructor runs (a signal).
    void StopListening();

    // True while commands are taken (the editor exists and is not shutting down); otherwise
    // a hand-over is answered "refused" and a received entry dropped.
    std::function<bool()> AcceptsCommands;
    // True while a hand-over may be answered "queued"; false refuses it, so that the later
    // start opens its files itself (while the editor's close asks its questions, the close may
    // end the editor before the queue runs). Entries answered before go to the queue all the
    // same. Unset: as AcceptsCommands.
    std::function<bool()> TakesHandOvers;
    // Appends a received entry to the command queue.
    std::function<void(const std::string&)> OnCommand;
    // The launcher's activation token of a hand-over, when it brought one.
    std::function<void(const std::string&)> OnActivationToken;
    // The user whose processes may hand over (this process's user unless a test says other).
    uid_t PeerUser;

    struct Listener;
    struct Waiter;

private:
    // The listener's lock is this window's now: it listens on the socket, unless an editor
    // without the lock answers there.
    void TakeOverSocket(int lock);
    // The socket file this window listens on was removed (a cleaner of the runtime folder):
    // it is made again, so that later starts still find this editor.
    void ReclaimSocket();
    LRESULT WndProc(uint32_t Msg, WPARAM WParam, LPARAM LParam);
    friend struct Listener;
    bool Accepts() const;
    bool TakesHandOver() const;
    // Posts the entries of a hand-over that was answered "queued".
    void Receive(const std::string& token, const std::vector<std::string>& entries);

    HWND handle_ = 0;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<Waiter> waiter_;
    std::map<intptr_t, std::string> held_;  // entries posted and not yet delivered
    intptr_t nextEntry_ = 1;
};

// StopListening of every message window of the process.
void StopInstanceListeners();

// What the entries of the command queue do; each action may be empty (then the word does
// nothing but leave the queue).
struct RemoteCommandActions {
    std::function<void()> BringToFront;
    std::function<void()> ValidatorOptions;     // "-1"
    std::function<void()> ConfigurationEditor;  // "-2"
    std::function<void()> EditorOptions;        // "-4"
    std::function<void()> AddAssociations;      // "-6"
    std::function<void()> RemoveAssociations;   // "-x"
    std::function<void(const std::string&)> OpenFile;
    // The window in the foreground before the queue runs, and giving it the foreground back.
    std::function<intptr_t()> ForegroundWindow;
    std::function<void(intptr_t)> RestoreForeground;
};

// The file names among the queue's entries, in their order (the command words left out).
std::vector<std::string> QueuedFiles(const StringArrayStore& queue);

// Runs and empties the queue, oldest entry first; entries added while it runs are run too.
// Each entry is one word: a command word, or one file name (blanks included). Always 0.
int ProcessCommandQueue(StringArrayStore& queue, const RemoteCommandActions& actions);
