// What one process last read or saved of each of its settings, so that its save writes only
// what it changed since: several programs (two windows of the editor, each with the engine)
// share one store, and a save of whole values would undo what another saved meanwhile.
#pragma once

#include <map>
#include <string>

class TolvRegistryEx;

class SettingsBaseline {
public:
    // Notes a value as this process now holds it, read or written back, below the key open in
    // `reg`.
    void noteInteger(const TolvRegistryEx& reg, const char* name, int value);
    void noteText(const TolvRegistryEx& reg, const char* name, const char* value);

    // Writes `mine` under the key open in `reg` when this process changed it since it was
    // noted, and when the store lacks it or holds it in another form (a number as a text);
    // a value changed by nobody here keeps what the store holds. Of a packed option word
    // (`packed`) only the bits changed here are written, over the stored word. Notes `mine`.
    // False when a write failed. The caller holds the run of saves in one transaction
    // (RegistryBatch), so that no other program's save comes between a read and its write.
    bool writeInteger(TolvRegistryEx& reg, const char* name, int mine, bool packed = false);
    bool writeText(TolvRegistryEx& reg, const char* name, const char* mine);

private:
    static std::string idOf(const TolvRegistryEx& reg, const char* name);
    std::map<std::string, std::string> values_;
};
