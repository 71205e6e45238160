// The shortcuts offered in shortcut choice lists, enumerated in a fixed order.
#pragma once

#include <cstdint>
#include <string>

using TZcShortCutProc = void (*)(uint32_t ShortCut, void* Data);
using TZcShortCutNameProc = void (*)(const std::string& Name, void* Data);

// Calls Proc with Table[0..HighIndex] each or-ed with ShiftMask (the key code is the low 16
// bits of an entry).
void ZcEnumKeyCodes(const uint32_t* Table, int HighIndex, uint32_t ShiftMask, TZcShortCutProc Proc, void* Data);
// A to Z, and F1 to F12, each with ShiftMask.
void ZcEnumAZShortCuts(uint32_t ShiftMask, TZcShortCutProc Proc, void* Data);
void ZcEnumFShortCuts(uint32_t ShiftMask, TZcShortCutProc Proc, void* Data);
// Ctrl+A..Z, Ctrl+Alt+A..Z, F1..F12 plain, with Ctrl, Shift and Shift+Ctrl, then Insert,
// Delete and Alt+Backspace with their variants.
void ZcEnumShortCuts(TZcShortCutProc Proc, void* Data);
// The text of the empty shortcut, then the text of every shortcut of ZcEnumShortCuts.
void ZcEnumShortCutNames(TZcShortCutNameProc Proc, void* Data);
