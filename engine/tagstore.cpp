// One entry of the tag database: a tag name, an attribute, a value, a category or an entity.
#include "engine/tagstore.h"
#include "foundation/allocation.h"

#include <new>

// The block is one plain allocation with its slots made in place (and destroyed in place by
// the destructor): an entry of a loaded database makes one for its lists, and the array form
// of new cost it a good part more.
template <typename T, int Count>
bool TagStore::Slots<T, Count>::make()
{
    void* room = qor::memory::allocate(sizeof(T) * Count);
    if (!room) return false;
    T* slots = static_cast<T*>(room);
    for (int i = 0; i < Count; ++i) new (slots + i) T();
    block = slots;
    return true;
}

template <typename T, int Count>
T& TagStore::Slots<T, Count>::spare()
{
    // Only when memory ran out: whatever was written to it before is dropped.
    static T lost;
    lost.clear();
    return lost;
}

template class TagStore::Slots<StrStore, TagStore::TextCount>;
template class TagStore::Slots<IntStore, TagStore::ListCount>;

TagStore::TagStore() : recordVersion(3), id(-1), kind(-1), category(-1) {}

TagStore::~TagStore() = default;

int TagStore::GetProperty(int n)
{
    if (n < 0 || n >= PropertyCount) return -1;
    if (n >= properties.getCount()) properties.setValue(n, -1, 1, -1);
    return properties.getValue(n);
}

int TagStore::SetProperty(int n, int v)
{
    if (n < 0 || n >= PropertyCount) return 0;
    return properties.setValue(n, v, 1, -1) ? 1 : 0;
}
