// Containers of the component library: record lists, stacks, method lists, keyed and fast lists.
#include "components/base/vovadeviru_lists.h"

#include "platform/classes/quicksort.h"
#include "platform/classes/streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// Implements containers over raw or pointer storage, plus a component that tracks one foreign
// object. The record list keeps fixed-size records in one block and carries the method list; the
// variant stack allocates its values in separate blocks, so growing never moves a value. The keyed
// data lists create one item object per key, order the items by key address and free what they
// drop. Free notifications must be registered and withdrawn in pairs, since each one calls back
// into the object that registered it. Each string list must search with the same comparison it
// sorts by.
QOR_IMPLEMENT_CLASS(TRecordList, TInterfacedObject, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TIntStack, TList, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TVariantStack, TObject, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TMethodList, TObject, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TMultiReadExclusiveWriteSynchronizer, TObject, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TSortedList, TCustomSortedList, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TSortedKeyList, TSortedList, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TSortedListEx, TSortedList, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TSortedCustomData, TObject, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TSortedListData, TSortedCustomData, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TSortedKeyDataList, TSortedKeyList, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TSortedCompKeyList, TSortedKeyDataList, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TFastStringList, TStringList, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TZcCaseSensitiveStringList, TStringList, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TZcLinkedComponent, TComponent, "Vovadeviru") {}

static const char* const SStackEmpty = "Stack is empty";

// ---- TRecordList ---------------------------------------------------------------------------

TRecordList::TRecordList(int32_t ARecordSize) : FRecordSize(ARecordSize)
{
    // SetCapacity divides by the record size to detect overflow, so zero has to be stopped here.
    if (ARecordSize <= 0) throw EListError("Invalid record size (" + IntToStr(ARecordSize) + ")");
}

TRecordList::~TRecordList() { Clear(); }

int32_t TRecordList::Add(const void* Source)
{
    int32_t i = FCount;
    // Growing comes before Get, because the block may move and an address taken earlier would be
    // stale. FCount rises only once the slot is filled.
    Grow(i);
    unsigned char* slot = static_cast<unsigned char*>(Get(i));
    if (Source)
        std::memcpy(slot, Source, size_t(FRecordSize));
    else
        std::memset(slot, 0, size_t(FRecordSize));
    FCount = i + 1;
    return i;
}

void* TRecordList::Get(int32_t Index) const
{
    // The bound is FCount and not FCount - 1 because Add asks for the slot it is about to fill.
    if (Index < 0 || Index > FCount) TList::Error("List index out of bounds", Index);
    return FData + size_t(Index) * size_t(FRecordSize);
}

void TRecordList::Delete(int32_t Index)
{
    if (Index < 0 || Index >= FCount) TList::Error("List index out of bounds", Index);
    // The count drops first, so FCount - Index is the number of records behind the gap: deleting
    // record 1 of 5 leaves FCount at 4 and moves 3 records. Source and target overlap, hence
    // memmove. The capacity stays as it was.
    --FCount;
    if (Index < FCount)
        std::memmove(FData + size_t(Index) * size_t(FRecordSize),
                     FData + size_t(Index + 1) * size_t(FRecordSize),
                     size_t(FCount - Index) * size_t(FRecordSize));
}

void TRecordList::Clear()
{
    // The count must be zero first, as SetCapacity refuses a capacity below it.
    FCount = 0;
    SetCapacity(0);
}

void TRecordList::Grow(int32_t Index)
{
    if (Index < FCapacity) return;
    // Computed in 64 bits so that doubling cannot overflow. An empty list goes to 32 records, 32
    // go to 64, and a list of 32 asked for index 100 goes to 100, because twice the old capacity
    // is less.
    int64_t doubled = std::max<int64_t>(2 * int64_t(FCapacity), 32);
    int64_t want = std::max<int64_t>(Index, doubled);
    if (want > std::numeric_limits<int32_t>::max())
        want = std::max<int64_t>(Index, std::numeric_limits<int32_t>::max());
    SetCapacity(int32_t(want));
}

