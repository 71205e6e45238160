// The shortcuts offered in shortcut choice lists, enumerated in a fixed order.
#include "components/design/zcshortcuts.h"

#include "platform/visual/controls.h"

namespace {

// Feeds shortcut codes one at a time to a caller's callback, each a key code with modifier bits
// or-ed in above it. ZcEnumShortCuts chains the letter, function-key and table loops into 108
// codes, and ZcEnumShortCutNames runs the same chain through passName, which turns each code into
// text for the name callback.
constexpr uint32_t kCtrl = 0x4000, kShift = 0x2000, kAlt = 0x8000;

const uint32_t kFixed[] = {0x2D, kShift | 0x2D, kCtrl | 0x2D, 0x2E,
                           kShift | 0x2E, kCtrl | 0x2E, kAlt | 0x08, kShift | kAlt | 0x08};

// Lives on the stack of ZcEnumShortCutNames, which works because the callbacks run before the
// enumeration returns.
struct NameData {
    TZcShortCutNameProc proc;
    void* data;
};

void passName(uint32_t ShortCut, void* Data)
{
    auto* d = static_cast<NameData*>(Data);
    d->proc(ShortCutToText(TShortCut(ShortCut)), d->data);
}

}  // namespace

void ZcEnumKeyCodes(const uint32_t* Table, int HighIndex, uint32_t ShiftMask, TZcShortCutProc Proc, void* Data)
{
    // HighIndex is the last valid index, not a count, so -1 enumerates nothing.
    for (int i = 0; i <= HighIndex; ++i) Proc(Table[i] | ShiftMask, Data);
}

void ZcEnumAZShortCuts(uint32_t ShiftMask, TZcShortCutProc Proc, void* Data)
{
    for (uint32_t key = 'A'; key <= 'Z'; ++key) Proc(key | ShiftMask, Data);
}

void ZcEnumFShortCuts(uint32_t ShiftMask, TZcShortCutProc Proc, void* Data)
{
    for (uint32_t key = 0x70; key <= 0x7B; ++key) Proc(key | ShiftMask, Data);
}

void ZcEnumShortCuts(TZcShortCutProc Proc, void* Data)
{
    ZcEnumAZShortCuts(kCtrl, Proc, Data);
    ZcEnumAZShortCuts(kCtrl | kAlt, Proc, Data);
    ZcEnumFShortCuts(0, Proc, Data);
    ZcEnumFShortCuts(kCtrl, Proc, Data);
    ZcEnumFShortCuts(kShift, Proc, Data);
    ZcEnumFShortCuts(kShift | kCtrl, Proc, Data);
    ZcEnumKeyCodes(kFixed, int(sizeof kFixed / sizeof kFixed[0]) - 1, 0, Proc, Data);
}

void ZcEnumShortCutNames(TZcShortCutNameProc Proc, void* Data)
{
    Proc(ShortCutToText(0), Data);
    NameData d{Proc, Data};
    ZcEnumShortCuts(&passName, &d);
}
