// The Shell pages of the resource pane. Each page holds a folder tree above a file list in
// report view with multiple selection; the tree drives the list. A double click on files opens
// them as document tabs; the file-browser popup makes a new folder or refreshes both pages.
#include "editor/main/shellpages.h"

#include "editor/app/prgclass.h"
#include "editor/main/mainform.h"
#include "shell/sxnamespace.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_popup.h"

#include <string>

namespace {

interfaceclass* settings() { return prg ? prg->intf : nullptr; }

// The file-browser commands; owned by the main window, so they live as long as the controls
// and items that call them.
class TShellPageCommands : public TComponent {
public:
    explicit TShellPageCommands(TQorQEForm* Form) : TComponent(Form), form_(Form) {}

    // Every selected file, in list order, opens in a tab. Folders are no documents: a single
    // one was already entered by the list, several are left alone.
    void DblClickOpen(TObject* Sender, bool& Handled)
    {
        auto* list = dynamic_cast<TSxShellList*>(Sender);
        if (!list) return;
        Handled = true;
        for (TSxListItem* item : list->SelectedItems()) {
            TSxShListData* data = list->GetDataFromItem(item);
            if (!data || data->IsFolder()) continue;
            const std::string path = data->GetPathName();
            if (!path.empty()) form_->AddNewFileTab(nullptr, path.c_str(), 0);
        }
    }
    void NewFolder(TObject*)
    {
        if (TSxShellList* list = GetActiveShellList(form_)) list->CreateNewFolder(true);
    }
    void Refresh(TObject*) { RefreshShellPages(form_); }

private:
    TQorQEForm* form_;
};

TSxShellTree* makeTree(TQorQEForm* Form, TSxSplitter* Split, const char* Name)
{
    auto* tree = new TSxShellTree(Form);
    tree->SetName(Name);
    tree->SetParent(Split->GetPane(0));
    tree->SetAlign(alClient);
    return tree;
}

TSxShellList* makeList(TQorQEForm* Form, TSxSplitter* Split, const char* Name, TShellPageCommands* Commands)
{
    auto* list = new TSxShellList(Form);
    list->SetName(Name);
    list->SetParent(Split->GetPane(1));
    list->SetAlign(alClient);
    list->SetViewStyle(vsReport);
    list->MultiSelect = true;
    list->OnDblClickOpen = TSxShDblClickOpenEvent(Commands, &TShellPageCommands::DblClickOpen);
    list->SetPopupMenu(Form->ShellListPopupMenu);
    return list;
}

void selectStored(TSxShellTree* Tree, const StrStore& Folder)
{
    const std::string path = Folder.getString();
    if (path.empty()) return;
    // Looked at through the door first: a folder that became another user's link since the
    // last run is not entered (binding it would only raise its refusal later, from the list's
    // own filling, past this start), and the tree stays at its start.
    if (!ShellIsFolder(path)) {
        (void)SxTakeLookRefusal();
        return;
    }
    try {
        Tree->SetSelectedPathName(path);
    } catch (...) {
        // A folder that cannot be shown any more leaves the tree at its start.
    }
}

}  // namespace

void CreateShellPages(TQorQEForm* Form)
{
    if (!Form || Form->ShellTree) return;
    auto* commands = new TShellPageCommands(Form);
    Form->ShellTree = makeTree(Form, Form->HorzSplit2, "ShellTree");
    Form->ShellList = makeList(Form, Form->HorzSplit2, "ShellList", commands);
    Form->ShellTree2 = makeTree(Form, Form->HorzSplit22, "ShellTree2");
    Form->ShellList2 = makeList(Form, Form->HorzSplit22, "ShellList2", commands);
    Form->ShellTree->SetShellList(Form->ShellList);
    Form->ShellTree2->SetShellList(Form->ShellList2);
    if (interfaceclass* in = settings()) {
        selectStored(Form->ShellTree, in->SelectedFolder);
        selectStored(Form->ShellTree2, in->SelectedFolder2);
    }

    TBarCustomItem* popup = Form->ShellListPopupMenu->GetItems();
    auto* newFolder = new TBarItem(Form);
    newFolder->SetName("ShellListPopupNewFolder");
    newFolder->SetCaption("New &Folder");
    newFolder->OnClick = TNotifyEvent(commands, &TShellPageCommands::NewFolder);
    popup->Add(newFolder);
    auto* refresh = new TBarItem(Form);
    refresh->SetName("ShellListPopupRefresh");
    refresh->SetCaption("&Refresh");
    refresh->OnClick = TNotifyEvent(commands, &TShellPageCommands::Refresh);
    popup->Add(refresh);
}

void StoreShellPages(TQorQEForm* Form)
{
    interfaceclass* in = settings();
    if (!Form || !in) return;
    in->SelectedFolder.setString(Form->ShellTree ? Form->ShellTree->GetSelectedPathName().c_str() : "");
    in->SelectedFolder2.setString(Form->ShellTree2 ? Form->ShellTree2->GetSelectedPathName().c_str() : "");
}

TSxShellTree* GetActiveShellTree(TQorQEForm* Form)
{
    if (!Form) return nullptr;
    const bool second = Form->ResourcePageControl->GetActivePage() == Form->Shell2TabSheet;
    return second ? Form->ShellTree2 : Form->ShellTree;
}

TSxShellList* GetActiveShellList(TQorQEForm* Form)
{
    if (!Form) return nullptr;
    const bool second = Form->ResourcePageControl->GetActivePage() == Form->Shell2TabSheet;
    return second ? Form->ShellList2 : Form->ShellList;
}

void RefreshShellPages(TQorQEForm* Form)
{
    if (!Form) return;
    for (TSxShellList* list : {Form->ShellList, Form->ShellList2})
        if (list) list->RefreshItems();
    for (TSxShellTree* tree : {Form->ShellTree, Form->ShellTree2})
        if (tree) tree->RefreshNodes();
}
