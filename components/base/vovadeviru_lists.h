// Containers of the component library: record lists, stacks, method lists, the synchroniser,
// keyed sorted lists, the fast string lists, an index-based quicksort and the linked component.
#pragma once

#include "components/base/zcclasses.h"
#include "components/base/zchook.h"
#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/classes/variant.h"

#include <cstdint>
#include <mutex>

class TStream;

// ---- record lists --------------------------------------------------------------------------

// A growable array of fixed-size records kept inline in one block, copied byte for byte. A
// record that holds references is released by its owner before it leaves the list. Addresses
// from Get are invalid after any call that may grow the list.
//
// Stream form (little-endian): Count as 32-bit signed, then Count x RecordSize raw bytes. The
// stream carries no record size: reader and writer agree on it.
class TRecordList : public TInterfacedObject {
    QOR_CLASS(TRecordList)
public:
    explicit TRecordList(int32_t ARecordSize);
    ~TRecordList() override;

    // Appends a copy of the record at Source (zero bytes when Source is null); returns its index.
    int32_t Add(const void* Source);
    // Address of record Index. Index = Count is accepted and gives the address just past the
    // last record; anything else outside 0..Count raises EListError "List index out of bounds".
    void* Get(int32_t Index) const;
    void* operator[](int32_t Index) const { return Get(Index); }
    // Removes record Index, moving the following ones down; EListError outside 0..Count-1.
    void Delete(int32_t Index);
    // Releases the block; Count and Capacity become 0.
    void Clear();
    // Makes room for record Index: capacity becomes the largest of Index, twice the old
    // capacity and 32 records when Index is not below the capacity.
    void Grow(int32_t Index);
    // Reallocates to NewCapacity records keeping the leading contents (new records are zero).
    // EListError "List capacity out of bounds" below Count or below 0; std::bad_alloc when the
    // block cannot be had (the list keeps its old block).
    void SetCapacity(int32_t NewCapacity);
    // Grows as needed; EListError "List count out of bounds" below 0.
    void SetCount(int32_t NewCount);
    void SaveToStream(TStream* Stream) const;
    // Reads Count and the records. A stream too short for the count leaves Count as read with
    // the missing records zero; a negative or missing count raises EReadError
    // "Stream read error" and leaves the list unchanged.
    void LoadFromStream(TStream* Stream);

    int32_t Count() const { return FCount; }
    int32_t Capacity() const { return FCapacity; }
    int32_t RecordSize() const { return FRecordSize; }
    void* Data() const { return FData; }

private:
    int32_t FRecordSize;
    int32_t FCount = 0;
    int32_t FCapacity = 0;
    unsigned char* FData = nullptr;
};

// ---- stacks --------------------------------------------------------------------------------

// A stack of 32-bit integers kept as the items of a pointer list.
class TIntStack : public TList {
    QOR_CLASS(TIntStack)
public:
    TIntStack() = default;
    void Push(int32_t Value);
    // Raises Exception "Stack is empty" on an empty stack.
    int32_t Pop();
    bool IsEmpty() const { return Count() == 0; }
};

// A stack of variants stored in blocks of 1024 values. Values never move: addresses from Items
// and FillWithItems stay valid until the value is popped or collapsed. Value i lives in block
// i div 1024 at slot i mod 1024.
class TVariantStack : public TObject {
    QOR_CLASS(TVariantStack)
public:
    static constexpr int32_t BlockValues = 1024;

    TVariantStack();
    // Clears every value from the top down and frees the blocks.
    ~TVariantStack() override;

