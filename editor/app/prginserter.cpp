#include "editor/app/prginserter.h"

// clang-format off
const InserterDefaults InserterTable[3] = {
    {0x400000,  100, 10, 300, "TagInserter",  "Tag Inserter",  "TagInserterMenu",  "taginsertercfg.txt"},
    {0x4000000, 150, 20, 300, "CSSInserter",  "CSS Inserter",  "CSSInserterMenu",  "cssinsertercfg.txt"},
    {0x80,      200, 30, 300, "UserInserter", "User Inserter", "UserInserterMenu", "userinsertercfg.txt"},
};
// clang-format on

inserterclass::~inserterclass()
{
    delete items;
    items = nullptr;
}

void inserterclass::Setup(const InserterDefaults& defaults, PointerArrayManager* list)
{
    Kind = defaults.kind;
    Top = defaults.top;
    Left = defaults.left;
    Width = defaults.width;
    BaseName = defaults.baseName;
    Caption = defaults.caption;
    ToolbarName = defaults.toolbarName;
    DefaultFile = defaults.defaultFile;
    owner = list;
}

int deleteInserter(void* item)
{
    delete static_cast<inserterclass*>(item);
    return 1;
}

int UpdateInserters(PointerArrayManager* list, int flags, const StrStore& installDir)
{
    if (!list) return 0;
    for (int i = 0; i < list->getCount(); ++i) {
        auto* inserter = static_cast<inserterclass*>(list->getPointer(i));
        if (!inserter) continue;
        if (flags & InsertersFillFileNames) {
            if (inserter->ConfigFile.getStringLength() == 0 || inserter->ConfigFile == "/") {
                inserter->ConfigFile = installDir;
                inserter->ConfigFile << "/" << inserter->DefaultFile;
            }
        }
    }
    return 0;
}
