// The folder reference of the shell controls.
#include "shell/sxshellcombo.h"

const PItemIDList& TSxShellLocator::GetIdList()
{
    if (which_ == useCSIDL && list_.IsNone()) {
        PItemIDList l;
        if (SUCCEEDED(ShellGetSpecialFolderIdList(0, csidl_, l)) && l.Size() > 2) list_ = l;
    }
    return list_;
}

void TSxShellLocator::SetIdList(const PItemIDList& List)
{
    bool change;
    if (which_ == useCSIDL)
        change = true;
    else if (list_)
        change = List.Size() <= 2 || CompareAbsIdLists(list_, List) != 0;
    else
        change = List.Size() > 2;
    which_ = usePidl;
    csidl_ = csidlNone;
    // The desktop is held as none.
    list_ = List.Size() > 2 ? List : PItemIDList();
    if (change) Changed();
}

void TSxShellLocator::SetCSIDL(TCSIDL Number)
{
    const bool change = which_ != useCSIDL || csidl_ != Number;
    list_ = PItemIDList();
    which_ = useCSIDL;
    csidl_ = Number;
    if (change) Changed();
}

std::string TSxShellLocator::GetPathName()
{
    const PItemIDList& l = GetIdList();
    return ShellGetPathFromIdList(l ? l : PItemIDList::Empty());
}

void TSxShellLocator::SetPathName(const std::string& Path)
{
    PItemIDList l;
    if (FAILED(ShellGetIdListFromPath(Path, l))) l = PItemIDList();
    SetIdList(l);
}

bool TSxShellLocator::IsEqual(TSxShellLocator* Other)
{
    if (!Other || which_ != Other->which_) return false;
    if (Other == this) return true;
    if (which_ == useCSIDL) return csidl_ == Other->csidl_;
    const PItemIDList a = list_ ? list_ : PItemIDList::Empty();
    const PItemIDList b = Other->list_ ? Other->list_ : PItemIDList::Empty();
    return CompareAbsIdLists(a, b) == 0;
}

void TSxShellLocator::Assign(TPersistent* Source)
{
    if (!Source) {
        if (list_) {
            list_ = PItemIDList();
            which_ = usePidl;
            Changed();
        }
        return;
    }
    auto* other = dynamic_cast<TSxShellLocator*>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    if (IsEqual(other)) return;
    which_ = other->which_;
    csidl_ = other->csidl_;
    list_ = other->list_;
    Changed();
}

void TSxShellLocator::Changed()
{
    if (OnChange) OnChange(this);
}
