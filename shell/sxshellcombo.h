// The folder reference of the shell controls (one folder of the shell namespace named by a
// special-folder number or by an absolute item identifier list, telling its owner when it
// changes), and the folder combo: the desktop, its folders, the computer's volumes and the
// path down to the current folder as an indented drop-down.
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/persistent.h"
#include "shell/sximagecombo.h"
#include "shell/sxitemdata.h"
#include "shell/sxnamespace.h"
#include "shell/sxshellutils.h"

#include <memory>
#include <string>
#include <vector>

enum TSxShellLocator_Which { usePidl, useCSIDL };

// Streamed as the binary property "Pidl": a kind byte (0 a list, else a special folder), then
// the special folder's number, or the list's length (4 bytes, little-endian, terminator
// included) and its bytes. A length of 0 reads back as the desktop.
class TSxShellLocator : public TPersistent {
    QOR_CLASS(TSxShellLocator)
public:
    TSxShellLocator() = default;

    TSxShellLocator_Which GetWhich() const { return which_; }
    // The list, none standing for the desktop; a special folder's list is resolved once.
    const PItemIDList& GetIdList();
    void SetIdList(const PItemIDList& List);
    TCSIDL GetCSIDL() const { return which_ == useCSIDL ? csidl_ : csidlNone; }
    void SetCSIDL(TCSIDL Number);
    // The file-system path of the list; empty for a virtual folder.
    std::string GetPathName();
    // Sets the list of a path, or none when the path cannot be parsed.
    void SetPathName(const std::string& Path);
    void Clear() { SetIdList(PItemIDList()); }
    bool IsEqual(TSxShellLocator* Other);
    void Assign(TPersistent* Source) override;
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
    void DefineProperties(TFiler* Filer) override;

private:
    void readPidl(TStream* Stream);
    void writePidl(TStream* Stream);
    TSxShellLocator_Which which_ = usePidl;
    PItemIDList list_;
    TCSIDL csidl_ = csidlNone;
};

class TSxCustomShellTree;
class TSxCustomShellList;
class TSxTreeNode;

enum TSxShellComboOption { ptscoAutofill, ptscoNonFilesystemAncestors };
using TSxShellComboOptions = uint32_t;  // a set: bit n is option n
inline constexpr TSxShellComboOptions SxComboOption(TSxShellComboOption O) { return 1u << O; }

class TSxCustomShellCombo : public TSxCustomImageCombo {
    QOR_CLASS(TSxCustomShellCombo)
public:
    explicit TSxCustomShellCombo(TComponent* AOwner);
    ~TSxCustomShellCombo() override;

    TSxShellLocator* GetSelectedFolder() const { return selectedFolder_.get(); }
    void SetSelectedFolder(TSxShellLocator* Value) { selectedFolder_->Assign(Value); }
    TSxShellComboOptions Options = SxComboOption(ptscoAutofill) | SxComboOption(ptscoNonFilesystemAncestors);
    bool AutoDropDownCount = true;
    TSxCustomShellTree* GetShellTree() const { return shellTree_; }
    void SetShellTree(TSxCustomShellTree* Value);
    TSxCustomShellList* GetShellList() const { return shellList_; }
    void SetShellList(TSxCustomShellList* Value);

    void FillItems();
    void GoUp(int Levels);
    void Synchronize(bool Recurse);
    TSxShComboData* GetShComboData(int Index) const;
    // Called by a linked tree when its selection changes.
    virtual void TreeChanged(TSxTreeNode* Node);

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DeleteItem(TObject* Data) override;
    void GetItemData(TSxImageComboItem* Item) override;
    void SelEndOk() override;
    void DropDown() override;
    virtual bool CanAdd(const IShellFolderPtr& ParentFolder, const PItemIDList& ParentList,
                        const PItemIDList& Relative, uint32_t Attributes, int Level);
    virtual void SelectedFolderChanged(TObject* Sender);
    virtual void FillCombo(const IShellFolderPtr& Folder, const PItemIDList& FolderList, int Level,
                           std::vector<PItemIDList>& Chain);

private:
    TSxImageComboItem* addEntry(const IShellFolderPtr& Parent, const PItemIDList& ParentList,
                                const PItemIDList& Relative, int Indent);
    int updating_ = 0;
    std::unique_ptr<TSxShellLocator> selectedFolder_;
    TSxCustomShellTree* shellTree_ = nullptr;
    TSxCustomShellList* shellList_ = nullptr;
    int selectIndex_ = -1;
};

class TSxShellCombo : public TSxCustomShellCombo {
    QOR_CLASS(TSxShellCombo)
public:
    using TSxCustomShellCombo::TSxCustomShellCombo;
};
