#include "engine/tagstore.h"

TagStore::TagStore() : recordVersion(3), id(-1), kind(-1), category(-1) {}

TagStore::~TagStore() = default;

StrStore *TagStore::GetStringStore(int d)
{
    if (d < 0 || d >= TextCount)
        return nullptr;
    return &texts[d];
}

const StrStore *TagStore::GetStringStore(int d) const
{
    if (d < 0 || d >= TextCount)
        return nullptr;
    return &texts[d];
}

IntStore *TagStore::GetList(int l)
{
    if (l < 0 || l >= ListCount)
        return nullptr;
    return &lists[l];
}

const IntStore *TagStore::GetList(int l) const
{
    if (l < 0 || l >= ListCount)
        return nullptr;
    return &lists[l];
}

int TagStore::GetProperty(int n)
{
    if (n < 0 || n >= PropertyCount)
        return -1;
    if (n >= properties.getCount())
        properties.setValue(n, -1, 1, -1);
    return properties.getValue(n);
}

int TagStore::PeekProperty(int n) const
{
    if (n < 0 || n >= PropertyCount)
        return -1;
    return properties.getValue(n);
}

int TagStore::SetProperty(int n, int v)
{
    if (n < 0 || n >= PropertyCount)
        return 0;
    return properties.setValue(n, v, 1, -1) ? 1 : 0;
}
