// The folder reference of the shell controls: one folder of the shell namespace named by a
// special-folder number or by an absolute item identifier list, telling its owner when it
// changes.
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/persistent.h"
#include "shell/sxnamespace.h"
#include "shell/sxshellutils.h"

#include <string>

enum TSxShellLocator_Which { usePidl, useCSIDL };

class TSxShellLocator : public TPersistent {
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

private:
    TSxShellLocator_Which which_ = usePidl;
    PItemIDList list_;
    TCSIDL csidl_ = csidlNone;
};
