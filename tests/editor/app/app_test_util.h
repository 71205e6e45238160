// What every test of the application core starts from: the test application object, a
// registry file of the test's own, and scripted message boxes.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/stringarraystore.h"
#include "foundation/strstore.h"
#include "platform/registry.h"
#include "platform/uiservice.h"
#include "tests/test_files.h"
#include "tests/visual_app.h"

// The texts of a string list, in order.
inline std::vector<std::string> itemsOf(const StringArrayStore& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.getCount(); ++i)
        out.push_back(static_cast<const StrStore*>(list.getPointer(i))->getString());
    return out;
}

class AppCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qorTestApp();
        folder = newTempFolder("appcore");
        ASSERT_FALSE(folder.empty());
        previousUi = qor::platform::setUiService(&ui);
        qor::platform::registryReopen(folder + "/registry.db");
    }
    void TearDown() override
    {
        qor::platform::registryReopen();
        qor::platform::setUiService(previousUi);
        ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }

    // Writes a value under a root (HKEY_USERS for the default user: ".DEFAULT\" + key).
    static void put(qor::platform::HKEY root, const std::string& key, const char* name,
                    const std::string& text)
    {
        qor::platform::TRegistry reg;
        reg.SetRootKey(root);
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(name, text);
    }
    static void put(qor::platform::HKEY root, const std::string& key, const char* name, int number)
    {
        qor::platform::TRegistry reg;
        reg.SetRootKey(root);
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteInteger(name, number);
    }
    // The stored type and text of a value of the current user ("" and REG_NONE when missing).
    static uint32_t stored(const std::string& key, const char* name, std::string* data = nullptr)
    {
        qor::platform::TRegistry reg;
        uint32_t type = qor::platform::REG_NONE;
        std::string bytes;
        if (reg.OpenKeyReadOnly(key) && reg.ReadValue(name, type, bytes) && data) *data = bytes.c_str();
        return type;
    }
    static int storedInteger(const std::string& key, const char* name)
    {
        qor::platform::TRegistry reg;
        if (!reg.OpenKeyReadOnly(key) || reg.GetDataType(name) != qor::platform::rdInteger) return -999;
        return reg.ReadInteger(name);
    }

    std::string folder;
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previousUi = nullptr;
};
