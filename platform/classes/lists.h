// The pointer list and the string lists.
//
// TList: an ordered list of untyped pointers with the class library's index errors.
// TStrings: the abstract list of texts with an object per text, its Text ("line break after
// every line"), name=value access, comma text and file and stream loading. TStringList: the
// concrete list with Sorted, Duplicates, CaseSensitive, Find and change events.
#pragma once

#include "platform/classes/persistent.h"
#include "platform/classes/quicksort.h"

#include <cstdint>
#include <string>
#include <vector>

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

class TList : public TObject {
    QOR_CLASS(TList)
public:
    using TListSortCompare = int (*)(void* Item1, void* Item2);

    TList() = default;
    ~TList() override;

    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    // Removes the first occurrence; returns its index or -1.
    int Remove(void* Item);
    void* Extract(void* Item);
    int IndexOf(void* Item) const;
    virtual void Clear();
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    void* First() const { return Get(0); }
    void* Last() const { return Get(Count() - 1); }
    TList* Expand();
    // Removes the null items.
    void Pack();
    // Quicksort by the comparison; not stable.
    void Sort(TListSortCompare Compare);
    template <class F>
    void SortBy(F compare);

    // Raise EListError "List index out of bounds (<i>)".
    void* Get(int Index) const;
    void Put(int Index, void* Item);
    void* operator[](int Index) const { return Get(Index); }
    int Count() const { return int(items_.size()); }
    // Growing adds null items; shrinking drops the tail (with lnDeleted for non-null items).
    void SetCount(int NewCount);
    int Capacity() const { return int(items_.capacity()); }
    void SetCapacity(int NewCapacity);
    void** List() { return items_.data(); }

    [[noreturn]] static void Error(const char* msg, int data);

protected:
    virtual void Notify(void* Ptr, TListNotification Action)
    {
        (void)Ptr;
        (void)Action;
    }
    std::vector<void*> items_;
};

template <class F>
void TList::SortBy(F compare)
{
    if (items_.size() < 2) return;
    QuickSortIndexes(
        0, int(items_.size()) - 1,
        [&](int a, int b) { return compare(items_[size_t(a)], items_[size_t(b)]); },
        [&](int a, int b) { std::swap(items_[size_t(a)], items_[size_t(b)]); });
}

class TStrings : public TPersistent {
    QOR_CLASS(TStrings)
public:
    TStrings() = default;

    // ---- what a concrete list supplies
    virtual std::string Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int Index) const
    {
        (void)Index;
        return nullptr;
    }
    virtual void Put(int Index, const std::string& S);
    virtual void PutObject(int Index, TObject* AObject)
    {
        (void)Index;
        (void)AObject;
    }
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual int GetCapacity() const { return GetCount(); }
    virtual void SetCapacity(int NewCapacity) { (void)NewCapacity; }
    // Every line followed by LineBreak.
    virtual std::string GetTextStr() const;
    // Splits at CR LF, LF and CR; a last line without a break counts, an empty text gives no
    // lines, and the text after a final break gives no extra line.
    virtual void SetTextStr(const std::string& Value);
    // Called with true when the outermost BeginUpdate opens and false when it closes.
    virtual void SetUpdateState(bool Updating) { (void)Updating; }
    // Compares two texts the way IndexOf and sorting do: without regard to case here.
    virtual int CompareStrings(const std::string& S1, const std::string& S2) const;

    // ---- built on those
    int Count() const { return GetCount(); }
    std::string operator[](int Index) const { return Get(Index); }
    std::string Strings(int Index) const { return Get(Index); }
    TObject* Objects(int Index) const { return GetObject(Index); }
    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, TObject* AObject);
    void InsertObject(int Index, const std::string& S, TObject* AObject);
    void Append(const std::string& S) { Add(S); }
    virtual void AddStrings(TStrings* Strings);
    void Assign(TPersistent* Source) override;
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    bool Equals(TStrings* Strings) const;
    virtual int IndexOf(const std::string& S) const;
    int IndexOfName(const std::string& Name) const;
    int IndexOfObject(TObject* AObject) const;
    virtual void Move(int CurIndex, int NewIndex);

    std::string Text() const { return GetTextStr(); }
    void SetText(const std::string& Value) { SetTextStr(Value); }
    std::string CommaText() const;
    void SetCommaText(const std::string& Value);
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string& Value);
    char Delimiter = ',';
    char QuoteChar = '"';
    char NameValueSeparator = '=';
    std::string LineBreak = std::string(sLineBreak);

    // "name=value" access; Names is the part before the first separator ("" when none).
    std::string Names(int Index) const;
    std::string ValueFromIndex(int Index) const;
    std::string Values(const std::string& Name) const;
    // An empty value deletes the line.
    void SetValue(const std::string& Name, const std::string& Value);

    // Files and streams hold the text as UTF-8 bytes; a UTF-8 byte-order mark is skipped.
    virtual void LoadFromFile(const std::string& FileName);
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToFile(const std::string& FileName) const;
    virtual void SaveToStream(TStream* Stream) const;

    void DefineProperties(TFiler* Filer) override;

protected:
    [[noreturn]] void Error(const char* msg, int data) const;
    int updateCount_ = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = int (*)(TStringList* List, int Index1, int Index2);

class TStringList : public TStrings {
    QOR_CLASS(TStringList)
public:
    TStringList() = default;
    ~TStringList() override;

    std::string Get(int Index) const override;
    int GetCount() const override { return int(items_.size()); }
    TObject* GetObject(int Index) const override;
    void Put(int Index, const std::string& S) override;
    void PutObject(int Index, TObject* AObject) override;
    // Raises EStringListError "Operation not allowed on sorted list" when Sorted.
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    int GetCapacity() const override { return int(items_.capacity()); }
    void SetCapacity(int NewCapacity) override;
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const std::string& S1, const std::string& S2) const override;

    // Sorted: binary search for the place; dupIgnore returns the existing index,
    // dupError raises EStringListError "String list does not allow duplicates".
    int Add(const std::string& S) override;
    int AddObject(const std::string& S, TObject* AObject) override;
    // Binary search on a sorted list: true with the index of an equal text (the first of a
    // run with dupAccept), else false with the index where S belongs.
    virtual bool Find(const std::string& S, int& Index) const;
    int IndexOf(const std::string& S) const override;
    virtual void Sort();
    virtual void CustomSort(TStringListSortCompare Compare);

    bool GetSorted() const { return sorted_; }
    void SetSorted(bool Value);
    TDuplicates GetDuplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates Value) { duplicates_ = Value; }
    bool GetCaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool Value);
    // Objects are freed with their lines when set.
    bool OwnsObjects = false;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    // Inserts without the sorted check.
    void InsertItem(int Index, const std::string& S, TObject* AObject);
    void ExchangeItems(int Index1, int Index2);

private:
    struct Item {
        std::string S;
        TObject* O = nullptr;
    };
    void quickSort(int L, int R, TStringListSortCompare Compare);
    std::vector<Item> items_;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupIgnore;
    bool caseSensitive_ = false;
    bool updating_ = false;
};
