// What the standard controls that wrap a Qt control share: lines kept by someone else (the
// widget's, a row's packed cells) and the items of a control's collection.
#pragma once

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"

#include <functional>
#include <string>

// Lines kept by someone else, reached through functions (the lists of wrapped controls).
class TCallbackStrings : public TStrings {
public:
    std::function<std::string(int)> get;
    std::function<int()> count;
    std::function<void(int, const std::string&)> insert;
    std::function<void(int)> remove;
    // Replaces a line in place; without it a replacement is a delete and an insert.
    std::function<void(int, const std::string&)> put;
    std::function<void()> clear;
    std::function<TObject*(int)> object;
    std::function<void(int, TObject*)> setObject;
    std::string Get(int Index) const override;
    int GetCount() const override { return count ? count() : 0; }
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Put(int Index, const std::string& S) override;
    void Clear() override
    {
        if (clear) clear();
    }
    TObject* GetObject(int Index) const override { return object ? object(Index) : nullptr; }
    void PutObject(int Index, TObject* O) override
    {
        if (setObject) setObject(Index, O);
    }
};

// An item of a control's collection: its setters store a value and, when it differs, tell the
// collection, which updates the control.
class TControlItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;

protected:
    template <class V>
    void Store(V& Field, const V& Value, bool AllItems = false)
    {
        if (Field == Value) return;
        Field = Value;
        Changed(AllItems);
    }
};

// Whether Key is the accelerator of Caption: the character after a single '&' (a doubled one
// is a plain ampersand), letters compared without case.
bool IsAccel(char32_t Key, const std::string& Caption);

// Lines stored in Store that a widget shows: every change goes to Store, then Changed runs. A
// line replaced in place keeps the control's selection (a delete first would move it off the
// last line). The caller owns the result; Store must outlive it.
TCallbackStrings* MirroredStrings(TStringList* Store, std::function<void()> Changed);
