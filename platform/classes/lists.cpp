// The pointer list and the string lists.
#include "platform/classes/lists.h"

#include "platform/classes/filer.h"
#include "platform/classes/quicksort.h"
#include "platform/classes/streams.h"

#include <algorithm>
#include <limits>

// ---- TList ---------------------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TList, TObject, "Classes") {}

TList::~TList()
{
    // Only this class's Notify is reachable from here; descendants clear themselves.
    items_.clear();
}

void TList::Error(const char* msg, int data)
{
    // Does not return, so code after a failed range check runs only with a valid index. The number
    // goes in brackets after the text: index 7 gives "List index out of bounds (7)".
    throw EListError(std::string(msg) + " (" + IntToStr(data) + ")");
}

// A null item takes a slot like any other but triggers no Notify; Insert, Delete and Put leave
// nulls out in the same way.
int TList::Add(void* Item)
{
    items_.push_back(Item);
    if (Item) Notify(Item, lnAdded);
    return int(items_.size()) - 1;
}

void TList::Insert(int Index, void* Item)
{
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count()) Error("List index out of bounds", Index);
    items_.insert(items_.begin() + Index, Item);
    if (Item) Notify(Item, lnAdded);
}

void TList::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
    void* p = items_[size_t(Index)];
    items_.erase(items_.begin() + Index);
    // Notify comes after the erase, so a descendant that reacts here sees the list without the
    // item.
    if (p) Notify(p, lnDeleted);
}

// Takes out the first match and returns the index it had, or -1. The removal goes through Delete,
// so Notify reports lnDeleted.
int TList::Remove(void* Item)
{
    int i = IndexOf(Item);
    if (i >= 0) Delete(i);
    return i;
}

// Hands the item back to the caller. It bypasses Delete and reports lnExtracted instead of
// lnDeleted, so a descendant can tell a handover from a removal.
void* TList::Extract(void* Item)
{
    int i = IndexOf(Item);
    if (i < 0) return nullptr;
    void* p = items_[size_t(i)];
    items_.erase(items_.begin() + i);
    Notify(p, lnExtracted);
    return p;
}

// Linear search by pointer identity, not by content; null finds the first empty slot.
int TList::IndexOf(void* Item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == Item) return int(i);
    return -1;
}

void TList::Clear()
{
    // Goes through SetCount so that the remaining items pass through Delete and get their
    // lnDeleted; clearing items_ directly would skip that.
    SetCount(0);
    items_.shrink_to_fit();
}

void TList::Exchange(int Index1, int Index2)
{
    if (Index1 < 0 || Index1 >= Count()) Error("List index out of bounds", Index1);
    if (Index2 < 0 || Index2 >= Count()) Error("List index out of bounds", Index2);
    std::swap(items_[size_t(Index1)], items_[size_t(Index2)]);
}

// NewIndex is the position in the finished list: moving 0 to 2 in A, B, C, D gives B, C, A, D.
// Nothing enters or leaves the list, so Notify is not called.
void TList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex) return;
    if (NewIndex < 0 || NewIndex >= Count()) Error("List index out of bounds", NewIndex);
    // Get checks CurIndex; both indexes are thus checked before the erase, and a bad one leaves
    // the list unchanged.
    void* p = Get(CurIndex);
    items_.erase(items_.begin() + CurIndex);
    items_.insert(items_.begin() + NewIndex, p);
}

TList* TList::Expand()
{
    if (items_.size() == items_.capacity()) {
        size_t c = items_.capacity();
        // Grows only when full: capacity 0 becomes at least 4, 12 at least 28 and 100 at least
        // 125.
        items_.reserve(c + (c > 64 ? c / 4 : c > 8 ? 16 : 4));
    }
    return this;
}

void TList::Pack()
{
    // Runs from the end so that an erase does not shift the slots still to be checked. Null slots
    // were never announced, so no Notify is due.
    for (int i = Count() - 1; i >= 0; --i)
        if (!items_[size_t(i)]) items_.erase(items_.begin() + i);
}

void TList::Sort(TListSortCompare Compare)
{
    SortBy([Compare](void* a, void* b) { return Compare(a, b); });
}

void* TList::Get(int Index) const
{
    if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
    return items_[size_t(Index)];
}

