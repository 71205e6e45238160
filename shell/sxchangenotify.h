// Change notification for the shell tree and list: folders watched for changes, each change
// posted as a message carrying the watch's slot number to the control's window.
//
// One inotify instance serves the whole process and is read on the user-interface thread as
// soon as the kernel has events, so there is no worker thread and no hand-over; a control's
// refresh still runs later from its own message queue. Changes that arrive together are
// folded into one message per slot. A queue overflow counts as a change of every watch; a
// watched folder that is removed or moved away posts once more and frees its slot. A watch
// that cannot be set (the system's watch table is full, the folder is gone or is virtual)
// answers false and says nothing: the control then refreshes after its own commands.
#pragma once

#include "platform/classes/messages.h"
#include "platform/classes/object.h"

#include <cstdint>
#include <string>
#include <vector>

// What a watch reports (the notify-filter bits).
inline constexpr uint32_t FILE_NOTIFY_CHANGE_FILE_NAME = 0x1;  // files made, removed, renamed
inline constexpr uint32_t FILE_NOTIFY_CHANGE_DIR_NAME = 0x2;   // folders made, removed, renamed
inline constexpr uint32_t FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x4;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_SIZE = 0x8;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_LAST_WRITE = 0x10;

// The message the shell controls receive (the user message base plus 101).
inline constexpr uint32_t AM_CHANGENOTIFY = WM_USER + 101;

class TSxChangeHandler : public TObject {
public:
    // Changes are posted to Window as (Message, slot, 0); no window: nothing is posted.
    TSxChangeHandler(HWND Window, uint32_t Message);
    ~TSxChangeHandler() override;

    // Watches a folder (with Subtree, its sub-folders too, also those made later, as far as
    // the watch limit allows). False for an empty path, a path that is no folder, a full
    // watch table; Slot receives the slot number (-1 on failure).
    bool AddChangeHandler(const std::string& Path, uint32_t Filter, int& Slot, bool WatchSubtree);
    void RemoveAllChangeHandlers();
    // Slots in use.
    int ActiveSlots() const;
    // Folders watched by this handler, sub-folders included.
    int WatchCount() const;

    // The most folders one handler watches (1,000); for tests.
    static void SetWatchLimit(int Limit);
    static int GetWatchLimit();

    // Reads what the kernel has queued now and posts the messages (also run by the event
    // loop whenever there is something to read).
    static void ProcessPendingChanges();

private:
    friend struct SxChangeWatchTable;
    struct Slot {
        bool used = false;
        uint32_t filter = 0;
        bool subtree = false;
        std::vector<int> watches;  // the folder's own watch first
    };
    bool addWatch(int SlotIndex, const std::string& Path);
    void dropWatch(int Watch);
    HWND window_;
    uint32_t message_;
    std::vector<Slot> slots_;
};

// The name the controls know it by.
using TChangeHandlerThread = TSxChangeHandler;
