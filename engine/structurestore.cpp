// The document structure of one validation run: the store's life, its blocks of components,
// the names it shares, component values and the questions the checks ask of it. Adding
// components is in structure_add.cpp, a component's own texts and values in
// structure_component.cpp.
#include "engine/structurestore.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/bytescan.h"

namespace {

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
    // No component reads a base line any more.
    std::free(lineBases);
    lineBases = nullptr;
    lineBaseCount = 0;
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
    const bool packed = !located || packPlaceAt(place.getLine(), firstColumn, componentCount, placeBits);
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

StructureComponent* StructureStore::getComponent(int index, int list) const
{
    StructureComponent* component = list == 0 ? componentAt(index) : nullptr;
    if (!component) return nullptr;
    handedOut = true;  // whatever the caller does with it
    settlePlace(index, component);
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
    if (which == 0) settlePlace(index, component);
    StrStoreEx* text = component->getText(which, 0);
    if (!owned && component->ownsMemory()) noteOwner(index);  // a compact text was made into a text object
    return text;
}

const StrStoreEx* StructureStore::peekComponentText(int index, StrStoreEx* scratch) const
{
    const StructureComponent* component = componentAt(index);
    return component ? component->peekFirstText(scratch, lineBaseOf(index)) : nullptr;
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
    if (row == 0 && which == 0) settlePlace(index, component);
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
    // (A compact text gives its characters as they are; a view is made into a text object.)
    if (which == 0 && (component->bits & StructureComponent::TextView)) settlePlace(index, component);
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