void TRecordList::SetCapacity(int32_t NewCapacity)
{
    if (NewCapacity == FCapacity) return;
    if (NewCapacity < 0 || NewCapacity < FCount) TList::Error("List capacity out of bounds", NewCapacity);
    if (NewCapacity == 0) {
        // Freed explicitly, since what realloc does with a size of zero depends on the
        // implementation.
        std::free(FData);
        FData = nullptr;
        FCapacity = 0;
        return;
    }
    size_t bytes = size_t(NewCapacity) * size_t(FRecordSize);
    // Dividing back reveals a product that wrapped around size_t, which would otherwise give a
    // block too small for its records.
    if (bytes / size_t(FRecordSize) != size_t(NewCapacity)) throw std::bad_alloc();
    // The result stays in p until it is known to be valid: a failed realloc leaves the old block
    // allocated, and FData must go on pointing to it.
    auto* p = static_cast<unsigned char*>(std::realloc(FData, bytes));
    if (!p) throw std::bad_alloc();
    // Only the space beyond the old capacity is cleared; realloc leaves those bytes undefined.
    if (NewCapacity > FCapacity)
        std::memset(p + size_t(FCapacity) * size_t(FRecordSize), 0,
                    size_t(NewCapacity - FCapacity) * size_t(FRecordSize));
    FData = p;
    FCapacity = NewCapacity;
}

void TRecordList::SetCount(int32_t NewCount)
{
    if (NewCount < 0) TList::Error("List count out of bounds", NewCount);
    // Grow takes an index, but passing the count is enough, as the capacity ends up at NewCount or
    // more. Records taken in from within the old capacity keep the bytes they had.
    Grow(NewCount);
    FCount = NewCount;
}