void TList::Put(int Index, void* Item)
{
    if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
    void* old = items_[size_t(Index)];
    // Storing the same pointer again must not report lnDeleted, or a descendant that frees items
    // there would free one still in the list.
    if (old == Item) return;
    items_[size_t(Index)] = Item;
    // The new item is already in place when the old one is reported, and lnDeleted comes before
    // lnAdded.
    if (old) Notify(old, lnDeleted);
    if (Item) Notify(Item, lnAdded);
}

void TList::SetCount(int NewCount)
{
    if (NewCount < 0 || NewCount > std::numeric_limits<int>::max() / 16)
        Error("List count out of bounds", NewCount);
    if (NewCount >= Count()) {
        // Growing fills the new slots with null, without Notify.
        items_.resize(size_t(NewCount), nullptr);
        return;
    }
    // Shrinks from the end through Delete, so dropped items are notified last to first and no
    // remaining item has to move.
    for (int i = Count() - 1; i >= NewCount; --i) Delete(i);
}

void TList::SetCapacity(int NewCapacity)
{
    if (NewCapacity < Count() || NewCapacity > std::numeric_limits<int>::max() / 16)
        Error("List capacity out of bounds", NewCapacity);
    // A value between Count and the present capacity changes nothing: with 3 items and capacity
    // 100, asking for 50 has no effect, while asking for 3 requests a shrink.
    if (size_t(NewCapacity) > items_.capacity())
        items_.reserve(size_t(NewCapacity));
    else if (NewCapacity == Count())
        items_.shrink_to_fit();
}

// ---- TStrings ------------------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TStrings, TPersistent, "Classes") {}

void TStrings::Error(const char* msg, int data) const
{
    throw EStringListError(std::string(msg) + " (" + IntToStr(data) + ")");
}

// General form for descendants without a replacement of their own: the line is deleted and
// inserted again. The object is read first because it leaves the list with the line.
void TStrings::Put(int Index, const std::string& S)
{
    TObject* o = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, o);
}

