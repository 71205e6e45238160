// Tests of the window hook.
#include "visual_app.h"

#include "components/base/zchook_wnd.h"

namespace {
// Notes the number of each sent message, which comes as a CWPSTRUCT pointer in WParam; a nonzero
// `stop` written to Result ends the walk at this watcher.
struct Watcher : TObject {
    std::vector<uint32_t> seen;
    LRESULT stop = 0;
    void Dispatch(TMessage& M) override
    {
        if (M.Msg == WM_WNDHOOK) {
            seen.push_back(reinterpret_cast<CWPSTRUCT*>(M.WParam)->message);
            M.Result = stop;
        }
    }
};
}  // namespace

TEST(WindowHook, SeesSentMessagesAndAStopEndsTheWalk)
{
    qorTestApp();
    Watcher a, b;
    a.stop = 1;
    HWND h = AllocateHWnd([](TMessage&) {});
    AddWndHook(&a);
    AddWndHook(&b);
    SendMessage(h, WM_USER + 1, 0, 0);
    EXPECT_EQ(a.seen, (std::vector<uint32_t>{WM_USER + 1}));
    EXPECT_TRUE(b.seen.empty()) << "the first set a result";
    // With 0 the walk goes on to b, so this message reaches both and a has seen two; the third is
    // sent after removal and must leave that count at 2.
    a.stop = 0;
    SendMessage(h, WM_USER + 2, 0, 0);
    EXPECT_EQ(b.seen, (std::vector<uint32_t>{WM_USER + 2}));
    RemoveWndHook(&a);
    RemoveWndHook(&b);
    SendMessage(h, WM_USER + 3, 0, 0);
    EXPECT_EQ(a.seen.size(), 2u);
    DeallocateHWnd(h);

    // A failed setup leaves Address null, and RestoreHook must accept such a record.
    THookInfo info;
    EXPECT_FALSE(SetupHook(nullptr, nullptr, info));
    EXPECT_EQ(info.Address, nullptr);
    RestoreHook(info);

    struct Target : TObject {
        std::vector<uint32_t> got;
        void Dispatch(TMessage& M) override { got.push_back(M.Msg); }
    } target;
    TZcHandleObject handle(&target);
    EXPECT_TRUE(handle.PostMsg(WM_USER + 9, 0, 0));
    // Posted messages wait in the queue, so `got` stays empty until this runs it.
    ProcessMessages();
    EXPECT_EQ(target.got, (std::vector<uint32_t>{WM_USER + 9}));
}