void TRecordList::SaveToStream(TStream* Stream) const
{
    uint32_t c = uint32_t(FCount);
    // Split by shifts so that the stream does not depend on the byte order of the machine: 300 is
    // written as 2C 01 00 00.
    unsigned char head[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    Stream->Write(head, 4);
    if (FCount > 0) Stream->Write(FData, int64_t(FCount) * FRecordSize);
}

void TRecordList::LoadFromStream(TStream* Stream)
{
    unsigned char head[4] = {};
    if (Stream->Read(head, 4) != 4) throw EReadError("Stream read error");
    int32_t n = int32_t(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                        uint32_t(head[3]) << 24);
    if (n < 0) throw EReadError("Stream read error");
    // Lets SetCapacity accept an n below the old count. From here on the old records are gone, and
    // if the allocation fails the list is left empty.
    FCount = 0;
    SetCapacity(n);
    FCount = n;
    if (n == 0) return;
    int64_t want = int64_t(n) * FRecordSize;
    int64_t got = Stream->Read(FData, want);
    if (got < 0) got = 0;
    // SetCapacity clears only added space, and none when the capacity is unchanged, so the part
    // the stream did not fill may still hold old records.
    if (got < want) std::memset(FData + got, 0, size_t(want - got));
}

// ---- TIntStack -----------------------------------------------------------------------------

void TIntStack::Push(int32_t Value) { Add(reinterpret_cast<void*>(intptr_t(Value))); }

int32_t TIntStack::Pop()
{
    if (Count() == 0) throw Exception(SStackEmpty);
    void* p = Get(Count() - 1);
    Delete(Count() - 1);
    // The number is stored in the pointer value itself, widened through intptr_t, so negative
    // values survive and there is nothing to free.
    return int32_t(reinterpret_cast<intptr_t>(p));
}

// ---- TVariantStack -------------------------------------------------------------------------

TVariantStack::TVariantStack() : FBlocks(new TList) {}

TVariantStack::~TVariantStack()
{
    // FCount follows each cleared value down, so values are released in the reverse order of
    // pushing and the blocks go only afterwards.
    while (FCount > 0) {
        int32_t i = FCount - 1;
        block(i / BlockValues)[i % BlockValues] = Variant();
        --FCount;
    }
    for (int i = FBlocks->Count() - 1; i >= 0; --i) delete[] block(i);
    delete FBlocks;
}

void TVariantStack::freeLastBlock()
{
    int last = FBlocks->Count() - 1;
    Variant* b = block(last);
    // Out of the list before it is deleted, so that FBlocks holds no dangling pointer while the
    // variants are destroyed.
    FBlocks->Delete(last);
    delete[] b;
}

void TVariantStack::Push(const Variant& V)
{
    // A multiple of 1024 means that the last block is full or that there is none: the value with
    // index 1024 opens block 1 at slot 0. This relies on PopLast and Collapse freeing a block as
    // soon as its slot 0 is given up.
    if (FCount % BlockValues == 0) {
        auto* b = new Variant[size_t(BlockValues)];
        b[0] = V;
        FBlocks->Add(b);
    } else {
        block(FCount / BlockValues)[FCount % BlockValues] = V;
    }
    ++FCount;
}

void TVariantStack::PushInt(int32_t I) { Push(Variant(int(I))); }

void TVariantStack::PopLast(Variant* V)
{
    if (FCount == 0) throw Exception(SStackEmpty);
    int32_t i = FCount - 1;
    Variant& slot = block(i / BlockValues)[i % BlockValues];
    if (V) *V = slot;
    slot = Variant();
    // Slot 0 held the last value of its block. The block has to go now, because the next Push
    // finds a multiple of 1024 and adds a new one; slot is invalid from here on.
    if (i % BlockValues == 0) freeLastBlock();
    FCount = i;
}

Variant TVariantStack::Pop()
{
    Variant v;
    PopLast(&v);
    return v;
}

Variant* TVariantStack::Items(int32_t I) const
{
    if (I < 0 || I >= FCount) return nullptr;
    return &block(I / BlockValues)[I % BlockValues];
}

void TVariantStack::FillWithItems(Variant** Dest, int32_t Start, int32_t N) const
{
    if (N <= 0) return;
    if (Start < 0 || Start >= FCount) TList::Error("List index out of bounds", Start);
    // With 10 values and Start 8, N may be 2 at most. Both checks come before the loop, so a
    // refused call writes nothing to Dest.
    if (N > FCount - Start) TList::Error("List index out of bounds", Start + N - 1);
    for (int32_t k = 0; k < N; ++k) Dest[k] = &block((Start + k) / BlockValues)[(Start + k) % BlockValues];
}

void TVariantStack::Collapse(int32_t N)
{
    if (N <= 0) return;
    if (FCount < N) throw Exception(SStackEmpty);
    // Whole blocks first.
    while (N > 0) {
        // r is the number of values in the last block, with 0 standing for a full one. Collapsing
        // 1500 of 2500 values frees the block holding 452, then a full one of 1024, and leaves N
        // at 24 with FCount at 1024; the step after the loop clears those 24.
        int32_t r = FCount % BlockValues;
        if ((r == 0 && N < BlockValues) || r > N) break;
        if (r == 0) r = BlockValues;
        Variant* b = block(FBlocks->Count() - 1);
        for (int32_t k = 0; k < r; ++k) b[k] = Variant();
        freeLastBlock();
        N -= r;
        FCount -= r;
    }
    // Then the top slots of the last block, which keeps at least one value.
    if (N > 0) {
        Variant* b = block(FBlocks->Count() - 1);
        // Taken from FCount - 1 because a full last block gives FCount % 1024 = 0 while its top
        // slot is 1023.
        int32_t top = (FCount - 1) % BlockValues;
        for (int32_t k = 0; k < N; ++k) b[top - k] = Variant();
        FCount -= N;
    }
}

void TVariantStack::Expand(int32_t N)
{
    if (N <= 0) return;
    int32_t used = FCount % BlockValues;
    // Free slots are used up before a block is added, which keeps the mapping from index to block.
    // With 1000 values, Expand(100) takes 24 slots here and 76 in a new block.
    if (used > 0) {
        int32_t k = std::min(N, BlockValues - used);
        FCount += k;
        N -= k;
    }
    while (N > 0) {
        auto* b = new Variant[size_t(BlockValues)];
        // All slots are filled, also those beyond N, so a later Expand into the rest of this block
        // finds 3 there too, unless a push and pop has emptied them.
        for (int32_t k = 0; k < BlockValues; ++k) b[k] = Variant(3);
        FBlocks->Add(b);
        int32_t k = std::min(N, BlockValues);
        FCount += k;
        N -= k;
    }
}

// ---- TMethodList ---------------------------------------------------------------------------

TMethodList::TMethodList() : FMethods(new TRecordList(int32_t(sizeof(TMethod)))) {}

TMethodList::~TMethodList() { FMethods->Free(); }

int32_t TMethodList::Add(const TMethod& Method) { return FMethods->Add(&Method); }

TMethod TMethodList::Get(int32_t Index) const
{
    // Unlike a record address, a method must exist: Count itself is out of range here.
    if (Index < 0 || Index >= FMethods->Count()) TList::Error("List index out of bounds", Index);
    TMethod m;
    // Copied out of the raw record, so the caller's method stays valid when the list grows or
    // shrinks.
    std::memcpy(static_cast<void*>(&m), FMethods->Get(Index), sizeof m);
    return m;
}

void TMethodList::Remove(const TMethod& Method)
{
    for (int32_t i = 0; i < FMethods->Count(); ++i)
        if (Get(i) == Method) {
            // A method added twice needs two calls to disappear.
            FMethods->Delete(i);
            return;
        }
}

// ---- keyed sorted lists --------------------------------------------------------------------

void* TSortedKeyList::KeyByItem(void* Item) { return Item; }

int TSortedKeyList::Compare(void* Item1, void* Item2)
{
    // KeyByItem is virtual, so a descendant changes the order by overriding it alone, and
    // CompareWithKey follows the same order.
    return ComparePointers(KeyByItem(Item1), KeyByItem(Item2));
}

int TSortedKeyList::CompareWithKey(void* Item, void* Key) { return ComparePointers(KeyByItem(Item), Key); }

bool TSortedListEx::FindNearest(void* Item, int& Index)
{
    if (!FSorted) {
        Index = FItems->IndexOf(Item);
        return Index >= 0;
    }
    bool result = false;
    int lo = 0, hi = Count() - 1;
    if (lo > hi) {
        Index = 0;
        return false;
    }
    do {
        int mid = lo + (hi - lo) / 2;
        LastProbe = mid;
        int c = Compare(Get(mid), Item);
        if (c < 0) {
            // mid stays in the range so that lo can end on the item just below. In 10, 20, 30, 40,
            // 50 a search for 35 probes indexes 2 and 3 and ends with lo 2 and hi 3: Index is 2
            // and the result false. As the range need not shrink below two neighbours, the loop
            // has to stop there.
            lo = mid;
        } else {
            hi = mid;
            if (c == 0) {
                result = true;
                lo = mid;
                break;
            }
        }
    } while (hi - lo >= 2 && lo <= hi);
    Index = lo;
    return result;
}

TSortedCustomData* TSortedCustomData::CreateFor(TClass DataClass, void* AKey)
{
    // Checked before anything is created; this is what makes the static_cast below valid.
    if (!DataClass || !DataClass->InheritsFrom(TSortedCustomData::StaticClass()))
        throw EConvertError("Invalid data class");
    TObject* o = DataClass->Create();
    auto* d = static_cast<TSortedCustomData*>(o);
    try {
        // Init is virtual and may throw. Nobody else holds the object yet, so it is freed here
        // before the exception goes on.
        d->Init(AKey);
    } catch (...) {
        o->Free();
        throw;
    }
    return d;
}

TSortedKeyDataList::TSortedKeyDataList(TSortedCustomDataClass ADataClass) : FDataClass(ADataClass)
{
    if (!ADataClass || !ADataClass->InheritsFrom(TSortedCustomData::StaticClass()))
        throw EConvertError("Invalid data class");
}

TSortedKeyDataList::~TSortedKeyDataList()
{
    // Works from the end, so no entries have to move up, and takes each entry out before freeing
    // its object.
    while (Count() > 0) {
        auto* d = static_cast<TSortedCustomData*>(Get(Count() - 1));
        FItems->Delete(Count() - 1);
        d->Free();
    }
}

void TSortedKeyDataList::Delete(int Index)
{
    // Out of the list before it is freed, so that the item's destructor finds a consistent list.
    auto* d = static_cast<TSortedCustomData*>(Get(Index));
    TSortedKeyList::Delete(Index);
    d->Free();
}

void* TSortedKeyDataList::KeyByItem(void* Item) { return static_cast<TSortedCustomData*>(Item)->Key; }

void* TSortedKeyDataList::ItemByKey(void* Key)
{
    // Only TSortedListData has a Data field, so the cast below depends on this test.
    if (!FDataClass->InheritsFrom(TSortedListData::StaticClass())) return nullptr;
    int i = IndexOfKey(Key);
    return i >= 0 ? static_cast<TSortedListData*>(Get(i))->Data : nullptr;
}

void* TSortedKeyDataList::Add(void* Key)
{
    TSortedCustomData* d = TSortedCustomData::CreateFor(FDataClass, Key);
    int i;
    try {
        // The count tells whether d was really inserted, since the inherited Add returns an index
        // in either case.
        int before = Count();
        i = TSortedKeyList::Add(d);
        if (Count() == before) {
            // An equal key was listed and duplicates are ignored: keep the listed item.
            d->Free();
            return Get(i);
        }
    } catch (...) {
        d->Free();
        throw;
    }
    return d;
}

TSortedCompKeyList::TSortedCompKeyList(TSortedCustomDataClass ADataClass) : TSortedKeyDataList(ADataClass) {}

// Empties the list itself: once the base destructor runs, this class's Delete is out of reach, and
// the base frees items without withdrawing their notifications.
TSortedCompKeyList::~TSortedCompKeyList()
{
    while (Count() > 0) Delete(Count() - 1);
}

void TSortedCompKeyList::Delete(int Index)
{
    auto* d = static_cast<TSortedCustomData*>(Get(Index));
    // Must precede the inherited Delete, which frees the item the key is read from.
    zcRemoveFreeNotification(d->Key, TFreeNotifyProc(this, &TSortedCompKeyList::KeyFreed));
    TSortedKeyDataList::Delete(Index);
}

void* TSortedCompKeyList::Add(void* Key)
{
    int before = Count();
    void* d = TSortedKeyDataList::Add(Key);
    // Only a real insertion registers, so a key that was already listed and ignored does not get a
    // second notification.
    if (Count() != before)
        zcAddFreeNotification(static_cast<TObject*>(Key),
                              TFreeNotifyProc(this, &TSortedCompKeyList::KeyFreed));
    return d;
}

void TSortedCompKeyList::KeyFreed(TObject* Instance)
{
    // Instance serves only as an address to search by. Delete withdraws the notification as well
    // as freeing the item, and an unlisted key is passed over.
    int i = IndexOfKey(Instance);
    if (i >= 0) Delete(i);
}

// ---- string lists --------------------------------------------------------------------------

// The search of both lists: a hit gives the index of an equal text (the first of a run with
// duplicates accepted), a miss the index where S belongs.
template <class C>
static bool findString(const TStringList* list, const std::string& S, int& Index, C compare)
{
    bool result = false;
    int lo = 0, hi = list->GetCount() - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = compare(list->Get(mid), S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            // A hit also moves hi down, so the search goes on to the left: for B in A, B, B, C it
            // hits index 1, then finds A at 0 and ends with lo 1, the first B.
            hi = mid - 1;
            if (c == 0) {
                result = true;
                // Without accepted duplicates one hit is enough: hi is already mid - 1, so setting
                // lo to mid ends the loop.
                if (list->GetDuplicates() != dupAccept) lo = mid;
            }
        }
    }
    Index = lo;
    return result;
}

