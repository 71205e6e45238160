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

// The stores whose failure has been reported in this process, one account for all its copies
// of this layer: an executable that links it exports this function, and the engine library's
// and its windows module's copies use the program's. With rearm set, forgets them all
// (registryReopen re-arms the report) and answers 0; else 1 when the store at path had not
// been reported yet (the caller reports it now), 0 when it had.
extern "C" __attribute__((visibility("default"))) int qorClaimSettingsStoreReport(const char* path,
                                                                                  int rearm);
