#pragma once

#include "foundation/strstore.h"
#include "platform/registry.h"

// The engine's registry access object. Every operation catches the registry's exceptions
// and answers true/false instead, and reads under the current user's hive fall back to the
// default user's hive (HKEY_USERS\.DEFAULT): settings placed there serve users who have not
// set their own. The value found there, or the caller's default, is then written to the
// current user's key.
class TolvRegistryEx : public qor::platform::TRegistry {
public:
    enum {
        OptionMirror = 1,      // keep a second object rooted at HKEY_USERS
        OptionMirrorOpen = 2,  // the mirror has the default user's copy of the open key
    };

    // Option bit value 1 makes the mirror.
    explicit TolvRegistryEx(int options);
    ~TolvRegistryEx() override;

    // Opens the key (creating it when allowed); true unless that raised while creation was
    // allowed. With a mirror under HKEY_CURRENT_USER the mirror opens the default user's
    // copy of the key read-only.
    bool OpenKeyEx(const char* key, bool mayCreate);
    // The same, read-only; always true.
    bool OpenKeyReadOnlyEx(const char* key);

    // `value` holds the caller's default and receives what is found. A missing value is
    // taken from the mirror when it has it, and the result is written to the open key.
    // Always true.
    bool ReadIntegerEx(const char* name, int& value);
    // Flags: 1 writes a missing value back (the mirror's, or the default), 2 with 1 skips
    // writing an empty text. False only when that write failed.
    bool ReadStringEx(const char* name, StrStore& value, int flags);

    bool WriteIntegerEx(const char* name, int value);
    bool WriteStringEx(const char* name, StrStore value);
    bool WriteStringEx(const char* name, const char* text);

    TolvRegistryEx* getMirror() const { return mirror; }
    int getOptions() const { return options; }

    // The integer of a stored value the way ReadIntegerEx takes it (a number, or a text the
    // class library converts); false leaves `value` as it was.
    static bool integerOf(uint32_t type, const std::string& data, int& value);

private:
    bool openEx(const char* key, bool mayCreate, bool readOnly);

    TolvRegistryEx* mirror;
    int options;
};
