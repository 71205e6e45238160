// Saving only what this process changed of the settings it shares with other programs.
#include "foundation/settingsbaseline.h"

#include <string>

#include "foundation/tolvregistryex.h"
#include "platform/registry.h"

using qor::platform::REG_DWORD;
using qor::platform::REG_NONE;
using qor::platform::REG_SZ;

namespace {

// The stored value's type and bytes; false when it is missing or cannot be read.
bool storedValue(TolvRegistryEx& reg, const char* name, uint32_t& type, std::string& data)
{
    try {
        return reg.ReadValue(name, type, data);
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string SettingsBaseline::idOf(const TolvRegistryEx& reg, const char* name)
{
    // Root key and path are part of the id, so the same name under two keys has two separate
    // notes.
    return std::to_string(reg.RootKey()) + "\\" + reg.CurrentPath() + "\\" + name;
}

void SettingsBaseline::noteInteger(const TolvRegistryEx& reg, const char* name, int value)
{
    values_[idOf(reg, name)] = std::to_string(value);
}

void SettingsBaseline::noteText(const TolvRegistryEx& reg, const char* name, const char* value)
{
    values_[idOf(reg, name)] = value ? value : "";
}

bool SettingsBaseline::writeInteger(TolvRegistryEx& reg, const char* name, int mine, bool packed)
{
    const std::string id = idOf(reg, name);
    const auto noted = values_.find(id);
    int before = mine;
    const bool known = noted != values_.end() && TolvRegistryEx::integerOf(REG_SZ, noted->second, before);
    uint32_t type = REG_NONE;
    std::string data;
    int now = 0;
    const bool stored = storedValue(reg, name, type, data) && TolvRegistryEx::integerOf(type, data, now);
    // Noted 5, mine 7 and stored 13: only bit 2 changed here, so a packed word becomes (13 & ~2) |
    // (7 & 2) = 15, while an unpacked 7 replaces the 13. With no note or nothing stored, mine is
    // written whole.
    int target = mine;
    if (stored && known && before == mine)
        target = now;
    else if (stored && known && packed)
        target = (now & ~(mine ^ before)) | (mine & (mine ^ before));
    // Notes mine and not target: with 15 noted, the next save would take bit 8 for a change made
    // here and clear it in the store.
    values_[id] = std::to_string(mine);
    // A number stored in another form is written again even when its value is right.
    if (stored && type == REG_DWORD && now == target) return true;
    return reg.WriteIntegerEx(name, target);
}

bool SettingsBaseline::writeText(TolvRegistryEx& reg, const char* name, const char* mine)
{
    const std::string id = idOf(reg, name);
    const std::string text = mine ? mine : "";
    const auto noted = values_.find(id);
    // Without a note the text counts as changed, and a stored value that is no text counts as
    // missing; both lead to a write.
    const bool changed = noted == values_.end() || noted->second != text;
    uint32_t type = REG_NONE;
    std::string data;
    const bool stored = storedValue(reg, name, type, data) && type == REG_SZ;
    values_[id] = text;
    if (stored && !changed) return true;
    return reg.WriteStringEx(name, text.c_str());
}