    void Push(const Variant& V);
    void PushInt(int32_t I);
    // Takes the top value into *V (when V is given) and clears its slot; a block whose first
    // slot is popped is freed. Raises Exception "Stack is empty" on an empty stack.
    void PopLast(Variant* V);
    Variant Pop();
    bool IsEmpty() const { return FCount == 0; }
    int32_t Count() const { return FCount; }
    // Address of value I, null outside 0..Count-1.
    Variant* Items(int32_t I) const;
    // Dest[0..N-1] := the addresses of values Start..Start+N-1. EListError "List index out of
    // bounds" when that range is not inside the stack.
    void FillWithItems(Variant** Dest, int32_t Start, int32_t N) const;
    // Removes the top N values; raises Exception "Stack is empty" when fewer are held.
    void Collapse(int32_t N);
    // Adds N values: the free slots of a partly used last block as they are (empty after a pop),
    // then new blocks whose every slot holds the integer 3.
    void Expand(int32_t N);

private:
    Variant* block(int32_t Index) const { return static_cast<Variant*>(FBlocks->Get(Index)); }
    void freeLastBlock();

    TList* FBlocks;  // of Variant[1024], owned
    int32_t FCount = 0;
};

// ---- method lists and the synchroniser -----------------------------------------------------

// A list of event handlers (method pointers).
class TMethodList : public TObject {
    QOR_CLASS(TMethodList)
public:
    TMethodList();
    ~TMethodList() override;

    int32_t Add(const TMethod& Method);
    // EListError "List index out of bounds" outside 0..Count-1.
    TMethod Get(int32_t Index) const;
    TMethod operator[](int32_t Index) const { return Get(Index); }
    void Delete(int32_t Index) { FMethods->Delete(Index); }
    void Clear() { FMethods->Clear(); }
    // Deletes the first entry with the same code and object; nothing when none.
    void Remove(const TMethod& Method);
    int32_t Count() const { return FMethods->Count(); }
    int32_t Capacity() const { return FMethods->Capacity(); }
    void SetCapacity(int32_t NewCapacity) { FMethods->SetCapacity(NewCapacity); }

private:
    TRecordList* FMethods;  // owned
};

// Named like a multi-reader synchroniser, but every caller, reader or writer, is serialised:
// one thread at a time is inside. The thread inside may enter again (read in write, write in
// read, nested calls) and leaves as often as it entered. Waiting has no time-out.
class TMultiReadExclusiveWriteSynchronizer : public TObject {
    QOR_CLASS(TMultiReadExclusiveWriteSynchronizer)
public:
    TMultiReadExclusiveWriteSynchronizer() = default;
    void BeginRead() { FLock.lock(); }
    void EndRead() { FLock.unlock(); }
    void BeginWrite() { FLock.lock(); }
    void EndWrite() { FLock.unlock(); }

private:
    std::recursive_mutex FLock;
};

// ---- keyed sorted lists --------------------------------------------------------------------

class TSortedList : public TCustomSortedList {
    QOR_CLASS(TSortedList)
public:
    TSortedList() = default;
};

// Items compared by their keys, ordered by the keys' addresses.
class TSortedKeyList : public TSortedList {
    QOR_CLASS(TSortedKeyList)
public:
    TSortedKeyList() = default;
    int CompareWithKey(void* Item, void* Key) override;
    int Compare(void* Item1, void* Item2) override;
    // The key of an item: the item itself here; descendants return a field.
    virtual void* KeyByItem(void* Item);
};

// A sorted list with a nearest-match search.
class TSortedListEx : public TSortedList {
    QOR_CLASS(TSortedListEx)
public:
    TSortedListEx() = default;
    // Unsorted: the position of the identical pointer (or -1). Sorted: a search by halving
    // with Compare that stops on a hit or when the range is down to two neighbours; on a miss
    // Index is the last item below Item, 0 when Item is below every item, Count - 2 when it is
    // above every item of a list of two or more (callers look at Index and Index + 1).
    bool FindNearest(void* Item, int& Index);
    int32_t LastProbe = 0;  // the last middle index FindNearest examined
};

// An item of a keyed data list: an object that carries its key. Items are made through the
// class registry, so each item class declares QOR_CLASS and has a default constructor; the
// virtual Init is the second half of making an item for a key.
class TSortedCustomData : public TObject {
    QOR_CLASS(TSortedCustomData)
public:
    TSortedCustomData() = default;
    explicit TSortedCustomData(void* AKey) : Key(AKey) {}
    virtual void Init(void* AKey) { Key = AKey; }
    // Makes an object of DataClass (a TSortedCustomData class) for Key.
    static TSortedCustomData* CreateFor(TClass DataClass, void* AKey);
    void* Key = nullptr;
};