void TStrings::Exchange(int Index1, int Index2)
{
    // The update bracket turns the four writes into one change for descendants that act on
    // SetUpdateState. The catch block closes it too, otherwise updateCount_ would stay raised and
    // later changes would remain held back.
    BeginUpdate();
    try {
        std::string s = Get(Index1);
        TObject* o = GetObject(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, s);
        PutObject(Index2, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// The last line gets a LineBreak as well, so a list with one empty string gives one LineBreak
// while an empty list gives an empty text.
std::string TStrings::GetTextStr() const
{
    std::string r;
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
        r += Get(i);
        r += LineBreak;
    }
    return r;
}

void TStrings::SetTextStr(const std::string& Value)
{
    BeginUpdate();
    try {
        Clear();
        size_t i = 0, n = Value.size();
        while (i < n) {
            size_t j = i;
            while (j < n && Value[j] != '\r' && Value[j] != '\n') ++j;
            Add(Value.substr(i, j - i));
            // CR LF, a lone CR and a lone LF each end one line, so "a\r\n\r\nb" gives "a", "" and
            // "b". A break at the very end adds no empty line: "a\n" gives just "a".
            if (j < n && Value[j] == '\r') ++j;
            if (j < n && Value[j] == '\n') ++j;
            i = j;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const
{
    return AnsiCompareText(S1, S2);
}

int TStrings::Add(const std::string& S)
{
    int i = GetCount();
    Insert(i, S);
    return i;
}

// The object is set at the index Add returns, which need not be the end if a descendant places the
// string elsewhere.
int TStrings::AddObject(const std::string& S, TObject* AObject)
{
    int i = Add(S);
    PutObject(i, AObject);
    return i;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::AddStrings(TStrings* Strings)
{
    if (!Strings) return;
    BeginUpdate();
    try {
        // The count is taken before the loop, so adding a list to itself doubles it instead of
        // running on forever. Object pointers are copied, not the objects.
        int n = Strings->GetCount();
        for (int i = 0; i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TStrings*>(Source)) {
        // Without this test, assigning a list to itself would clear the source before it is
        // copied.
        if (src == this) return;
        BeginUpdate();
        try {
            Clear();
            Delimiter = src->Delimiter;
            QuoteChar = src->QuoteChar;
            NameValueSeparator = src->NameValueSeparator;
            AddStrings(src);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    // A source that is not a string list, null included, is left to the base class.
    TPersistent::Assign(Source);
}

void TStrings::BeginUpdate()
{
    // Calls nest: only the outermost BeginUpdate and its matching EndUpdate reach SetUpdateState.
    if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go below zero.
    if (updateCount_ <= 0) return;
    if (--updateCount_ == 0) SetUpdateState(false);
}

// Compares the strings exactly and in order, whatever CompareStrings says about case; objects are
// not compared.
bool TStrings::Equals(TStrings* Strings) const
{
    if (!Strings || Strings->GetCount() != GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) != Strings->Get(i)) return false;
    return true;
}

int TStrings::IndexOf(const std::string& S) const
{
    int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (CompareStrings(Get(i), S) == 0) return i;
    return -1;
}

// A line without the separator has no name and is passed over. The first separator ends the name,
// so "a=b=c" has the name "a" and the value "b=c".
int TStrings::IndexOfName(const std::string& Name) const
{
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
        std::string s = Get(i);
        size_t p = s.find(NameValueSeparator);
        if (p != std::string::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const
{
    int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

void TStrings::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex) return;
    BeginUpdate();
    try {
        std::string s = Get(CurIndex);
        TObject* o = GetObject(CurIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, s, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Returns an empty string both for a line without a separator and for one that starts with it.
std::string TStrings::Names(int Index) const
{
    std::string s = Get(Index);
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int Index) const
{
    std::string s = Get(Index);
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

// A missing name and a name with nothing after the separator both give an empty string; use
// IndexOfName to tell them apart.
std::string TStrings::Values(const std::string& Name) const
{
    int i = IndexOfName(Name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

// An empty value removes the line instead of storing "name=", and does nothing if the name is
// missing. Replacing goes through Put, which a sorted TStringList refuses with EStringListError.
void TStrings::SetValue(const std::string& Name, const std::string& Value)
{
    int i = IndexOfName(Name);
    if (!Value.empty()) {
        std::string line = Name + NameValueSeparator + Value;
        if (i < 0)
            Add(line);
        else
            Put(i, line);
    } else if (i >= 0) {
        Delete(i);
    }
}

std::string TStrings::DelimitedText() const
{
    std::string r;
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
        std::string s = Get(i);
        // A single empty string is written as a quoted pair, since unquoted it would look like an
        // empty list. With two or more items the delimiters already show the empty ones.
        bool quote = s.empty() && n == 1;
        // The cast keeps bytes of 128 and above from comparing as negative where char is signed,
        // so accented UTF-8 text alone does not force quotes.
        for (char c : s)
            if (static_cast<unsigned char>(c) <= ' ' || c == QuoteChar || c == Delimiter) quote = true;
        if (i > 0) r += Delimiter;
        if (quote) {
            r += QuoteChar;
            for (char c : s) {
                r += c;
                // A quote inside the text is doubled, which SetDelimitedText turns back into one:
                // b"c is written as "b""c".
                if (c == QuoteChar) r += c;
            }
            r += QuoteChar;
        } else {
            r += s;
        }
    }
    return r;
}

// Reads items that are quoted or run up to a blank or delimiter. Blanks separate items too, so
// with a comma as Delimiter, a b,"c d" gives three items: a, b and c d.
void TStrings::SetDelimitedText(const std::string& Value)
{
    BeginUpdate();
    try {
        Clear();
        size_t i = 0, n = Value.size();
        // Characters up to the space count as blanks, except the delimiter itself; otherwise a tab
        // or space used as Delimiter would be swallowed and empty items lost.
        auto skipBlanks = [&] {
            while (i < n && static_cast<unsigned char>(Value[i]) <= ' ' && Value[i] != Delimiter) ++i;
        };
        skipBlanks();
        while (i < n) {
            std::string s;
            if (Value[i] == QuoteChar) {
                ++i;
                // Runs to the closing quote; if there is none, the rest of the text becomes the
                // item.
                while (i < n) {
                    if (Value[i] == QuoteChar) {
                        if (i + 1 < n && Value[i + 1] == QuoteChar) {
                            s += QuoteChar;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    s += Value[i++];
                }
            } else {
                while (i<n&& static_cast<unsigned char>(Value[i])> ' ' && Value[i] != Delimiter)
                    s += Value[i++];
            }
            Add(s);
            skipBlanks();
            if (i < n && Value[i] == Delimiter) {
                ++i;
                skipBlanks();
                // A delimiter at the end is followed by one more, empty item: "a," gives "a" and
                // "". Without this the text of a list ending in an empty string would come back
                // one item short.
                if (i >= n) Add(std::string());
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::CommaText() const
{
    auto* self = const_cast<TStrings*>(this);
    char d = self->Delimiter, q = self->QuoteChar;
    // DelimitedText reads these two fields, so they are switched for the call and put back
    // afterwards.
    self->Delimiter = ',';
    self->QuoteChar = '"';
    std::string r = DelimitedText();
    self->Delimiter = d;
    self->QuoteChar = q;
    return r;
}

void TStrings::SetCommaText(const std::string& Value)
{
    char d = Delimiter, q = QuoteChar;
    Delimiter = ',';
    QuoteChar = '"';
    // The caller's Delimiter and QuoteChar are restored on failure too, since SetDelimitedText
    // raises its exceptions again.
    try {
        SetDelimitedText(Value);
    } catch (...) {
        Delimiter = d;
        QuoteChar = q;
        throw;
    }
    Delimiter = d;
    QuoteChar = q;
}

void TStrings::LoadFromFile(const std::string& FileName)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

void TStrings::LoadFromStream(TStream* Stream)
{
    // Reads from the current position to the end, not from the start; a position beyond the end
    // counts as nothing to read.
    int64_t n = Stream->Size() - Stream->Position();
    if (n < 0) n = 0;
    std::string s;
    s.resize(size_t(n));
    if (n > 0) Stream->ReadBuffer(s.data(), n);
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first string and
    // spoil name lookups. SaveToStream does not write one back.
    if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    SetTextStr(s);
}

void TStrings::SaveToFile(const std::string& FileName) const
{
    TFileStream f(FileName, fmCreate);
    SaveToStream(&f);
}

void TStrings::SaveToStream(TStream* Stream) const
{
    std::string s = GetTextStr();
    Stream->WriteBuffer(s.data(), int64_t(s.size()));
}

void TStrings::DefineProperties(TFiler* Filer)
{
    bool hasData = GetCount() > 0;
    // With an ancestor the list is written when it differs from it, even if it is empty: that is
    // how emptying an inherited list is recorded. Only the strings are stored, not the objects.
    if (auto* anc = dynamic_cast<TStrings*>(Filer->Ancestor)) hasData = !Equals(anc);
    Filer->DefineProperty(
        "Strings",
        [this](TReader* r) {
            r->ReadListBegin();
            // Reading replaces the content; the bracket makes the clear and all additions count as
            // one change.
            BeginUpdate();
            try {
                Clear();
                while (!r->EndOfList()) Add(r->ReadString());
            } catch (...) {
                EndUpdate();
                throw;
            }
            EndUpdate();
            r->ReadListEnd();
        },
        [this](TWriter* w) {
            w->WriteListBegin();
            for (int i = 0; i < GetCount(); ++i) w->WriteString(Get(i));
            w->WriteListEnd();
        },
        hasData);
}

// ---- TStringList ---------------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TStringList, TStrings, "Classes") {}

TStringList::~TStringList()
{
    // The handlers are dropped first, so an object whose destructor reaches back to this list
    // cannot trigger an event while the list is being destroyed.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (OwnsObjects)
        for (Item& i : items_) delete i.O;
}

void TStringList::Changed()
{
    if (!updating_ && OnChange) OnChange(this);
}

void TStringList::Changing()
{
    if (!updating_ && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating)
{
    if (Updating) {
        // The order matters: Changing must run before updating_ is set and Changed after it is
        // cleared, since both stay silent while the flag is on.
        Changing();
        updating_ = true;
    } else {
        updating_ = false;
        Changed();
    }
}

std::string TStringList::Get(int Index) const
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds", Index);
    return items_[size_t(Index)].S;
}

TObject* TStringList::GetObject(int Index) const
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds", Index);
    return items_[size_t(Index)].O;
}

void TStringList::Put(int Index, const std::string& S)
{
    // New text at a fixed place could break the order Find relies on. PutObject has no such check,
    // because objects play no part in the order.
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds", Index);
    Changing();
    items_[size_t(Index)].S = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject)
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds", Index);
    Changing();
    // An owned object is freed when replaced, but not when the same pointer is stored again, which
    // would leave a dangling pointer in the list.
    if (OwnsObjects && items_[size_t(Index)].O != AObject) delete items_[size_t(Index)].O;
    items_[size_t(Index)].O = AObject;
    Changed();
}

void TStringList::Insert(int Index, const std::string& S)
{
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    if (Index < 0 || Index > GetCount()) Error("List index out of bounds", Index);
    InsertItem(Index, S, nullptr);
}

// Checks neither the index nor sorted_. Insert checks both before calling; AddObject passes the
// end of the list or the place Find returned, which is how a sorted list grows.
void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject)
{
    Changing();
    items_.insert(items_.begin() + Index, Item{S, AObject});
    Changed();
}

void TStringList::Delete(int Index)
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds", Index);
    Changing();
    TObject* o = items_[size_t(Index)].O;
    items_.erase(items_.begin() + Index);
    // The item is already out of the list when its object is freed, so the destructor does not
    // find a half-removed entry.
    if (OwnsObjects) delete o;
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list fires no events.
    if (items_.empty()) return;
    Changing();
    std::vector<Item> old;
    // The items move to a local vector first, so the list is already empty while the owned objects
    // are freed.
    old.swap(items_);
    if (OwnsObjects)
        for (Item& i : old) delete i.O;
    Changed();
}

// Swaps string and object as one entry. The general version goes through PutObject, which would
// free an owned object that is only changing places.
void TStringList::Exchange(int Index1, int Index2)
{
    if (Index1 < 0 || Index1 >= GetCount()) Error("List index out of bounds", Index1);
    if (Index2 < 0 || Index2 >= GetCount()) Error("List index out of bounds", Index2);
    Changing();
    ExchangeItems(Index1, Index2);
    Changed();
}

void TStringList::ExchangeItems(int Index1, int Index2)
{
    std::swap(items_[size_t(Index1)], items_[size_t(Index2)]);
}

void TStringList::SetCapacity(int NewCapacity)
{
    if (NewCapacity < GetCount()) Error("List capacity out of bounds", NewCapacity);
    // Only ever grows; a smaller value that still holds all items is accepted without effect.
    if (size_t(NewCapacity) > items_.capacity()) items_.reserve(size_t(NewCapacity));
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const
{
    return caseSensitive_ ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const std::string& S, TObject* AObject)
{
    int i;
    if (!sorted_) {
        i = GetCount();
    } else if (Find(S, i)) {
        switch (duplicates_) {
            // The existing entry keeps its own object; AObject is not stored. The duplicate
            // setting is consulted only for sorted lists.
            case dupIgnore: return i;
            case dupError: throw EStringListError("String list does not allow duplicates");
            case dupAccept: break;
        }
    }
    InsertItem(i, S, AObject);
    return i;
}

// Binary search, valid only while the items are in CompareStrings order. Without a match Index is
// the insertion point: "d" in a, c, e gives 2.
bool TStringList::Find(const std::string& S, int& Index) const
{
    bool result = false;
    int L = 0, H = GetCount() - 1;
    while (L <= H) {
        int I = (L + H) >> 1;
        int C = CompareStrings(items_[size_t(I)].S, S);
        if (C < 0) {
            L = I + 1;
        } else {
            H = I - 1;
            if (C == 0) {
                result = true;
                if (duplicates_ != dupAccept) L = I;
            }
        }
    }
    Index = L;
    return result;
}

int TStringList::IndexOf(const std::string& S) const
{
    if (!sorted_) return TStrings::IndexOf(S);
    int i;
    return Find(S, i) ? i : -1;
}

void TStringList::CustomSort(TStringListSortCompare Compare)
{
    if (GetCount() <= 1) return;
    // One pair of events covers the whole sort, because ExchangeItems itself fires none.
    Changing();
    quickSort(0, GetCount() - 1, Compare);
    Changed();
}

void TStringList::quickSort(int L, int R, TStringListSortCompare Compare)
{
    // Compare gets positions, not strings, and must read the items through the list, as they move
    // during the sort.
    QuickSortIndexes(
        L, R, [&](int a, int b) { return Compare(this, a, b); }, [&](int a, int b) { ExchangeItems(a, b); });
}

void TStringList::Sort()
{
    CustomSort([](TStringList* l, int a, int b) {
        return l->CompareStrings(l->items_[size_t(a)].S, l->items_[size_t(b)].S);
    });
}

void TStringList::SetSorted(bool Value)
{
    if (sorted_ == Value) return;
    // Sorts before the flag is set, so Find never works on an unsorted list. Duplicates already
    // present stay, and switching off keeps the present order.
    if (Value) Sort();
    sorted_ = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (caseSensitive_ == Value) return;
    caseSensitive_ = Value;
    // The new comparison may order the items differently, and Find would miss entries if the old
    // order stayed.
    if (sorted_) Sort();
}
