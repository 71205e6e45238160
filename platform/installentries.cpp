// What an installer leaves in the settings registry for the engine and the editor.
#include "platform/installentries.h"

#include "platform/registry.h"

namespace qor::platform {

namespace {

// Whether the opened key holds a text of at least one character under that name (a missing
// value, another type or an empty text: false).
bool holdsText(TRegistry& registry, const char* name)
{
    try {
        return !registry.ReadString(name).empty();
    } catch (const ERegistryException&) {
        return false;
    }
}

}  // namespace

bool writeMissingInstallEntries(const std::string& installFolder, const std::string& editorFile)
{
    const std::string product = std::string("\\") + ProductKeyPath;
    try {
        TRegistry user;
        // Present values, the case at every start but the first, are only read.
        if (user.OpenKeyReadOnly(product) && holdsText(user, "InstallDirV35") && holdsText(user, "EditorEXE"))
            return true;
        if (!user.OpenKey(product, true)) return false;
        TRegistry defaultUser(KEY_READ);
        defaultUser.SetRootKey(HKEY_USERS);
        const bool mirrored = defaultUser.OpenKeyReadOnly(std::string("\\.DEFAULT") + product);
        const struct {
            const char* name;
            const std::string& value;
        } entries[] = {{"InstallDirV35", installFolder}, {"EditorEXE", editorFile}};
        for (const auto& entry : entries) {
            if (holdsText(user, entry.name)) continue;
            if (!user.ValueExists(entry.name) && mirrored && holdsText(defaultUser, entry.name)) continue;
            user.WriteString(entry.name, entry.value);
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace qor::platform
