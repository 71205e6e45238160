// The store behind the settings registry (registry.h), as the registry API reaches it: a key
// path below a root, read and written in whole operations. Each operation opens the store on
// first use, runs under the store's lock, and goes over to the store in memory when the file
// turns out damaged (reporting that once, after the lock is given back). Internal to the
// platform layer.
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::platform::registrystore {

enum class Rc { Ok, NotFound, Failed };

// The store's id of a root key; 0 for a handle that is no root.
int64_t rootId(HKEY root);

// The key at the path of names below root (names compare without regard to ASCII case); with
// create, the missing keys are made. NotFound when it does not exist (or root is no root).
Rc findKey(HKEY root, const std::vector<std::string>& names, bool create, int64_t& id);
// A value of the key at the path: its type and bytes.
Rc getValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t& type,
            std::string& data);
// Writes a value in one transaction (the key must exist).
Rc setValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t type,
            const std::string& data);
Rc deleteValue(HKEY root, const std::vector<std::string>& names, const std::string& name);
// Deletes the key with everything below it.
Rc deleteKey(HKEY root, const std::vector<std::string>& names);
// The names of the subkeys (keys) or of the values of the key at the path, in the order made.
Rc listNames(HKEY root, const std::vector<std::string>& names, bool keys, std::vector<std::string>& out);

}  // namespace qor::platform::registrystore

// The process's one settings store, as the program's copy of this layer offers it to the
// copies inside the libraries it loads (the engine's): every copy then works on the program's
// one connection, under its one lock, and sees the writes of its batches. Two connections in
// one process would each hold SQLite's locks on the file, and the writes of one would wait
// for a batch of the other that cannot end. Only C types cross: key paths are names joined
// by '\', results are Rc values (0 Ok, 1 NotFound, 2 Failed), and the bytes handed back are
// allocated with malloc and freed by the caller with free.
struct QorSettingsStoreCalls {
    size_t size;  // sizeof the table the program was built with
    // A library starts to use the store: a quick connection becomes a full one, and a store
    // a quick connection could not use is opened again (and reported when it still fails).
    void (*attach)();
    int (*findKey)(uint32_t root, const char* path, int create, int64_t* id);
    int (*getValue)(uint32_t root, const char* path, const char* name, uint32_t* type, char** data,
                    size_t* size);
    int (*setValue)(uint32_t root, const char* path, const char* name, uint32_t type, const char* data,
                    size_t size);
    int (*deleteValue)(uint32_t root, const char* path, const char* name);
    int (*deleteKey)(uint32_t root, const char* path);
    // The names, each followed by a NUL.
    int (*listNames)(uint32_t root, const char* path, int keys, char** names, size_t* size);
    void (*beginBatch)();
    void (*endBatch)();
    int (*onDefaults)();
    int (*readOnly)();
    unsigned (*commits)();
    char* (*path)();
};
// The table of this copy of the layer; a program exports it.
extern "C" __attribute__((visibility("default"))) const QorSettingsStoreCalls* qorProcessSettingsStore();

// The stores whose failure has been reported in this process, one account for all its copies
// of this layer: an executable that links it exports this function, and the engine library's
// and its windows module's copies use the program's. With rearm set, forgets them all
// (registryReopen re-arms the report) and answers 0; else 1 when the store at path had not
// been reported yet (the caller reports it now), 0 when it had.
extern "C" __attribute__((visibility("default"))) int qorClaimSettingsStoreReport(const char* path,
                                                                                  int rearm);
