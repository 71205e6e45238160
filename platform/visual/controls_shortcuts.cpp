// Shortcuts: a key with its shift state packed into one value, and its text ("Ctrl+S").
#include "platform/visual/controls.h"

// Packs a key code into the low byte of one value with flag bits for Shift, Ctrl and Alt, and
// unpacks it again. ShortCutToText builds the text from that value, and TextToShortCut inverts it
// by search rather than by parsing, so what can be read back is exactly what can be written. Zero
// stands for no shortcut.
TShortCut ShortCut(uint16_t Key, TShiftState Shift)
{
    // Readers mask the key with 0xFF, so a larger code could not be recovered.
    if (Key & 0xFF00) return 0;
    TShortCut s = Key;
    if (Shift & ssShift) s |= scShift;
    if (Shift & ssCtrl) s |= scCtrl;
    if (Shift & ssAlt) s |= scAlt;
    return s;
}

void ShortCutToKey(TShortCut SC, uint16_t& Key, TShiftState& Shift)
{
    Key = SC & 0xFF;
    Shift = 0;
    if (SC & scShift) Shift |= ssShift;
    if (SC & scCtrl) Shift |= ssCtrl;
    if (SC & scAlt) Shift |= ssAlt;
}

namespace {
struct KeyName {
    uint16_t vk;
    const char* name;
};
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},      {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDn"},    {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
    {VK_UP, "Up"},       {VK_RIGHT, "Right"},  {VK_DOWN, "Down"},    {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
    {VK_OEM_COMMA, ","}, {VK_OEM_PERIOD, "."}, {VK_OEM_7, "'"},
};
}  // namespace

std::string ShortCutToText(TShortCut SC)
{
    uint16_t key = SC & 0xFF;
    std::string name;
    // These key codes equal their ASCII characters; F-keys count from VK_F1, so VK_F1 + 4 gives
    // "F5".
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        name = std::string(1, char(key));
    else if (key >= VK_F1 && key <= VK_F24)
        name = "F" + std::to_string(key - VK_F1 + 1);
    else
        for (const KeyName& k : kKeyNames)
            if (k.vk == key) name = k.name;
    // A key without a name yields no text even when modifiers are set, never a bare "Ctrl+".
    if (name.empty()) return std::string();
    std::string s;
    if (SC & scShift) s += "Shift+";
    if (SC & scCtrl) s += "Ctrl+";
    if (SC & scAlt) s += "Alt+";
    return s + name;
}

TShortCut TextToShortCut(const std::string& Text)
{
    for (int code = 1; code < 256; ++code) {
        std::string plain = ShortCutToText(TShortCut(code));
        // Nameless codes are skipped, or an empty Text would match one of them.
        if (plain.empty()) continue;
        for (uint16_t mods : {0, int(scShift), int(scCtrl), int(scAlt), int(scShift | scCtrl),
                              int(scCtrl | scAlt), int(scShift | scAlt), int(scShift | scCtrl | scAlt)}) {
            TShortCut sc = TShortCut(code | mods);
            // Case is ignored, but prefixes must stand in the order Shift, Ctrl, Alt: "ctrl+alt+s"
            // matches, "Alt+Ctrl+S" falls through to 0.
            if (SameText(ShortCutToText(sc), Text)) return sc;
        }
    }
    return 0;
}