bool TFastStringList::Find(const std::string& S, int& Index) const
{
    return findString(this, S, Index,
                      [](const std::string& a, const std::string& b) { return CompareText(a, b); });
}

void TFastStringList::Sort()
{
    int n = GetCount();
    if (n < 2) return;
    // The texts are compared through a copy of the keys; items move with their objects and
    // the keys move with them.
    std::vector<std::string> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keys[size_t(i)] = Get(i);
    QuickSortIndexes(
        0, n - 1, [&](int a, int b) { return CompareText(keys[size_t(a)], keys[size_t(b)]); },
        [&](int a, int b) {
            // The two swaps belong together. Comparisons read only the keys, so a key left behind
            // would no longer describe the item at its position.
            ExchangeItems(a, b);
            std::swap(keys[size_t(a)], keys[size_t(b)]);
        });
}

bool TZcCaseSensitiveStringList::Find(const std::string& S, int& Index) const
{
    return findString(this, S, Index,
                      [](const std::string& a, const std::string& b) { return CompareStr(a, b); });
}

void TZcCaseSensitiveStringList::Sort()
{
    // Has to agree with Find, whose halving depends on this order: by bytes "B" comes before "a",
    // without regard to case after it.
    CustomSort([](TStringList* l, int a, int b) { return CompareStr(l->Get(a), l->Get(b)); });
}

