// Broadcast messages: the process-wide list of notifier objects and the numbered messages sent to it.
#include "components/base/zcsystem_broadcast.h"

#include <algorithm>
#include <vector>

// Sends numbered messages to one process-wide list of objects and turns focus changes into such
// messages. The senders end in BroadcastToNotifierList, which walks from the newest entry to the
// oldest while entries may come and go. The list and the single focus notifier hang on a state
// record that outlives BroadcastFinalizer, so calls made after the unit end find no list and do
// nothing. IDEUpdateCount holds back the change message while brackets are open, and IDEEndUpdate
// sends it when the last one closes.
QOR_IMPLEMENT_CLASS(TMessageAnswer, TObject, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TActiveNotifier, TCustomActiveNotifier, "Zcsystem")
{
    b.Str("Version", &TActiveNotifier::GetVersion, &TActiveNotifier::SetVersion).Stored(false);
    b.Event("OnActiveChanged", &TActiveNotifier::OnActiveChanged, &TActiveNotifier::OnActiveChanged);
}
QOR_IMPLEMENT_CLASS(TIDEActiveNotifier, TActiveNotifier, "Zcsystem") {}

int32_t IDEUpdateCount = 0;

namespace {

struct BroadcastState {
    TList* list = nullptr;  // created on first use
    TIDEActiveNotifier* ideNotifier = nullptr;
    bool finalized = false;
};

// Never destroyed, so the unit-end code below may still look at it.
BroadcastState& state()
{
    static BroadcastState* s = new BroadcastState;
    return *s;
}

TList* broadcastList(bool create)
{
    BroadcastState& s = state();
    // Once finalized is set, a late registration gets null here instead of a new list that nothing
    // would free.
    if (!s.list && create && !s.finalized) s.list = new TList;
    return s.list;
}

// Unit end: the focus notifier, then the broadcast list.
struct BroadcastFinalizer {
    ~BroadcastFinalizer()
    {
        BroadcastState& s = state();
        TIDEActiveNotifier* n = s.ideNotifier;
        s.ideNotifier = nullptr;
        if (n) n->Free();
        delete s.list;
        s.list = nullptr;
        s.finalized = true;
    }
} broadcastFinalizer;

}  // namespace

void RegisterNotifier(TObject* Obj)
{
    if (!Obj) return;
    TList* list = broadcastList(true);
    if (!list) return;
    // Removing first keeps an object from being listed twice; registering it again makes it the
    // first one asked, since walks start at the end.
    list->Remove(Obj);
    list->Add(Obj);
}

void UnregisterNotifier(TObject* Obj)
{
    if (TList* list = broadcastList(false)) list->Remove(Obj);
}

bool BroadcastToNotifierList(TObject* Sender, TList* List, uint32_t Msg, WPARAM WParam, LPARAM LParam,
                             bool StopOnAnswer)
{
    (void)Sender;
    if (!List) return true;
    TMessage message;
    message.Msg = Msg;
    message.WParam = WParam;
    message.LParam = LParam;
    message.Result = 0;
    // Only the objects listed when the walk starts are asked, each once: one that moved down
    // because an entry below it went is not asked again, one added during the walk not at all.
    std::vector<void*> pending(List->List(), List->List() + List->Count());
    int i = List->Count() - 1;
    while (i >= 0) {
        void* entry = List->Get(i);
        auto it = std::find(pending.begin(), pending.end(), entry);
        if (it != pending.end()) {
            pending.erase(it);
            static_cast<TObject*>(entry)->Dispatch(message);
            if (StopOnAnswer && message.Result != 0) return false;
        }
        // If the callee at index 5 of 6 entries removes three, the next index is min(5, 3) - 1 =
        // 2, the new last entry; without removals it is simply 4.
        i = std::min(i, List->Count()) - 1;
    }
    return true;
}

bool BroadcastToNotifiersEx(TObject* Sender, uint32_t Msg, WPARAM WParam, LPARAM LParam, bool StopOnAnswer)
{
    return BroadcastToNotifierList(Sender, broadcastList(false), Msg, WParam, LParam, StopOnAnswer);
}

bool BroadCastToNotifiers(TObject* Sender, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    BroadcastToNotifiersEx(Sender, Msg, WParam, LParam, false);
    return true;
}

bool NotifiersAgree(TObject* Sender, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    return BroadcastToNotifiersEx(Sender, Msg, WParam, LParam, true);
}

void SimpleBroadCast(uint32_t Msg) { BroadCastToNotifiers(nullptr, Msg, 0, 0); }

void IDEChanged()
{
    if (IDEUpdateCount == 0) SimpleBroadCast(2045);
}

void IDEBeginUpdate()
{
    // Sent before the count rises, so an IDEChanged raised by a handler of 2055 still goes out.
    if (IDEUpdateCount == 0) SimpleBroadCast(2055);
    ++IDEUpdateCount;
}

void IDEEndUpdate()
{
    if (IDEUpdateCount <= 0) return;
    // The count is already 0 when 2053 is sent, so the IDEChanged after it is not held back unless
    // a handler has opened a new bracket.
    if (--IDEUpdateCount == 0) {
        SimpleBroadCast(2053);
        IDEChanged();
    }
}

void InitIDENotifier()
{
    BroadcastState& s = state();
    if (s.ideNotifier || s.finalized) return;
    // It has no owner, so BroadcastFinalizer is what frees it.
    s.ideNotifier = New<TIDEActiveNotifier>(nullptr);
}

void ShowInspectorEx(bool Show) { BroadCastToNotifiers(nullptr, 2037, Show ? 1 : 0, 0); }

void ShowInspector() { ShowInspectorEx(true); }

void HideInspector() { SimpleBroadCast(2041); }

void ToggleInspector() { SimpleBroadCast(2057); }

void EditStringsProperty(TComponent* Component, const std::string& PropertyName)
{
    // Receivers get a pointer into the caller's string and must copy the text if they need it
    // after the dispatch.
    BroadCastToNotifiers(nullptr, 2044, reinterpret_cast<WPARAM>(Component),
                         reinterpret_cast<LPARAM>(PropertyName.c_str()));
}

void NotifyDestroy(TObject* Obj)
{
    if (Obj) BroadCastToNotifiers(nullptr, 2059, reinterpret_cast<WPARAM>(Obj), 0);
}

void NotifyDestroyObjects(TList* List)
{
    if (List) BroadCastToNotifiers(nullptr, 2059, 0, reinterpret_cast<LPARAM>(List));
}

// ---- TMessageAnswer and the notifiers --------------------------------------------------------

TMessageAnswer::TMessageAnswer() { RegisterNotifier(this); }

// Without this the list would keep a dangling pointer, and the next broadcast would dispatch to
// it.
TMessageAnswer::~TMessageAnswer() { UnregisterNotifier(this); }

void TIDEActiveNotifier::HookProc(const CWPRETSTRUCT& Msg)
{
    (void)Msg;
    IDEChanged();
}
