#pragma once

// Opens an entry of a running file dialog's list by its shown name as a double click does: the
// first click selects it, the second runs what the list runs. A failure names the folder shown.

#include "shell/sxdialogs.h"

#include <gtest/gtest.h>

#include <string>

inline void OpenListedEntry(TSxFrmOpenDlg* F, const std::string& Name)
{
    TSxListItem* item = nullptr;
    for (int i = 0; i < F->SxShellList1->ItemCount(); ++i)
        if (F->SxShellList1->GetItemText(F->SxShellList1->Item(i), 0) == Name) item = F->SxShellList1->Item(i);
    ASSERT_NE(item, nullptr) << Name << " in " << F->SxShellList1->GetFolder()->GetPathName();
    F->SxShellList1->ClearSelection();
    item->SetSelected(true);
    item->SetFocused(true);
    F->SxShellList1->OpenItem(item);
}
