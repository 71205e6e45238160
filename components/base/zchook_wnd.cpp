// The shared window-message hook, routine patching (never possible here) and small hidden windows.
#include "components/base/zchook_wnd.h"

#include <algorithm>
#include <vector>

// Fans every message of the platform's call hook out to a shared list of registered objects, and
// wraps hidden windows in objects that own them. AddWndHook sets the hook when the list is empty
// and RemoveWndHook clears it once nothing is left; in between, wndHook dispatches each message as
// a WM_WNDHOOK record until an object answers.
QOR_IMPLEMENT_CLASS(THandleObject, TObject, "Zccommon") {}
QOR_IMPLEMENT_CLASS(TZcHandleObject, THandleObject, "Zccommon") {}

namespace {

std::vector<TObject*>& hooked()
{
    static auto* v = new std::vector<TObject*>;
    return *v;
}

void wndHook(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    CWPSTRUCT cwp;
    cwp.hwnd = Wnd;
    cwp.message = Msg;
    cwp.wParam = WParam;
    cwp.lParam = LParam;
    TMessage m;
    m.Msg = WM_WNDHOOK;
    m.WParam = WPARAM(&cwp);
    auto& v = hooked();
    size_t n = v.size();  // the count is taken before the walk
    // Taking n beforehand keeps a handler that registers objects from extending the walk; v.size()
    // is reread because a handler may also unregister some.
    for (size_t i = 0; i < n && i < v.size(); ++i) {
        v[i]->Dispatch(m);
        if (m.Result != 0) break;
    }
}

}  // namespace

void AddWndHook(TObject* Obj)
{
    auto& v = hooked();
    if (v.empty()) SetCallWndProcHook(&wndHook);
    // An object added twice gets each message twice and needs two removals, since RemoveWndHook
    // erases only the first match.
    v.push_back(Obj);
}

void RemoveWndHook(TObject* Obj)
{
    auto& v = hooked();
    auto it = std::find(v.begin(), v.end(), Obj);
    if (it != v.end()) v.erase(it);
    if (v.empty()) SetCallWndProcHook(nullptr);
}

bool SetupHook(void* OldProc, void* NewProc, THookInfo& Info)
{
    (void)OldProc;
    (void)NewProc;
    Info.Address = nullptr;
    return false;
}

void RestoreHook(const THookInfo& Info) { (void)Info; }

THandleObject::THandleObject(TWndMethod Method) { WindowHandle = AllocateHWnd(std::move(Method)); }

THandleObject::~THandleObject()
{
    if (WindowHandle) DeallocateHWnd(WindowHandle);
}

TZcHandleObject::TZcHandleObject(TObject* Obj)
    : THandleObject([this](TMessage& M) { WndProc(M); }), Target(Obj)
{}

void TZcHandleObject::WndProc(TMessage& Message)
{
    if (Target) Target->Dispatch(Message);
}

bool TZcHandleObject::PostMsg(uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    return PostMessage(WindowHandle, Msg, WParam, LParam);
}
