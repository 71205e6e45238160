// Notifier lists: how the editor components tell each other about changes without knowing
// each other's classes. An object owns a list of methods and calls them all with
// (sender, wParam, lParam), newest first.
#pragma once

#include "platform/classes/persistent.h"

#include <cstdint>
#include <unordered_map>

// A method bound to an object, called with the sender and two numbers.
using TNotifierProc = TEvent<void(TObject* Sender, int32_t wParam, int32_t lParam)>;

class TNotifierListItem : public TCollectionItem {
    QOR_CLASS(TNotifierListItem)
public:
    explicit TNotifierListItem(TCollection* Collection) : TCollectionItem(Collection) {}
    TNotifierProc Method;  // the object behind it is the item's data
};

class TNotifierList : public TObject {
    QOR_CLASS(TNotifierList)
public:
    TNotifierList();
    ~TNotifierList() override;

    // Removes an entry equal to Method first, then appends Method: a method is never listed
    // twice, and adding it again moves it to the end.
    TNotifierListItem* AddMethod(const TNotifierProc& Method);
    // Frees the entry with the same code and object (AddMethod lists none twice).
    void DeleteMethod(const TNotifierProc& Method);
    // Frees every entry whose object is Data.
    void DeleteWithData(const void* Data);
    // Frees the entry at Index.
    void Delete(int Index);
    // False when no entry added with AddMethod names this object (as its data or its TObject):
    // the look-ups above then cost nothing, however long the list (a parser lists every
    // document of its kind).
    bool Mentions(const void* Object) const;
    // Calls every method, the last added first. A method may add or remove entries (itself
    // included): removed entries are not called, entries added during the walk are not called.
    void NotifyEvents(TObject* Sender, int32_t wParam, int32_t lParam);

    TCollection* Items() const { return FItems; }
    int Count() const { return FItems->Count(); }
    TNotifierListItem* Item(int Index) const;

private:
    void count(const TNotifierProc& Method, int Step);
    TCollection* FItems;
    // How many entries name each object. Entries freed past the list's own functions leave
    // their count behind, which only costs a search.
    std::unordered_map<const void*, int> FMentions;
};

// Tells every object of List that is a component, the last added first, that Component goes
// away (its Notification with opRemove). Owners of a list call it when they are destroyed.
void NotifyDestroying(TComponent* Component, TNotifierList* List);