class TSortedListData : public TSortedCustomData {
    QOR_CLASS(TSortedListData)
public:
    TSortedListData() = default;
    void* Data = nullptr;
};

using TSortedCustomDataClass = TClass;

// A keyed list that owns its items: each is an object of DataClass carrying its key.
class TSortedKeyDataList : public TSortedKeyList {
    QOR_CLASS(TSortedKeyDataList)
public:
    // Raises EConvertError when DataClass is not a TSortedCustomData class.
    explicit TSortedKeyDataList(TSortedCustomDataClass ADataClass);
    // Frees every item object.
    ~TSortedKeyDataList() override;

    // Frees the item object and takes its entry out.
    void Delete(int Index) override;
    void* KeyByItem(void* Item) override;
    // The Data of the item with Key when DataClass is a TSortedListData class; null otherwise.
    virtual void* ItemByKey(void* Key);
    // Makes an object of DataClass for Key, inserts it and returns it (with duplicates
    // ignored and Key already listed, the new object is freed and the listed one returned).
    virtual void* Add(void* Key);

    TSortedCustomDataClass DataClass() const { return FDataClass; }
    TSortedCustomData* Data(int Index) const { return static_cast<TSortedCustomData*>(Get(Index)); }

protected:
    TSortedCustomDataClass FDataClass;
};

// A keyed data list whose keys are objects that may be freed while listed: the entry of a key
// goes when its object is freed.
class TSortedCompKeyList : public TSortedKeyDataList {
    QOR_CLASS(TSortedCompKeyList)
public:
    explicit TSortedCompKeyList(TSortedCustomDataClass ADataClass);
    // Deletes every entry, withdrawing each key's free notification.
    ~TSortedCompKeyList() override;

    // Withdraws the key's free notification, then deletes.
    void Delete(int Index) override;
    // Keys are objects (TObject*).
    void* Add(void* Key) override;

private:
    void KeyFreed(TObject* Instance);
};

// ---- string lists ----------------------------------------------------------------------------

// A string list sorted and searched without regard to ASCII case (CompareText). Sort moves
// each text with its object and fires no change events; it ignores the Sorted flag.
class TFastStringList : public TStringList {
    QOR_CLASS(TFastStringList)
public:
    TFastStringList() = default;
    bool Find(const std::string& S, int& Index) const override;
    void Sort() override;
};

// A string list sorted and searched by byte comparison (CompareStr).
class TZcCaseSensitiveStringList : public TStringList {
    QOR_CLASS(TZcCaseSensitiveStringList)
public:
    TZcCaseSensitiveStringList() = default;
    bool Find(const std::string& S, int& Index) const override;
    void Sort() override;
};

// ---- quicksort over indices ----------------------------------------------------------------

using TZcCompareCallBack = TEvent<int(int AFirstItem, int ASecondItem)>;
using TZcExchangeCallBack = TEvent<void(int AOrigin, int ADestination)>;

// Sorts the index range L..R of any indexed data (not stable); items are exchanged only when
// they compare unequal.
void ZcQuickSort(int L, int R, const TZcCompareCallBack& Compare, const TZcExchangeCallBack& Exchange);

// ---- the linked component ------------------------------------------------------------------

using TNotifyProc = TEvent<void(TComponent* AComponent, TOperation Operation)>;

// Watches one object (Link, not owned) and forwards its destruction to OnNotify, which the
// constructor binds to the owner's Notification.
class TZcLinkedComponent : public TComponent {
    QOR_CLASS(TZcLinkedComponent)
public:
    explicit TZcLinkedComponent(TComponent* AOwner);
    ~TZcLinkedComponent() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TObject* Link() const { return FLink; }
    void SetLink(TObject* Obj);

    TNotifyProc OnNotify;

private:
    void LinkFreed(TObject* Instance);
    TObject* FLink = nullptr;
    TComponent* FLinkComponent = nullptr;  // FLink as a component, null for other objects
};
