// The document structure of one validation run.
#include "engine/structurestore.h"

#include <atomic>

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/bytescan.h"
#include "foundation/filestore.h"

namespace {

constexpr int Failed = StructureStore::Failed;

// Tag names are compared without regard to case, C locale: -1, 0 or 1; null as empty.
int compareNoCase(const char* a, const char* b)
{
    const int d = ascii::compareNoCase(a ? a : "", b ? b : "");
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int compareExact(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++p, ++q) {
        if (*p != *q) return *p < *q ? -1 : 1;
        if (*p == 0) return 0;
    }
}

int deleteStyleObject(void* item)
{
    delete static_cast<StyleObject*>(item);
    return 1;
}

int deleteStyleSelectorGroup(void* item)
{
    delete static_cast<StyleSelectorGroup*>(item);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// StructureComponent

static_assert(sizeof(void*) != 8 || sizeof(StructureComponent) == 16,
              "a component is meant to take 16 bytes");

void StructureComponent::releaseFirstText()
{
    if (bits & (TextCompact | TextView)) {
        // Its room goes with the store's text room (a view's with its document).
        bits &= ~(TextCompact | TextView);
        setFirstText(nullptr);
        return;
    }
    StrStoreEx* text = firstText();
    if (bits & TextInBlock) {
        if (text) text->~StrStoreEx();
        bits &= ~TextInBlock;
    } else {
        delete text;
    }
    setFirstText(nullptr);
}

StructureComponent::~StructureComponent()
{
    releaseFirstText();
    if (bits & HasTail) {
        Tail* tail = tailPart();
        delete tail->text1;
        delete tail->spilled;
        for (int i = 0; i + 1 < tail->rowCount; ++i) {
            delete tail->rows[i].texts[0];
            delete tail->rows[i].texts[1];
            delete tail->rows[i].spilled;
        }
        std::free(tail->rows);
        std::free(tail);
    }
}

int StructureComponent::ValueList::get(int index) const
{
    if (spilled && *spilled) return (*spilled)->getValue(index);
    return index < 0 || index >= *count ? -1 : values[index];
}

bool StructureComponent::ValueList::set(int index, int value) const
{
    if (index < 0) return false;
    if (spilled && *spilled) return (*spilled)->setValue(index, value, 1, -1) == 1;
    if (index < InlineValues) {
        for (int i = *count; i < index; ++i) values[i] = -1;
        if (index >= *count) *count = static_cast<unsigned char>(index + 1);
        values[index] = value;
        return true;
    }
    // An index beyond the inline values: the row's values move to a list of their own.
    if (!spilled) return false;
    IntStore* list = qor::memory::create<IntStore>();
    if (!list) return false;
    if (*count > 0 && !list->setSize(*count, -1)) {
        delete list;
        return false;
    }
    for (int i = 0; i < *count; ++i) (*list)[i] = values[i];
    if (list->setValue(index, value, 1, -1) != 1) {
        delete list;
        return false;
    }
    *spilled = list;
    return true;
}

bool StructureComponent::moveToTail(int own)
{
    if (bits & HasTail) return true;
    // A value kept as its distance needs the component's index.
    const unsigned wides = bits & (bits >> 1) & (bits >> 2) & CodeLows;
    if ((bits & HasRow) && wides && own < 0) return false;
    Tail* tail = static_cast<Tail*>(qor::memory::allocate(sizeof(Tail)));
    if (!tail) return false;
    if (!fitsHead(tail)) {
        std::free(tail);
        return false;
    }
    tail->text0 = static_cast<StrStoreEx*>(head());
    tail->text1 = nullptr;
    // Values never set read as -1 in either form.
    tail->valueCount = InlineValues;
    for (int i = 0; i < InlineValues; ++i) {
        const unsigned code = codeOf(i);
        tail->values[i] = code != WideCode ? static_cast<int>(code) - 1 : own + extra();
    }
    tail->spilled = nullptr;
    tail->rowCount = (bits & HasRow) ? 1 : 0;
    tail->type0 = -1;
    // A component made on its own keeps its index; a store's answers its place in the store.
    tail->indexKnown = alone();
    tail->ownIndex = tail->indexKnown ? static_cast<int>(place) : -1;
    if (tail->indexKnown) place = NoPlace;
    tail->rows = nullptr;
    tail->rowCapacity = 0;
    setHead(tail);  // (a view's length stays in the extra bits)
    bits |= HasTail;
    return true;
}

void StructureComponent::setOwnIndex(int index)
{
    if (alone()) {
        place = static_cast<unsigned>(index);
        return;
    }
    if (!moveToTail()) return;  // memory ran out: the index stays as it was
    tailPart()->ownIndex = index;
    tailPart()->indexKnown = true;
}

StructureComponent::ValueList StructureComponent::tailValues(int row) const
{
    Tail* tail = tailPart();
    if (row == 0) return ValueList{tail->values, &tail->valueCount, &tail->spilled};
    Row& at = tail->rows[row - 1];
    return ValueList{at.values, &at.valueCount, &at.spilled};
}

int StructureComponent::addRow()
{
    const int row = getRowCount();
    if (row == 0x7fffffff) return Failed;
    // A component made on its own keeps its index in the tail once it has a row.
    if (row == 0 && alone() && !moveToTail()) return Failed;
    if (row == 0) {
        if (bits & HasTail) {
            Tail* tail = tailPart();
            tail->text0 = nullptr;
            tail->valueCount = 0;
            tail->rowCount = 1;
            bits &= StateMask;  // type -1, no values
        } else {
            setHead(nullptr);
            bits &= StateMask;
        }
        bits |= HasRow;
        return 0;
    }
    if (!moveToTail()) return Failed;
    Tail* tail = tailPart();
    if (row - 1 >= tail->rowCapacity) {
        long long room = tail->rowCapacity < 2 ? 2 : static_cast<long long>(tail->rowCapacity) * 2;
        if (room > 0x7ffffff0) return Failed;
        Row* fresh = static_cast<Row*>(qor::memory::allocate(static_cast<size_t>(room) * sizeof(Row)));
        if (!fresh) return Failed;
        if (row > 1) std::memcpy(fresh, tail->rows, static_cast<size_t>(row - 1) * sizeof(Row));
        std::free(tail->rows);
        tail->rows = fresh;
        tail->rowCapacity = static_cast<int>(room);
    }
    Row& added = tail->rows[row - 1];
    added.texts[0] = nullptr;
    added.texts[1] = nullptr;
    added.type = -1;
    added.valueCount = 0;
    added.spilled = nullptr;
    ++tail->rowCount;
    return row;
}

// The constant of value list 0 is 2 for every row the system makes and nothing reads it
// back, so it is not kept.
int StructureComponent::setRow(int rowType, int, StrStoreEx* t0, StrStoreEx* t1, int b, int c, int d, int e)
{
    int row = addRow();
    if (row < 0) return Failed;
    // A second text of row 0 lives in the tail; it is made first so nothing fails afterwards.
    if (row == 0 && t1 && !moveToTail()) return Failed;
    if (row == 0) {
        if (!setFirstType(rowType)) return Failed;  // the row stays, without texts
    } else {
        tailPart()->rows[row - 1].type = rowType;
    }
    bool ok = true;
    if (b >= 0) ok = setValue(b, c, row) == 1;
    if (ok && d >= 0) ok = setValue(d, e, row) == 1;
    if (!ok) return Failed;  // the row stays, without texts
    if (row == 0) {
        setFirstText(t0);
        if (t1) tailPart()->text1 = t1;
    } else {
        tailPart()->rows[row - 1].texts[0] = t0;
        tailPart()->rows[row - 1].texts[1] = t1;
    }
    return row;
}

bool StructureComponent::setFirstType(int rowType)
{
    if (rowType >= -1 && rowType <= MaxBitsType) {
        bits = (bits & ~(TypeBits << TypeShift)) | (static_cast<unsigned>(rowType + 1) << TypeShift);
        return true;
    }
    if (!moveToTail()) return false;
    tailPart()->type0 = rowType;
    bits = (bits & ~(TypeBits << TypeShift)) | (TypeInTail << TypeShift);
    return true;
}

int StructureComponent::getValueSlow(int index, int row) const
{
    if (row < 0 || row >= getRowCount()) return Failed;
    if (!(bits & HasTail)) {
        // Row 0 in its compact form.
        if (index < 0 || index >= InlineValues) return -1;
        // (valueAt reads them; a value kept as its distance needs the component's index.)
        const unsigned code = codeOf(index);
        return code != WideCode ? static_cast<int>(code) - 1 : Failed;
    }
    return tailValues(row).get(index);
}

int StructureComponent::setValueSlow(int index, int value, int row, int own)
{
    if (row < 0 || row >= getRowCount() || index < 0) return Failed;
    if (!(bits & HasTail)) {
        // Row 0 in its compact form (setValueFast takes what fits it): anything else moves
        // the row into the tail.
        if (!moveToTail(own)) return Failed;
    }
    return tailValues(row).set(index, value) ? 1 : Failed;
}

StrStoreEx* StructureComponent::getText(int which, int row) const
{
    if (row < 0 || row >= getRowCount()) return nullptr;
    if (row == 0) {
        if (which == 0) return (bits & (TextCompact | TextView)) ? materialiseText() : firstText();
        return which == 1 && (bits & HasTail) ? tailPart()->text1 : nullptr;
    }
    if (which != 0 && which != 1) return nullptr;
    return tailPart()->rows[row - 1].texts[which];
}

const char* StructureComponent::getTextString(int which) const
{
    if (which == 0 && (bits & (HasRow | TextCompact)) == (HasRow | TextCompact))
        return compactText()->chars();
    const StrStoreEx* text = getText(which, 0);
    return text ? text->getString() : nullptr;
}

StrStoreEx* StructureComponent::materialiseText() const
{
    // A view's head is kept in the component, its characters in its line.
    const CompactText ofView = viewHead();
    const bool view = (bits & TextView) != 0;
    const CompactText* compact = view ? &ofView : compactText();
    StrStoreEx* full = qor::memory::create<StrStoreEx>();
    if (!full) return nullptr;
    if ((bits & HasTail) == 0 && !fitsHead(full)) {
        delete full;  // out of the component's reach, as if memory ran out
        return nullptr;
    }
    const char* chars = view ? static_cast<const char*>(firstRaw()) : compact->chars();
    int made = 0;
    if (compact->located & CompactText::Located) {
        const SpecificLocation first = compact->firstLocation(placeLine(), placeColumn());
        made = full->addRangeWithLoc(chars, chars + compact->length - 1, &first);
    } else {
        made = static_cast<StrStore*>(full)->setString(chars);
    }
    if (made != 1 || full->getStringLength() != compact->length) {
        delete full;
        return nullptr;
    }
    if (compact->located & (CompactText::HasFlags | CompactText::OneFlag))
        full->setSmallFlags(compact->flags());
    // From here on the component owns the text as any text given to it; the compact form
    // stays unused in the text room (or shared by the other components of its name).
    StructureComponent* self = const_cast<StructureComponent*>(this);
    self->bits &= ~(TextCompact | TextView);
    self->setFirstText(full);
    return full;
}

SpecificLocation StructureComponent::getLocation(int position, int row, int which, int mode) const
{
    StrStoreEx* text = getText(which, row);
    // A text that never had positions has none to give; asking it would only report an error.
    if (!text || !text->hasValidLocations()) return SpecificLocation();
    return text->getLocation(position, mode);
}

// ---------------------------------------------------------------------------------------------
// Style-sheet parts

StyleObject::StyleObject() : list(nullptr) {}

StyleObject::~StyleObject() { delete list; }

// ---------------------------------------------------------------------------------------------
// StructureStore

StructureStore::StructureStore(ErrorStore* errors)
    : styleObjects(deleteStyleObject),
      styleSelectorGroups(deleteStyleSelectorGroup),
      styleValue(0),
      lastComponent(-1),
      blocks(),
      // Every place in the room must fit a component's head.
      textArena(FirstTextChunk, LastTextChunk, uintptr_t{1} << 48),
      nameArena(FirstTextChunk, LastTextChunk, uintptr_t{1} << 48),
      componentCount(0),
      blockFirst(0),
      blockLimit(0),
      blockItems(nullptr),
      pendingText(nullptr),
      farLines(nullptr),
      farLineCount(0),
      farLineCapacity(0),
      lineLocations(nullptr),
      lineLocationBase(0),
      lineLocationSkip(0),
      lineLocationCount(0),
      lineLocationCapacity(0),
      locatedTexts(deleteStrStoreEx),
      errors(errors),
      lastStartName(nullptr),
      namesEpoch(newNamesEpoch()),
      owners(nullptr),
      ownerCount(0),
      ownerCapacity(0),
      handedOut(false)
{}

StructureStore::~StructureStore()
{
    std::free(lineLocations);
    std::free(farLines);
    styleObjects.clear(1, 0);
    styleSelectorGroups.clear(1, 0);
    locatedTexts.clear(1, 0);
    destroyComponents();
    std::free(owners);
}

void StructureStore::destroyPendingText()
{
    pendingText->~StrStoreEx();
    pendingText = nullptr;
}

void StructureStore::destroyComponents()
{
    dropPendingText();
    // The components that hold memory of their own give it back (a copied text is only
    // destroyed, its room goes with the text room); the others (a compact text or none, no
    // tail) own nothing. Then the blocks themselves go.
    const int count = componentCount;
    auto release = [](StructureComponent& component) {
        if (component.ownsMemory()) {
            component.~StructureComponent();
            component.bits = 0;  // visited once only
            component.setHead(nullptr);
        }
    };
    if (handedOut) {
        for (int k = 0, first = 0; k < MaxBlocks && blocks[k]; first += blockSize(k), ++k) {
            StructureComponent* items = componentsOfBlock(k);
            int used = count - first;
            if (used > blockSize(k)) used = blockSize(k);
            for (int i = 0; i < used; ++i) release(items[i]);
        }
    } else {
        for (int i = 0; i < ownerCount; ++i) {
            if (owners[i] < count) release(*componentAt(owners[i]));
        }
    }
    componentCount = 0;
    blockFirst = 0;
    blockLimit = 0;
    blockItems = nullptr;
    ownerCount = 0;
    handedOut = false;
    for (int k = 0; k < MaxBlocks && blocks[k]; ++k) {
        std::free(blocks[k]);
        blocks[k] = nullptr;
    }
    sharedNames.clear();
    lastStartName = nullptr;
    namesEpoch = newNamesEpoch();
    textArena.release();
    nameArena.release();
}

int StructureStore::reset(ErrorStore* newErrors)
{
    ErrorStore* target = newErrors ? newErrors : errors;
    destroyComponents();
    tagsOnly = false;
    for (int i = 0; i < componentCount; ++i) {
        if (!componentAt(i)) {
            if (target) target->setError(9805304, "StructureStore::reset(): array[i] contains a NULL");
            return 0;
        }
    }

    typeCounters.reset(StructureTypeCount, 0);
    for (int type = 0; type < StructureTypeCount; ++type) {
        if (getTypeCounter(type) != 0) {
            if (target)
                target->setError(9805305, "StructureStore::reset(): getTypeCounter(i) does not equal zero");
            return 0;
        }
    }

    lastComponent = -1;
    errors = newErrors;
    styleObjects.clear(1, 0);
    styleValue = 0;
    return 1;
}

void StructureStore::releaseComponents() { destroyComponents(); }

int StructureStore::getTypeCounter(int type) const
{
    int ok = 0;
    int count = typeCounters.getValueEx(type, &ok);
    return ok ? count : -1;
}

int StructureStore::incrementTypeCounterSlow(int type)
{
    if (type < 0) return -1;
    if (type >= typeCounters.getCount() && !typeCounters.setValue(type, 0, 1, 0)) return -1;
    int count = typeCounters.getValue(type) + 1;
    typeCounters[type] = count;
    return count;
}

namespace {

// Room for `count` items of `itemSize` bytes, aligned to a cache line; null when memory ran
// out. The room is not touched here, so pages no component reaches are never faulted in.
char* allocateBlock(size_t count, size_t itemSize)
{
    const size_t bytes = count * itemSize;
    return static_cast<char*>(qor::memory::allocateAligned(64, (bytes + 63) & ~static_cast<size_t>(63)));
}

}  // namespace

StructureComponent* StructureStore::slotForNextSlow()
{
    if (componentCount >= MaxComponents) return nullptr;
    int offset = 0;
    const int k = blockOf(componentCount, &offset);
    if (!blocks[k]) {
        const size_t size = static_cast<size_t>(blockSize(k));
        blocks[k] = allocateBlock(size, sizeof(StructureComponent));
        if (!blocks[k]) return nullptr;
    }
    blockFirst = componentCount - offset;
    const long long limit = static_cast<long long>(blockFirst) + blockSize(k);
    blockLimit = limit < MaxComponents ? static_cast<int>(limit) : MaxComponents;
    blockItems = componentsOfBlock(k);
    return blockItems + offset;
}

StructureStore::SharedName* StructureStore::sharedNameFrom(unsigned slot, const char* chars, int length,
                                                           uint64_t hash)
{
    for (; sharedNames.at(slot).item; slot = sharedNames.next(slot)) {
        SharedName* name = sharedNames.at(slot).item;
        if (sharedNames.at(slot).hash == hash && name->text.length == length &&
            std::memcmp(name->chars(), chars, static_cast<size_t>(length)) == 0)
            return name;
    }
    return addSharedName(chars, length, hash);
}

StructureStore::SharedName* StructureStore::addSharedName(const char* chars, int length, uint64_t hash)
{
    // A new name: the table stays at most half full.
    if (!sharedNames.reserveOne()) return nullptr;
    // The characters take whole steps of eight bytes, which the outline copies.
    void* room =
        nameArena.take(sizeof(SharedName) + ((static_cast<size_t>(length) + 8) & ~static_cast<size_t>(7)),
                       alignof(SharedName));
    if (!room) return nullptr;
    SharedName* name = new (room) SharedName;
    name->range = nullptr;
    name->text.located = CompactText::Located | CompactText::Padded;
    name->text.length = static_cast<unsigned char>(length);
    bool terminator = false;
    bool lineEnd = false;
    char* kept = reinterpret_cast<char*>(&name->text) + sizeof(CompactText);
    bytescan::copyChecked(kept, chars, length, &terminator, &lineEnd);
    if (terminator) {
        nameArena.giveBack(room);  // such a name is copied whole
        return nullptr;
    }
    kept[length] = 0;
    if (lineEnd) name->text.located = CompactText::Located | CompactText::Padded | CompactText::LineEnd;
    sharedNames.insert(hash, name);
    return name;
}

[[gnu::always_inline]] inline CompactText* StructureStore::makeCompactText(const StrStoreEx& text,
                                                                           int skipLeading, bool anyPlace,
                                                                           bool shareName, unsigned* place,
                                                                           SharedName** shared,
                                                                           const char** kept)
{
    *shared = nullptr;
    *place = StructureComponent::NoPlace;
    // Cutting leading characters off a text touches its places: such texts are copied whole.
    const int length = text.getStringLength();
    if (skipLeading > 0 || length < 1 || length > MaxCompactLength) return nullptr;
    // Nearly every name the tokenizer gives, and every piece of text on one line, has one
    // plain record at its first character and at most a few small flags: that record is the
    // place kept, and the characters are checked for a terminator and a line end while they
    // are copied.
    StrStoreEx::SmallFlags flags;
    int line = 0;
    int column = -1;
    if (!text.plainSinglePlaceWithFlags(&line, &column, &flags)) {
        CompactText* slow = anyPlace ? makeCompactTextSlow(text, length, place) : nullptr;
        if (slow) *kept = slow->chars();
        return slow;
    }
    const bool flagged = flags.count != 0 || flags.room != 0;
    const char* source = text.getString();
    // A place the component cannot hold is kept by the text, which is then its own.
    const bool packed = StructureComponent::packPlace(line, column, place);
    if (shareName && !flagged && packed) {
        if (SharedName* name = sharedName(source, length)) {
            *shared = name;
            *kept = name->chars();
            return &name->text;
        }
    }
    // The flags of a piece of text, as the tokenizer gives them, go into the head's bits.
    unsigned char oneFlag = 0;
    const bool flagsAfter = flagged && !CompactText::oneFlagBits(flags, &oneFlag);
    void* room = textRoom(sizeof(CompactText) + (packed ? 0 : 2 * sizeof(int)) +
                              (flagsAfter ? sizeof flags : 0) + static_cast<size_t>(length) + 1,
                          alignof(CompactText));
    if (!room) return nullptr;
    CompactText* compact = new (room) CompactText;
    // Before chars(): the place when the component cannot hold it, the flags when there are
    // any that the bits cannot hold.
    compact->located =
        static_cast<unsigned char>(CompactText::Located | (packed ? 0 : CompactText::OwnPlace) |
                                   (flagsAfter ? CompactText::HasFlags : oneFlag));
    char* chars = static_cast<char*>(room) + sizeof(CompactText);
    if (!packed) {
        *place = StructureComponent::NoPlace;
        compact->setPlaceNumber(0, line);
        compact->setPlaceNumber(1, column);
        chars += 2 * sizeof(int);
    }
    if (flagsAfter) {
        compact->setFlags(flags);
        chars += sizeof flags;
    }
    bool terminator = false;
    bool lineEnd = false;
    // Only the names the outline writes are asked whether they hold a line end.
    bytescan::copyChecked(chars, source, length, &terminator, &lineEnd, shareName);
    if (terminator) {
        // Copied whole instead; the room taken last is given back.
        textArena.giveBack(room);
        return nullptr;
    }
    chars[length] = 0;
    compact->length = static_cast<unsigned char>(length);
    if (lineEnd) compact->located = static_cast<unsigned char>(compact->located | CompactText::LineEnd);
    *kept = chars;
    return compact;
}

CompactText* StructureStore::makeCompactTextSlow(const StrStoreEx& text, int length, unsigned* placeBits)
{
    if (text.getCursor() != 0 || text.getFlags().getCount() != 0) return nullptr;
    const char* source = text.getString();
    int lineEnd = 0;
    for (int i = 0; i < length; ++i) {
        if (source[i] == 0) return nullptr;  // a terminator inside: copied whole
        if (source[i] == '\n') lineEnd = CompactText::LineEnd;
    }
    const bool located = text.hasValidLocations() == 1;
    SpecificLocation place;
    int firstColumn = -1;
    int placeLength = -1;
    if (located) {
        // The compact form keeps one place, at the first character; every other character
        // (and the end) must be where that place puts it, or the text is copied whole. The
        // records alone tell, whatever the length of the text.
        place = text.getLocation(0, 0);
        if (place.getLine() < 1 || !text.placesFollowFirst()) return nullptr;
        firstColumn = place.getColumn();
        placeLength = place.getLength();
        // The place must come back as it is from the numbers kept, through the setters that
        // make it again: -1 or a value they keep.
        if (place.getSecondLine() < -1 || (firstColumn != -1 && firstColumn < 1) ||
            (placeLength != -1 && placeLength < 1))
            return nullptr;
    }
    const bool fullPlace = located && (placeLength != -1 || place.getSecondLine() != place.getLine() ||
                                       place.getExtraValue(1) != -1);
    const bool packed = !located || StructureComponent::packPlace(place.getLine(), firstColumn, placeBits);
    void* room = textRoom(sizeof(CompactText) + (packed ? 0 : 2 * sizeof(int)) +
                              (fullPlace ? 3 * sizeof(int) : 0) + static_cast<size_t>(length) + 1,
                          alignof(CompactText));
    if (!room) return nullptr;
    CompactText* compact = new (room) CompactText;
    compact->length = static_cast<unsigned char>(length);
    compact->located = static_cast<unsigned char>((located ? CompactText::Located : 0) | lineEnd |
                                                  (fullPlace ? CompactText::FullPlace : 0) |
                                                  (packed ? 0 : CompactText::OwnPlace));
    if (!packed) {
        *placeBits = StructureComponent::NoPlace;
        compact->setPlaceNumber(0, place.getLine());
        compact->setPlaceNumber(1, firstColumn);
    }
    if (fullPlace) {
        compact->setMorePlace(0, placeLength);
        compact->setMorePlace(1, place.getSecondLine());
        compact->setMorePlace(2, place.getExtraValue(1));
    }
    char* chars = compact->chars();
    for (int i = 0; i < length; ++i) chars[i] = source[i];
    chars[length] = 0;
    return compact;
}

StrStoreEx* StructureStore::copyIntoTextRoom(const StrStoreEx& text)
{
    void* room = textRoom(sizeof(StrStoreEx), alignof(StrStoreEx));
    if (!room) return nullptr;
    StrStoreEx* copy = new (room) StrStoreEx(text);
    if (copy->getStringLength() != text.getStringLength()) {
        copy->~StrStoreEx();
        return nullptr;
    }
    return copy;
}

[[gnu::always_inline]] inline int StructureStore::addComponentAt(StructureComponent* slot, int type,
                                                                 void* text, unsigned textState,
                                                                 const char* name, unsigned place,
                                                                 SharedName* shared, int b, int c, int d,
                                                                 int e)
{
    // The component is complete before it counts, so a failure leaves no half-made
    // component behind.
    const int index = componentCount;
    using Component = StructureComponent;
    // (Every text the store is given or makes has an address the component can hold.)
    if (!Component::fitsHead(text)) return Failed;
    Component* component = new (slot) Component(Component::InStore());
    component->setWord(nullptr, 0);
    component->place = Component::NoPlace;
    // The row is made in place: [type, 2], then the values. The run's types and values (of
    // a code) are written as bits at once; anything else takes the setters.
    unsigned bits = Component::HasRow | (static_cast<unsigned>(type + 1) << Component::TypeShift);
    bool direct = type >= 0 && type <= Component::MaxBitsType;
    if (b >= 0) {
        if (b < Component::InlineValues && static_cast<unsigned>(c) + 1u <= Component::MaxCodedValue + 1u)
            bits |= (static_cast<unsigned>(c) + 1u) << (Component::CodeShift + 3 * b);
        else
            direct = false;
    }
    if (d >= 0) {
        if (d < Component::InlineValues && static_cast<unsigned>(e) + 1u <= Component::MaxCodedValue + 1u) {
            const unsigned shift = Component::CodeShift + 3 * static_cast<unsigned>(d);
            bits = (bits & ~(7u << shift)) | ((static_cast<unsigned>(e) + 1u) << shift);
        } else {
            direct = false;
        }
    }
    if (direct) {
        component->bits = bits;
    } else {
        component->bits = Component::HasRow;
        if (!component->setFirstType(type) || (b >= 0 && component->setValueAt(b, c, 0, index) != 1) ||
            (d >= 0 && component->setValueAt(d, e, 0, index) != 1)) {
            component->~StructureComponent();  // the text is still the caller's
            return Failed;
        }
    }
    component->setFirstText(text);
    component->place = place;
    component->bits |= textState;
    componentCount = index + 1;
    // (Only the setters make a tail.)
    if ((!direct || textState != StructureComponent::TextCompact) && component->ownsMemory())
        noteOwner(index);

    lastComponent = index;
    if (incrementTypeCounter(type) < 0) return Failed;

    if (type == StructureStartTag) {
        // A row written as bits holds the end-tag rule the caller gave; only a row made by the
        // setters is asked.
        const int rule = !direct ? component->valueAt(StructureValueEndTagRule, 0, index)
                         : d == StructureValueEndTagRule ? e
                         : b == StructureValueEndTagRule ? c
                                                         : -1;
        const int noStack = rule == 2 ? 1 : 0;
        lastStartName = shared;
        // A shared name knows its range once it was pushed.
        StructureStoreTagRangeDataClass* entry = shared ? shared->range : nullptr;
        if (!entry) {
            entry = entryFor(name);
            if (!entry) return Failed;
            if (shared) shared->range = entry;
        }
        if (pushEntry(entry, index, noStack) < 0) return Failed;
    } else if (type == StructureClosingTag) {
        StructureStoreTagRangeDataClass* entry = shared ? shared->range : nullptr;
        if (!entry) {
            entry = findEntry(name);
            if (shared) shared->range = entry;
        }
        if (entry) popEntry(entry);
    }
    return index;
}

int StructureStore::closeStartTagSlow(int open, int closing)
{
    StructureComponent* component = componentAt(open);
    if (!component) return Failed;
    if (!component->setValueFast(StructureValueClosed, 1, 0, open) &&
        setComponentValueSlow(open, component, StructureValueClosed, 1, 0) < 0)
        return Failed;
    if (!component->setValueFast(StructureValueCloseB, closing, 0, open) &&
        setComponentValueSlow(open, component, StructureValueCloseB, closing, 0) < 0)
        return Failed;
    return component->valueAt(StructureValueEndTagRule, 0, open);
}

void StructureStore::noteOwner(int index) const
{
    if (handedOut) return;  // every component is visited anyway
    if (ownerCount == ownerCapacity) {
        const long long room = ownerCapacity < 16 ? 16 : 2 * static_cast<long long>(ownerCapacity);
        int* fresh =
            room > 0x7ffffff0
                ? nullptr
                : static_cast<int*>(qor::memory::reallocate(owners, static_cast<size_t>(room) * sizeof(int)));
        if (!fresh) {
            handedOut = true;  // without the list, every component is visited
            return;
        }
        owners = fresh;
        ownerCapacity = static_cast<int>(room);
    }
    owners[ownerCount++] = index;
}

int StructureStore::setComponentValueSlow(int index, StructureComponent* component, int valueIndex, int value,
                                          int row)
{
    const bool owned = component->ownsMemory();
    const int result = component->setValueSlow(valueIndex, value, row, index);
    if (!owned && component->ownsMemory()) noteOwner(index);  // its row moved into a tail
    return result;
}

int StructureStore::addComponent(int type, StrStoreEx* text, int b, int c, int d, int e)
{
    const bool pending = text && text == pendingText;
    if (!pending) dropPendingText();
    StructureComponent* slot = slotForNext();
    if (!slot) {
        if (pending)
            dropPendingText();
        else
            delete text;
        return Failed;
    }
    void* kept = text;
    unsigned textState = 0;
    const char* name = text ? text->getString() : "";
    unsigned place = StructureComponent::NoPlace;
    SharedName* shared = nullptr;
    if (pending) {
        // A text made by makeComponentText is kept in compact form when it can be, else
        // copied into the text room; its own object is given up either way.
        const bool named =
            type == StructureStartTag || type == StructureClosingTag || type == StructureEntity;
        const char* chars = nullptr;
        if (CompactText* compact = makeCompactText(*text, 0, true, named, &place, &shared, &chars)) {
            kept = compact;
            textState = StructureComponent::TextCompact;
            name = chars;
        } else {
            StrStoreEx* copy = copyIntoTextRoom(*text);
            if (!copy) {
                dropPendingText();
                return Failed;
            }
            kept = copy;
            textState = StructureComponent::TextInBlock;
            name = copy->getString();
            place = StructureComponent::NoPlace;
        }
        dropPendingText();
    }
    const int result = addComponentAt(slot, type, kept, textState, name, place, shared, b, c, d, e);
    if (result == Failed && componentAt(componentCount - 1) != slot) {
        // The component was not made: the text is still ours to give up.
        if (textState == StructureComponent::TextInBlock)
            static_cast<StrStoreEx*>(kept)->~StrStoreEx();
        else if (textState == 0)
            delete text;
    }
    return result;
}

StrStoreEx* StructureStore::makeComponentText()
{
    dropPendingText();
    pendingText = new (pendingRoom) StrStoreEx();
    return pendingText;
}

int StructureStore::addStartTagCopy(const StrStoreEx& text, int skipLeading, int rule, int quickClose)
{
    return addComponentCopyOf(StructureStartTag, text, skipLeading, StructureValueEndTagRule, rule,
                              StructureValueQuickClose, quickClose);
}

unsigned StructureStore::newNamesEpoch()
{
    // 0 is never given: a StartName not made yet holds it.
    static std::atomic<unsigned> last{0};
    unsigned epoch = last.fetch_add(1, std::memory_order_relaxed) + 1;
    if (epoch == 0) epoch = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return epoch;
}

int StructureStore::prepareStartName(const char* chars, int length, StartName* name)
{
    name->shared = nullptr;
    name->epoch = 0;
    if (!chars || length < 1 || length > MaxCompactLength) return 0;
    SharedName* shared = sharedName(chars, length);
    if (!shared) return 0;
    name->shared = shared;
    name->epoch = namesEpoch;
    return 1;
}

int StructureStore::addStartTagNamed(const StrStoreEx& text, StartName* name, int rule, int quickClose)
{
    // The usual start tag: its name held, a text of one plain place without flags at a place
    // the component holds, no text pending, a slot left in the current block, values of a
    // code, the range of its name known with room on its stack. It becomes what
    // addComponentAt makes of it in one straight run that calls nothing; anything else takes
    // the long way.
    using Component = StructureComponent;
    const SharedName* shared = static_cast<const SharedName*>(name->shared);
    StructureStoreTagRangeDataClass* entry = nullptr;
    int line = 0;
    int column = -1;
    unsigned place = 0;
    const bool noStack = rule == 2;
    // A counter that the addition cannot take below 0 (the long way tells that failure).
    if (!shared || name->epoch != namesEpoch || pendingText || componentCount >= blockLimit ||
        (entry = shared->range) == nullptr ||
        static_cast<unsigned>(rule) + 1u > Component::MaxCodedValue + 1u ||
        static_cast<unsigned>(quickClose) + 1u > Component::MaxCodedValue + 1u ||
        typeCounters.getCount() <= StructureStartTag ||
        static_cast<unsigned>(typeCounters.data()[StructureStartTag]) + 1u >= 0x80000000u ||
        text.getStringLength() != shared->text.length || !text.plainUnflaggedPlace(&line, &column) ||
        !Component::packPlace(line, column, &place) ||
        (!noStack && entry->getStack().getCount() >= entry->getStack().getCapacity()))
        return addStartTagNamedSlow(text, name, rule, quickClose);
    const int index = componentCount;
    // Pushed first, while the room found above is known to be there: the push calls nothing.
    pushEntryWithRoom(entry, index, noStack);
    Component* component = new (blockItems + (index - blockFirst)) Component(Component::InStore());
    component->setWord(&shared->text, 0);
    component->place = place;
    component->bits =
        Component::typeAndRow(StructureStartTag) | Component::TextCompact |
        (static_cast<unsigned>(rule) + 1u) << (Component::CodeShift + 3 * StructureValueEndTagRule) |
        (static_cast<unsigned>(quickClose) + 1u) << (Component::CodeShift + 3 * StructureValueQuickClose);
    componentCount = index + 1;
    lastComponent = index;
    ++typeCounters[StructureStartTag];
    lastStartName = const_cast<SharedName*>(shared);
    return index;
}

int StructureStore::addStartTagNamedSlow(const StrStoreEx& text, StartName* name, int rule, int quickClose)
{
    if (!holdsStartName(*name) &&
        (&text == pendingText || !prepareStartName(text.getString(), text.getStringLength(), name)))
        return addStartTagCopy(text, 0, rule, quickClose);
    // What makeCompactText asks before it shares a name: a text of one plain place without
    // flags, a place the component holds, and (known already) a name kept as a shared one.
    int line = 0;
    int column = -1;
    unsigned place = StructureComponent::NoPlace;
    SharedName* shared = static_cast<SharedName*>(name->shared);
    if (&text == pendingText || text.getStringLength() != shared->text.length ||
        !text.plainUnflaggedPlace(&line, &column) || !StructureComponent::packPlace(line, column, &place))
        return addStartTagCopy(text, 0, rule, quickClose);
    dropPendingText();
    StructureComponent* slot = slotForNext();
    if (!slot) return Failed;
    return addComponentAt(slot, StructureStartTag, &shared->text, StructureComponent::TextCompact,
                          shared->chars(), place, shared, StructureValueEndTagRule, rule,
                          StructureValueQuickClose, quickClose);
}

inline int StructureStore::addTextComponent(const void* word, unsigned extraBits, unsigned place,
                                            unsigned textBits)
{
    const int index = componentCount;
    StructureComponent* component =
        new (blockItems + (index - blockFirst)) StructureComponent(StructureComponent::InStore());
    component->setWord(word, extraBits);
    component->place = place;
    component->bits = StructureComponent::HasRow | textBits |
                      (static_cast<unsigned>(StructureText + 1) << StructureComponent::TypeShift);
    componentCount = index + 1;
    lastComponent = index;
    ++typeCounters[StructureText];
    return index;
}

int StructureStore::addTextCopy(const StrStoreEx& text)
{
    if (tagsOnly) return countOnly(StructureText);
    // The common text, as the tokenizer gives a piece of one line: one plain place that the
    // component holds, the one text flag (0 or 1) in a room of three, room left in the block
    // and in the text room. It becomes what makeCompactText and addComponentAt make of it, in
    // one straight run: the head, the characters (checked for a terminator as they are
    // copied), the component written as its bits. Anything else (a text without flags among
    // it) takes the general way. The flags are read from the text's own flag store, which
    // the tokenizer's token always has.
    const int length = text.getStringLength();
    int line = 0;
    int column = -1;
    unsigned place = StructureComponent::NoPlace;
    if (pendingText || componentCount >= blockLimit ||
        static_cast<unsigned>(length) - 1u >= MaxCompactLength || !text.plainPlaceOfInnerCut(&line, &column))
        return addTextCopySlow(text);
    const IntStore& flags = text.getFlags();
    if (flags.getCount() != 1 || flags.getCapacity() != 3 || flags.getErrorSlot() != 0 ||
        static_cast<unsigned>(flags.data()[0]) > 1u)
        return addTextCopySlow(text);
    const unsigned char oneFlag =
        static_cast<unsigned char>(CompactText::OneFlag | (flags.data()[0] ? CompactText::OneFlagSet : 0));
    if (!StructureComponent::packPlace(line, column, &place) ||
        textArena.freeBytes() < sizeof(CompactText) + static_cast<size_t>(length) + 1 ||
        typeCounters.getCount() <= StructureText)
        return addTextCopySlow(text);
    char* room = textArena.freeStart();
    char* chars = room + sizeof(CompactText);
    bool terminator = false;
    bool lineEnd = false;
    bytescan::copyChecked(chars, text.getString(), length, &terminator, &lineEnd, false);
    if (terminator) return addTextCopySlow(text);  // copied whole there
    chars[length] = 0;
    textArena.takeUpTo(chars + length + 1);
    CompactText* compact = new (room) CompactText;
    compact->located = static_cast<unsigned char>(CompactText::Located | oneFlag);
    compact->length = static_cast<unsigned char>(length);
    return addTextComponent(compact, 0, place, StructureComponent::TextCompact);
}

int StructureStore::addTextOfLine(const StrStoreEx& text, const char* lineText, int lineLength,
                                  int lineNumber)
{
    if (tagsOnly) return countOnly(StructureText);
    // What addTextCopy's straight run takes, at its own place in the line: the component
    // keeps what the compact copy's head would hold, and points to the line's characters.
    // Only a text as the tokenizer's token is looked at here (anything else is copied, which
    // answers the same); the run calls nothing, so that it saves no registers.
    const int length = text.getStringLength();
    int column = 0;
    int flag = 0;
    unsigned place = 0;
    if (lineText && !pendingText && componentCount < blockLimit &&
        static_cast<unsigned>(length) - 1u < MaxCompactLength &&
        StructureComponent::fitsHead(lineText + lineLength) && typeCounters.getCount() > StructureText &&
        text.plainPieceOnLine(lineNumber, &column, &flag) && column - 1 <= lineLength - length &&
        StructureComponent::packPlace(lineNumber, column, &place) &&
        bytescan::sameCharsWithoutTerminator(lineText + (column - 1), text.getString(), length)) {
        // The length and the text flag (0 or 1) in the extra bits (viewHead).
        return addTextComponent(lineText + (column - 1),
                                static_cast<unsigned>(flag) << 8 | static_cast<unsigned>(length), place,
                                StructureComponent::TextView);
    }
    return addTextCopy(text);
}

int StructureStore::addTextOfLine(const char* chars, int length, const SpecificLocation& lineLocation,
                                  int column, int flag)
{
    if (tagsOnly) return countOnly(StructureText);
    // The text that would be made holds one record, at its first character: the line's
    // place moved to the column. It is plain (as plainPieceOnLine asks) when the line's place
    // is: no length (moving the column keeps none), no extra value, one line from 1.
    const int line = lineLocation.getLine();
    const unsigned mismatch =
        ~static_cast<unsigned>(lineLocation.getLength()) |
        ~static_cast<unsigned>(lineLocation.getExtraValue(1)) |
        (static_cast<unsigned>(lineLocation.getSecondLine()) ^ static_cast<unsigned>(line));
    unsigned place = 0;
    if (mismatch != 0 || static_cast<unsigned>(line) - 1u > 0x7FFFFFFEu || column < 1 ||
        static_cast<unsigned>(flag) > 1u || pendingText || componentCount >= blockLimit ||
        static_cast<unsigned>(length) - 1u >= MaxCompactLength ||
        !StructureComponent::fitsHead(chars + length) || typeCounters.getCount() <= StructureText ||
        !StructureComponent::packPlace(line, column, &place))
        return NeedsText;
    // The length and the text flag in the extra bits (viewHead), as the other form keeps them.
    return addTextComponent(chars, static_cast<unsigned>(flag) << 8 | static_cast<unsigned>(length), place,
                            StructureComponent::TextView);
}

int StructureStore::countOnly(int type)
{
    dropPendingText();
    return incrementTypeCounter(type) < 0 ? Failed : componentCount;
}

int StructureStore::dropClosedContents(int open, const Arena::Mark* textAfterOpen)
{
    using Component = StructureComponent;
    if (handedOut || open < 0 || open >= componentCount - 1) return Failed;
    Component* start = componentAt(open);
    // Only the element closed last: anything after its closing tag is not its contents.
    if (start->getType() != StructureStartTag || !start->isClosedAt(open) ||
        start->valueAt(StructureValueCloseB, 0, open) != componentCount - 1)
        return Failed;
    dropPendingText();
    // Without an owner listed, no component holds memory of its own. The owners listed last
    // are among those given up or moved (a moved one is listed again at its new place).
    const bool owned = ownerCount > 0;
    while (ownerCount > 0 && owners[ownerCount - 1] > open) --ownerCount;
    constexpr unsigned StartTag = Component::typeAndRow(StructureStartTag);
    constexpr unsigned NoContentCode = 3;  // the code of end-tag rule 2
    int kept = open;
    for (int i = open + 1; i < componentCount;) {
        int offset = 0;
        const int k = blockOf(i, &offset);
        Component* items = componentsOfBlock(k);
        const int end = componentCount - (i - offset) < blockSize(k) ? componentCount - (i - offset) : blockSize(k);
        for (int o = offset; o < end; ++o, ++i) {
            Component* component = items + o;
            const unsigned bits = component->bits;
            // (A start tag's type is always in the bits; its rule mostly in its code.)
            const unsigned ruleCode = component->codeOf(StructureValueEndTagRule);
            const bool leftOpen =
                (bits & Component::TypeAndRowMask) == StartTag &&
                ((bits & Component::HasTail) || ruleCode == NoContentCode || ruleCode == Component::WideCode) &&
                component->valueAt(StructureValueEndTagRule, 0, i) == 2 &&
                component->valueAt(StructureValueQuickClose, 0, i) != 1 &&
                component->valueAt(StructureValueNotChecked, 0, i) != 1;
            if (!leftOpen) {
                if (owned && component->ownsMemory()) {
                    component->~StructureComponent();
                    component->bits = 0;
                    component->setHead(nullptr);
                }
                continue;
            }
            if (++kept == i) continue;
            // A value kept as its distance from the component's index is read at the old
            // place and written at the new one.
            int wideIndex = -1;
            int wideValue = 0;
            for (int v = 0; !(bits & Component::HasTail) && v < Component::InlineValues; ++v) {
                if (component->codeOf(v) == Component::WideCode) {
                    wideIndex = v;
                    wideValue = component->valueAt(v, 0, i);
                }
            }
            Component* target = componentAt(kept);
            target->word = component->word;
            target->place = component->place;
            target->bits = bits;
            if (wideIndex >= 0) target->setExtra(wideValue - kept);
            if (target->ownsMemory()) noteOwner(kept);
        }
    }
    componentCount = kept + 1;
    lastComponent = kept;
    // The texts of the components given up were taken after the mark; nothing kept was.
    if (kept == open && textAfterOpen) textArena.rewind(*textAfterOpen);
    // The next component goes where the last one kept ends.
    int offset = 0;
    const int k = blockOf(componentCount, &offset);
    if (k < MaxBlocks && blocks[k]) {
        blockFirst = componentCount - offset;
        const long long limit = static_cast<long long>(blockFirst) + blockSize(k);
        blockLimit = limit < MaxComponents ? static_cast<int>(limit) : MaxComponents;
        blockItems = componentsOfBlock(k);
    } else {
        blockFirst = 0;
        blockLimit = 0;  // the next component makes its block
        blockItems = nullptr;
    }
    forgetStartTagsAfter(open);
    if (setComponentValue(open, StructureValueCloseB, kept == open ? -1 : kept, 0, 0) < 0) return Failed;
    return kept;
}

int StructureStore::addTextCopySlow(const StrStoreEx& text)
{
    return addComponentCopyOf(StructureText, text, 0, -1, 0, -1, 0);
}

int StructureStore::addAnyComponentCopy(int type, const StrStoreEx& text, int skipLeading, int b, int c,
                                        int d, int e)
{
    if (tagsOnly && type != StructureStartTag && type != StructureClosingTag) return countOnly(type);
    // A token's text without values (declarations, tags in ignored sections).
    if (b < 0 && d < 0) return addComponentCopyOf(type, text, skipLeading, -1, 0, -1, 0);
    return addComponentCopyOf(type, text, skipLeading, b, c, d, e);
}

inline int StructureStore::addSharedEntity(const SharedName* name, unsigned place, int value0)
{
    using Component = StructureComponent;
    const int index = componentCount;
    Component* component = new (blockItems + (index - blockFirst)) Component(Component::InStore());
    component->setWord(&name->text, 0);
    component->place = place;
    component->bits = Component::typeAndRow(StructureEntity) | Component::TextCompact |
                      (static_cast<unsigned>(value0) + 1u) << Component::CodeShift;
    componentCount = index + 1;
    lastComponent = index;
    if (++typeCounters[StructureEntity] < 0) return Failed;
    return index;
}

int StructureStore::addEntityCopy(const StrStoreEx& text, int value0)
{
    if (tagsOnly) return countOnly(StructureEntity);
    // The usual entity: a name of one plain place without flags at a place the component
    // holds, shared, with a value of a code, no text pending and a slot left in the current
    // block. What makeCompactText and addComponentAt make of it, in one straight run.
    using Component = StructureComponent;
    const int length = text.getStringLength();
    int line = 0;
    int column = -1;
    unsigned place = 0;
    if (!pendingText && componentCount < blockLimit &&
        static_cast<unsigned>(length) - 1u < MaxCompactLength &&
        static_cast<unsigned>(value0) + 1u <= Component::MaxCodedValue + 1u &&
        typeCounters.getCount() > StructureEntity && text.plainUnflaggedPlace(&line, &column) &&
        Component::packPlace(line, column, &place)) {
        if (const SharedName* name = sharedName(text.getString(), length))
            return addSharedEntity(name, place, value0);
    }
    return addComponentCopyOf(StructureEntity, text, 0, 0, value0, -1, 0);
}

namespace {

// Any entity addEntityNamed's straight run does not take (a terminator among its characters,
// a place kept in the text): the long way, with the text made. Kept out of line, so that the
// straight run keeps a small frame.
[[gnu::noinline]] int addEntityNamedSlow(StructureStore& store, const char* chars, int length,
                                         const SpecificLocation& place, int value0)
{
    StrStoreEx text;
    if (!text.appendWithLoc(chars, length, place)) return StructureStore::Failed;
    return store.addComponentCopy(StructureEntity, text, 0, 0, value0, -1, 0);
}

}  // namespace

int StructureStore::addEntityNamed(const char* chars, int length, const SpecificLocation& place, int value0)
{
    if (tagsOnly) return countOnly(StructureEntity);
    // addEntityCopy's straight run, with what it asks of the text read from the place that
    // would be its one record, at index 0 (as LocationRecordList::plainFirstRecord reads
    // it): length and extra value -1, the second line the line, a line from 1, a column of
    // -1 or from 1. A text made with appendWithLoc has a valid record, cursor 0 and no flags.
    using Component = StructureComponent;
    const int line = place.getLine();
    const int column = place.getColumn();
    const unsigned mismatch = ~static_cast<unsigned>(place.getLength()) |
                              ~static_cast<unsigned>(place.getExtraValue(1)) |
                              (static_cast<unsigned>(place.getSecondLine()) ^ static_cast<unsigned>(line));
    unsigned packed = 0;
    if (mismatch == 0 && static_cast<unsigned>(line) - 1u <= 0x7FFFFFFEu && (column == -1 || column >= 1) &&
        !pendingText && componentCount < blockLimit &&
        static_cast<unsigned>(length) - 1u < MaxCompactLength &&
        static_cast<unsigned>(value0) + 1u <= Component::MaxCodedValue + 1u &&
        typeCounters.getCount() > StructureEntity && Component::packPlace(line, column, &packed)) {
        // A short name met before is found in the table here, as sharedName finds it, without a
        // call; any other goes to sharedName out of line.
        const SharedName* name = nullptr;
        if (length <= 8 && sharedNames.capacity() > 0) {
            const uint64_t hash = charsHash(chars, length);
            unsigned slot = sharedNames.slotOf(hash);
            while ((name = sharedNames.at(slot).item) != nullptr &&
                   (sharedNames.at(slot).hash != hash || name->text.length != length))
                slot = sharedNames.next(slot);
        }
        if (!name) name = [this](const char* c, int n) __attribute__((noinline))
            {
                return sharedName(c, n);
            }
        (chars, length);
        if (name) return addSharedEntity(name, packed, value0);
    }
    return addEntityNamedSlow(*this, chars, length, place, value0);
}

[[gnu::always_inline]] inline int StructureStore::addComponentCopyOf(int type, const StrStoreEx& text,
                                                                     int skipLeading, int b, int c, int d,
                                                                     int e)
{
    if (&text == pendingText) {
        // The text made for this component: it is taken as it stands.
        if (skipLeading > 0) pendingText->removeLeading(skipLeading);  // a text without places stays as it is
        return addComponent(type, pendingText, b, c, d, e);
    }
    dropPendingText();
    StructureComponent* slot = slotForNext();
    if (!slot) return Failed;
    // The names of the tags and entities, the texts the outline reads, are kept compact
    // whenever one place describes them (and shared by the components that write them the
    // same way); any other text only when it is as the tokenizer gives a piece of one line,
    // which costs nothing more to tell.
    const bool named = type == StructureStartTag || type == StructureClosingTag || type == StructureEntity;
    unsigned place = StructureComponent::NoPlace;
    SharedName* shared = nullptr;
    const char* chars = nullptr;
    if (CompactText* compact = makeCompactText(text, skipLeading, named, named, &place, &shared, &chars))
        return addComponentAt(slot, type, compact, StructureComponent::TextCompact, chars, place, shared, b,
                              c, d, e);
    StrStoreEx* copy = copyIntoTextRoom(text);
    if (!copy) return Failed;
    if (skipLeading > 0) copy->removeLeading(skipLeading);  // a text without places stays as it is
    const int result = addComponentAt(slot, type, copy, StructureComponent::TextInBlock, copy->getString(),
                                      StructureComponent::NoPlace, nullptr, b, c, d, e);
    if (result == Failed && componentAt(componentCount - 1) != slot) copy->~StrStoreEx();
    return result;
}

int StructureStore::addComponentCut(int type, const StrStoreEx& source, int first, int b, int c, int d, int e)
{
    // A closing tag without values (every closing tag of a run) has its constants folded in.
    if (type == StructureClosingTag && b < 0 && d < 0)
        return addComponentCutOf(StructureClosingTag, source, first, -1, 0, -1, 0);
    return addComponentCutOf(type, source, first, b, c, d, e);
}

[[gnu::always_inline]] inline int StructureStore::addComponentCutOf(int type, const StrStoreEx& source,
                                                                    int first, int b, int c, int d, int e)
{
    const int sourceLength = source.getStringLength();
    const int length = sourceLength - first;
    const char* text = source.getString();
    if (first < 1 || length < 1) return Failed;
    // The cut of a text of one plain record at its first character is that record moved on
    // to the first character cut, without the source's flags and cursor: a compact text of
    // its own or a shared name, as addComponent would make of the cut.
    int line = 0;
    int column = -1;
    if (length <= MaxCompactLength && source.plainPlaceOfInnerCut(&line, &column)) {
        dropPendingText();
        StructureComponent* slot = slotForNext();
        if (!slot) return Failed;
        if (column != -1) column += first;
        const char* chars = text + first;
        unsigned place = StructureComponent::NoPlace;
        const bool packed = StructureComponent::packPlace(line, column, &place);
        const bool named =
            type == StructureStartTag || type == StructureClosingTag || type == StructureEntity;
        if (named && packed) {
            if (SharedName* name = sharedName(chars, length))
                return addComponentAt(slot, type, &name->text, StructureComponent::TextCompact, name->chars(),
                                      place, name, b, c, d, e);
        }
        void* room =
            textRoom(sizeof(CompactText) + (packed ? 0 : 2 * sizeof(int)) + static_cast<size_t>(length) + 1,
                     alignof(CompactText));
        if (!room) return Failed;
        CompactText* compact = new (room) CompactText;
        compact->located =
            static_cast<unsigned char>(CompactText::Located | (packed ? 0 : CompactText::OwnPlace));
        char* kept = static_cast<char*>(room) + sizeof(CompactText);
        if (!packed) {
            place = StructureComponent::NoPlace;
            compact->setPlaceNumber(0, line);
            compact->setPlaceNumber(1, column);
            kept += 2 * sizeof(int);
        }
        bool terminator = false;
        bool lineEnd = false;
        bytescan::copyChecked(kept, chars, length, &terminator, &lineEnd);
        if (!terminator) {
            kept[length] = 0;
            compact->length = static_cast<unsigned char>(length);
            if (lineEnd)
                compact->located = static_cast<unsigned char>(compact->located | CompactText::LineEnd);
            return addComponentAt(slot, type, compact, StructureComponent::TextCompact, kept, place, nullptr,
                                  b, c, d, e);
        }
        // A terminator among the characters: the cut takes the long way.
        textArena.giveBack(room);
    }
    StrStoreEx* cut = makeComponentText();
    if (!cut) return Failed;
    if (!cut->assignRangeWithLoc(source, text + first, text + sourceLength - 1)) {
        dropPendingText();
        return Failed;
    }
    return addComponent(type, cut, b, c, d, e);
}

int StructureStore::addClosingTagSlow(const StrStoreEx& token, int first, const ClosingName& closing)
{
    if (!closing.shared) return addComponentCut(StructureClosingTag, token, first, -1, 0, -1, 0);
    return addClosingTagShared(closing);
}

int StructureStore::addClosingTagShared(const ClosingName& closing)
{
    SharedName* name = static_cast<SharedName*>(closing.shared);
    // The cut as addComponentCut makes it of a name it shares.
    dropPendingText();
    StructureComponent* slot = slotForNext();
    if (!slot) return Failed;
    return addComponentAt(slot, StructureClosingTag, &name->text, StructureComponent::TextCompact,
                          name->chars(), closing.place, name, -1, 0, -1, 0);
}

int StructureStore::getComponentCount(int list) const { return list == 0 ? componentCount : Failed; }

StructureComponent* StructureStore::getComponent(int index, int list) const
{
    StructureComponent* component = list == 0 ? componentAt(index) : nullptr;
    if (!component) return nullptr;
    handedOut = true;  // whatever the caller does with it
    // A component handed out answers its own index by itself, from its tail.
    if (!component->moveToTail(index)) return nullptr;
    StructureComponent::Tail* tail = component->tailPart();
    if (!tail->indexKnown) {
        tail->ownIndex = index;
        tail->indexKnown = true;
    }
    return component;
}

int StructureStore::ownIndexOf(const StructureComponent& component, int index)
{
    if (component.bits & StructureComponent::HasTail) {
        const StructureComponent::Tail* tail = component.tailPart();
        if (tail->indexKnown) return tail->ownIndex;
    }
    return index;
}

StrStoreEx* StructureStore::getComponentText(int index, int list, int which) const
{
    StructureComponent* component = list == 0 ? componentAt(index) : nullptr;
    if (!component) return nullptr;
    const bool owned = component->ownsMemory();
    StrStoreEx* text = component->getText(which, 0);
    if (!owned && component->ownsMemory()) noteOwner(index);  // a compact text was made into a text object
    return text;
}

int StructureStore::getComponentLine(int index, int list) const
{
    return getComponentLocation(index, 0, list, 0, 0, 0).getSecondLine();
}

SpecificLocation StructureStore::getComponentLocation(int index, int position, int list, int row, int which,
                                                      int mode) const
{
    StructureComponent* component = list == 0 ? componentAt(index) : nullptr;
    if (!component) return SpecificLocation();
    const bool owned = component->ownsMemory();
    const SpecificLocation place = component->getLocation(position, row, which, mode);
    if (!owned && component->ownsMemory()) noteOwner(index);
    return place;
}

int StructureStore::getComponentIndexAt(int position) const
{
    StructureComponent* component = componentAt(position);
    return component ? ownIndexOf(*component, position) : NotFound;
}

int StructureStore::compareComponentTexts(int indexA, int indexB, int exact, int which) const
{
    StructureComponent* a = componentAt(indexA);
    StructureComponent* b = componentAt(indexB);
    if (!a || !b) return Failed;
    // (A view is made into a text object of its own, which the component then holds.)
    const char* textA = textStringOf(indexA, a, which);
    const char* textB = textStringOf(indexB, b, which);
    if (!textA || !textB) return Failed;
    return exact ? compareExact(textA, textB) : compareNoCase(textA, textB);
}

const char* StructureStore::getComponentName(int index, int list) const
{
    StructureComponent* component = list == 0 ? componentAt(index) : nullptr;
    return component ? textStringOf(index, component, 0) : nullptr;
}

const char* StructureStore::textStringOf(int index, StructureComponent* component, int which) const
{
    const bool owned = component->ownsMemory();
    const char* text = component->getTextString(which);
    if (!owned && component->ownsMemory()) noteOwner(index);
    return text;
}

int StructureStore::findEnclosingOpenTag(int index, int flag) const
{
    if (!componentAt(index)) return Failed;
    for (int i = componentCount - 1; i > index; --i) {
        if (getComponentType(i) != StructureStartTag) continue;
        StructureComponent* component = componentAt(i);
        if (component->valueAt(StructureValueEndTagRule, 0, i) != 0 ||
            component->valueAt(StructureValueClosed, 0, i) == 1)
            continue;
        if (flag && component->valueAt(StructureValueNestingReported, 0, i) == 1) return NotFound;
        return ownIndexOf(*component, i);
    }
    return NotFound;
}

int StructureStore::findUnclosedStartTag(int from) const
{
    if (from < 0) from = 0;
    using Component = StructureComponent;
    // (A start tag's type is always in the bits.) One in its compact form is closed when its
    // value StructureValueClosed has the code of 1.
    constexpr unsigned StartTag = Component::typeAndRow(StructureStartTag);
    constexpr unsigned closedShift = Component::CodeShift + 3 * StructureValueClosed;
    constexpr unsigned ClosedMask = Component::HasTail | (7u << closedShift);
    constexpr unsigned ClosedCompact = 2u << closedShift;
    while (from < componentCount) {
        int offset = 0;
        const int k = blockOf(from, &offset);
        const int base = from - offset;
        const int end = componentCount - base < blockSize(k) ? componentCount - base : blockSize(k);
        const Component* components = componentsOfBlock(k);
        // Whether the component is a start tag that may be open (and so worth a closer look).
        auto mayBeOpen = [](unsigned bits) -> unsigned {
            return static_cast<unsigned>((bits & Component::TypeAndRowMask) == StartTag) &
                   static_cast<unsigned>((bits & ClosedMask) != ClosedCompact);
        };
        int o = offset;
        // Four at a time: most components are no start tag or a closed one.
        for (; o + 4 <= end; o += 4) {
            const Component* four = components + o;
            if (mayBeOpen(four[0].bits) | mayBeOpen(four[1].bits) | mayBeOpen(four[2].bits) |
                mayBeOpen(four[3].bits)) {
                for (int i = 0; i < 4; ++i) {
                    if (mayBeOpen(four[i].bits) && !four[i].isClosedAt(base + o + i)) return base + o + i;
                }
            }
        }
        for (; o < end; ++o) {
            if (mayBeOpen(components[o].bits) && !components[o].isClosedAt(base + o)) return base + o;
        }
        from = base + end;
    }
    return NotFound;
}
