// The resource pane's two Shell pages: a folder tree linked to the file list under it, the
// list's filter box, the file-browser popup, and the folder each tree keeps between runs.
#pragma once

class TQorQEForm;
class TSxShellTree;
class TSxShellList;

// Puts a tree and a list into each Shell page, links each tree to its list, selects the stored
// folders and binds the file-browser commands. Called once by the window's creation, before
// the filter boxes are filled.
void CreateShellPages(TQorQEForm* Form);

// Stores the folder selected in each tree (empty when it has no file-system path). Called by
// the shut-down.
void StoreShellPages(TQorQEForm* Form);

// The tree and list of the Shell page shown: the second page's when "Shell 2" is the active
// resource page, else the first page's.
TSxShellTree* GetActiveShellTree(TQorQEForm* Form);
TSxShellList* GetActiveShellList(TQorQEForm* Form);

// Both trees and lists brought up to date with the disk.
void RefreshShellPages(TQorQEForm* Form);