// ---- ZcQuickSort ---------------------------------------------------------------------------

void ZcQuickSort(int L, int R, const TZcCompareCallBack& Compare, const TZcExchangeCallBack& Exchange)
{
    // With either callback unbound nothing is sorted and no error is raised.
    if (!Compare || !Exchange) return;
    QuickSortIndexes(
        L, R, [&](int a, int b) { return Compare(a, b); },
        [&](int a, int b) {
            // Items that compare equal stay where they are.
            if (Compare(a, b) != 0) Exchange(a, b);
        });
}

// ---- TZcLinkedComponent --------------------------------------------------------------------

TZcLinkedComponent::TZcLinkedComponent(TComponent* AOwner) : TComponent(AOwner)
{
    // Without an owner OnNotify stays unbound until a caller sets it, which is why it is tested
    // before each call.
    if (AOwner) OnNotify.Bind(AOwner, &TComponent::Notification);
}

TZcLinkedComponent::~TZcLinkedComponent()
{
    // Otherwise the linked object would later call back into a destroyed component.
    if (FLink) zcRemoveFreeNotification(FLink, TFreeNotifyProc(this, &TZcLinkedComponent::LinkFreed));
    FLink = nullptr;
    FLinkComponent = nullptr;
}

void TZcLinkedComponent::SetLink(TObject* Obj)
{
    // Setting the same object again must not register a second notification.
    if (Obj == FLink) return;
    TFreeNotifyProc proc(this, &TZcLinkedComponent::LinkFreed);
    if (FLink) zcRemoveFreeNotification(FLink, proc);
    FLink = Obj;
    // The cast is made now, while the object is whole; LinkFreed runs when it is being freed and
    // uses the stored result.
    FLinkComponent = dynamic_cast<TComponent*>(Obj);
    if (Obj) zcAddFreeNotification(Obj, proc);
}

void TZcLinkedComponent::LinkFreed(TObject* Instance)
{
    if (!Instance || Instance != FLink) return;
    // The link is cleared before the owner hears of it, so the owner sees it gone.
    TComponent* c = FLinkComponent;
    FLink = nullptr;
    FLinkComponent = nullptr;
    // A link that is not a component is cleared silently, as the handler can only be given a
    // component.
    if (OnNotify && c) OnNotify(c, opRemove);
}

void TZcLinkedComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (AComponent && AComponent == FLink) {
        if (Operation == opRemove) {
            // The registration goes together with the link, so this component is not called back
            // about an object it no longer watches.
            if (FLink) zcRemoveFreeNotification(FLink, TFreeNotifyProc(this, &TZcLinkedComponent::LinkFreed));
            FLink = nullptr;
            FLinkComponent = nullptr;
        }
        // Other operations on the linked component are forwarded too, with the link kept.
        // AComponent is passed because FLink may already be null.
        if (OnNotify) OnNotify(AComponent, Operation);
    }
}
