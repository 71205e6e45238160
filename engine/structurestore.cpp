#include "engine/structurestore.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/filestore.h"

namespace {

constexpr int Failed = StructureStore::Failed;
constexpr int NotFound = StructureStore::NotFound;

// Tag names are compared without regard to case, C locale.
int lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

int compareNoCase(const char *a, const char *b)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a ? a : "");
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b ? b : "");
    for (;; ++p, ++q) {
        int x = lowerAscii(*p);
        int y = lowerAscii(*q);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

int compareExact(const char *a, const char *b)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a ? a : "");
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b ? b : "");
    for (;; ++p, ++q) {
        if (*p != *q)
            return *p < *q ? -1 : 1;
        if (*p == 0)
            return 0;
    }
}

// Key: a tag name; item: a tag range entry.
int compareNameWithRange(const void *key, const void *item)
{
    const auto *entry = static_cast<const StructureStoreTagRangeDataClass *>(item);
    return compareNoCase(static_cast<const char *>(key), entry->getName().getString());
}

int deleteTagRange(void *item)
{
    delete static_cast<StructureStoreTagRangeDataClass *>(item);
    return 1;
}

int deleteStyleObject(void *item)
{
    delete static_cast<StyleObject *>(item);
    return 1;
}

int deleteStyleSelectorGroup(void *item)
{
    delete static_cast<StyleSelectorGroup *>(item);
    return 1;
}

// The position of the first character of a text; a text without positions counts as line 1
// without a column.
SpecificLocation firstCharacterLocation(const StrStoreEx *text)
{
    SpecificLocation location;
    if (text && text->hasValidLocations())
        return text->getLocation(0, 0);
    location.resetToFirstLine();
    return location;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// StructureComponent

StructureComponent::StructureComponent(int ownIndex)
    : ownIndex(ownIndex), rowCount(0), first(), more(nullptr), moreCapacity(0)
{
}

void StructureComponent::clearRow(Row &row)
{
    delete row.texts[0];
    delete row.texts[1];
    delete row.spilled;
}

StructureComponent::~StructureComponent()
{
    if (rowCount > 0)
        clearRow(first);
    for (int i = 0; i + 1 < rowCount; ++i)
        clearRow(more[i]);
    std::free(more);
}

int deleteStructureComponent(void *item)
{
    delete static_cast<StructureComponent *>(item);
    return 1;
}

StructureComponent::Row *StructureComponent::rowAt(int row) const
{
    if (row < 0 || row >= rowCount)
        return nullptr;
    return row == 0 ? const_cast<Row *>(&first) : &more[row - 1];
}

namespace {

// Value list 1 of a row, as an integer list that grows on demand and fills with -1.
template <typename Row>
int rowValue(const Row &row, int index)
{
    if (row.spilled)
        return row.spilled->getValue(index);
    return index < 0 || index >= row.valueCount ? -1 : row.values[index];
}

template <typename Row>
bool setRowValue(Row &row, int index, int value, int inlineValues)
{
    if (index < 0)
        return false;
    if (row.spilled)
        return row.spilled->setValue(index, value, 1, -1) == 1;
    if (index < inlineValues) {
        for (int i = row.valueCount; i < index; ++i)
            row.values[i] = -1;
        if (index >= row.valueCount)
            row.valueCount = index + 1;
        row.values[index] = value;
        return true;
    }
    // An index beyond the inline values: the row's values move to a list of their own.
    IntStore *list = new (std::nothrow) IntStore();
    if (!list)
        return false;
    if (row.valueCount > 0 && !list->setSize(row.valueCount, -1)) {
        delete list;
        return false;
    }
    for (int i = 0; i < row.valueCount; ++i)
        (*list)[i] = row.values[i];
    if (list->setValue(index, value, 1, -1) != 1) {
        delete list;
        return false;
    }
    row.spilled = list;
    return true;
}

} // namespace

int StructureComponent::addRow()
{
    int row = rowCount;
    if (row == 0x7fffffff)
        return Failed;
    if (row >= 1 && row - 1 >= moreCapacity) {
        long long room = moreCapacity < 2 ? 2 : static_cast<long long>(moreCapacity) * 2;
        if (room > 0x7ffffff0)
            return Failed;
        Row *fresh = static_cast<Row *>(std::malloc(static_cast<size_t>(room) * sizeof(Row)));
        if (!fresh)
            return Failed;
        if (row > 1)
            std::memcpy(fresh, more, static_cast<size_t>(row - 1) * sizeof(Row));
        std::free(more);
        more = fresh;
        moreCapacity = static_cast<int>(room);
    }
    Row &added = row == 0 ? first : more[row - 1];
    added.texts[0] = nullptr;
    added.texts[1] = nullptr;
    added.type = -1;
    added.constant = -1;
    added.valueCount = 0;
    added.spilled = nullptr;
    ++rowCount;
    return row;
}

int StructureComponent::setRow(int type, int constant, StrStoreEx *text0, StrStoreEx *text1, int b,
                               int c, int d, int e)
{
    int row = addRow();
    if (row < 0)
        return Failed;
    Row *added = rowAt(row);
    added->type = type;
    added->constant = constant;
    bool ok = true;
    if (b >= 0)
        ok = setRowValue(*added, b, c, InlineValues);
    if (ok && d >= 0)
        ok = setRowValue(*added, d, e, InlineValues);
    if (!ok)
        return Failed;  // the row stays, without texts
    added->texts[0] = text0;
    added->texts[1] = text1;
    return row;
}

int StructureComponent::getType() const
{
    return rowCount > 0 ? first.type : -1;
}

int StructureComponent::getValue(int index, int row) const
{
    const Row *at = rowAt(row);
    if (!at)
        return Failed;
    return rowValue(*at, index);
}

int StructureComponent::setValue(int index, int value, int row)
{
    Row *at = rowAt(row);
    if (!at || !setRowValue(*at, index, value, InlineValues))
        return Failed;
    return 1;
}

StrStoreEx *StructureComponent::getText(int which, int row) const
{
    if (which != 0 && which != 1)
        return nullptr;
    const Row *at = rowAt(row);
    return at ? at->texts[which] : nullptr;
}

SpecificLocation StructureComponent::getLocation(int position, int row, int which, int mode) const
{
    StrStoreEx *text = getText(which, row);
    // A text that never had positions has none to give; asking it would only report an error.
    if (!text || !text->hasValidLocations())
        return SpecificLocation();
    return text->getLocation(position, mode);
}

// ---------------------------------------------------------------------------------------------
// Tag ranges

StructureStoreTagRangeDataClass::StructureStoreTagRangeDataClass(const char *name)
    : name(name), opened(0), closed(0), occurrences(0)
{
}

StructureStoreTagRangeClass::StructureStoreTagRangeClass()
    : ranges(deleteTagRange), lastStartTag(-2), index(nullptr), indexCapacity(0), indexBroken(false)
{
}

StructureStoreTagRangeClass::~StructureStoreTagRangeClass()
{
    delete[] index;
}

namespace {

// Letter case folded as compareNoCase folds it (C locale), as a table.
struct FoldTable {
    unsigned char folded[256];
    FoldTable()
    {
        for (int c = 0; c < 256; ++c)
            folded[c] = static_cast<unsigned char>(lowerAscii(static_cast<unsigned char>(c)));
    }
};
const FoldTable foldTable;

// The hash of a name with its letter case folded.
unsigned nameHash(const char *name)
{
    unsigned h = 2166136261u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
        h = (h ^ foldTable.folded[*p]) * 16777619u;
    // The low bits pick the slot: mix the high ones in.
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

// compareNoCase(a, b) == 0.
bool equalNoCase(const char *a, const char *b)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
    for (;; ++p, ++q) {
        if (foldTable.folded[*p] != foldTable.folded[*q])
            return false;
        if (*p == 0)
            return true;
    }
}

} // namespace

bool StructureStoreTagRangeClass::indexEntry(StructureStoreTagRangeDataClass *entry)
{
    if (indexBroken)
        return false;
    const int entries = ranges.getCount();  // the new entry included
    // At most a quarter full: most look-ups are for names without an entry, and they end
    // at the first free slot.
    if (entries * 4 > indexCapacity) {
        int capacity = indexCapacity < 128 ? 128 : indexCapacity;
        while (entries * 4 > capacity && capacity < (1 << 28))
            capacity *= 2;
        IndexSlot *fresh = new (std::nothrow) IndexSlot[static_cast<size_t>(capacity)];
        if (!fresh || entries * 4 > capacity) {
            delete[] fresh;
            delete[] index;
            index = nullptr;
            indexCapacity = 0;
            indexBroken = true;
            return false;
        }
        for (int i = 0; i < capacity; ++i)
            fresh[i] = IndexSlot{0, nullptr};
        const unsigned mask = static_cast<unsigned>(capacity - 1);
        for (int i = 0; i < indexCapacity; ++i) {
            if (!index[i].entry)
                continue;
            unsigned slot = index[i].hash & mask;
            while (fresh[slot].entry)
                slot = (slot + 1) & mask;
            fresh[slot] = index[i];
        }
        delete[] index;
        index = fresh;
        indexCapacity = capacity;
    }
    const unsigned hash = nameHash(entry->getName().getString());
    const unsigned mask = static_cast<unsigned>(indexCapacity - 1);
    unsigned slot = hash & mask;
    while (index[slot].entry)
        slot = (slot + 1) & mask;
    index[slot] = IndexSlot{hash, entry};
    return true;
}

StructureStoreTagRangeDataClass *StructureStoreTagRangeClass::findEntry(const char *name) const
{
    const char *key = name ? name : "";
    if (!indexBroken) {
        if (indexCapacity == 0)
            return nullptr;  // no entry yet
        const unsigned hash = nameHash(key);
        const unsigned mask = static_cast<unsigned>(indexCapacity - 1);
        for (unsigned slot = hash & mask; index[slot].entry; slot = (slot + 1) & mask) {
            if (index[slot].hash == hash && equalNoCase(key, index[slot].entry->getName().getString()))
                return index[slot].entry;
        }
        return nullptr;
    }
    int pos = ranges.findPointer(key, compareNameWithRange);
    if (pos < 0)
        return nullptr;
    return static_cast<StructureStoreTagRangeDataClass *>(ranges.getPointer(pos));
}

const StructureStoreTagRangeDataClass *StructureStoreTagRangeClass::findTagRange(const char *name) const
{
    return findEntry(name);
}

const StructureStoreTagRangeDataClass *StructureStoreTagRangeClass::getTagRange(int index) const
{
    return static_cast<const StructureStoreTagRangeDataClass *>(ranges.getPointer(index));
}

int StructureStoreTagRangeClass::pushTagRange(const char *name, int componentIndex, int noStack)
{
    const char *key = name ? name : "";
    StructureStoreTagRangeDataClass *entry = findEntry(key);
    if (!entry) {
        entry = new (std::nothrow) StructureStoreTagRangeDataClass(key);
        if (!entry)
            return Failed;
        if (entry->name.getStringLength() != static_cast<int>(std::strlen(key))) {
            delete entry;  // the name could not be copied
            return Failed;
        }
        int pos = ranges.findSortedPosition(key, compareNameWithRange);
        if (pos < 0 || ranges.insertPointer(entry, pos) < 0) {
            delete entry;
            return Failed;
        }
        indexEntry(entry);
    }
    if (!noStack) {
        if (!entry->stack.addValue(componentIndex, nullptr))
            return Failed;
        if (componentIndex >= 0)
            ++entry->opened;
    }
    if (componentIndex >= 0)
        ++entry->occurrences;
    lastStartTag = componentIndex;
    return 1;
}

int StructureStoreTagRangeClass::popTagRange(const char *name)
{
    StructureStoreTagRangeDataClass *entry = findEntry(name);
    if (!entry)
        return 1;
    int count = entry->stack.getCount();
    if (count > 0)
        entry->stack.removeIndex(count - 1);
    ++entry->closed;
    return 1;
}

int StructureStoreTagRangeClass::findOpenTag(const StructureStoreTagRangeDataClass *entry, int flags) const
{
    if (!entry)
        return -2;
    const IntStore &stack = entry->stack;
    int count = stack.getCount();
    if (count == 0)
        return -2;
    int top = stack.getValue(count - 1);
    if (!(flags & 0x1) && top == lastStartTag)
        return count >= 2 ? stack.getValue(count - 2) : -2;
    return top;
}

int StructureStoreTagRangeClass::findOpenTag(const char *name, int flags) const
{
    const StructureStoreTagRangeDataClass *entry = findEntry(name);
    if (entry)
        return findOpenTag(entry, flags);
    if ((flags & 0x2) && (flags & 0x4) && compareNoCase(name, "body") == 0)
        return -1;
    return -2;
}

int StructureStoreTagRangeClass::findOpenTagIndex(const char *name, int flags) const
{
    int found = findOpenTag(name, flags);
    return found < -1 ? NotFound : found;
}

int StructureStoreTagRangeClass::isTagOpen(const char *name, int flags) const
{
    return findOpenTagIndex(name, flags) >= -1 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Style-sheet parts

StyleObject::StyleObject() : list(nullptr) {}

StyleObject::~StyleObject()
{
    delete list;
}

// ---------------------------------------------------------------------------------------------
// StructureStore

StructureStore::StructureStore(ErrorStore *errors)
    : styleObjects(deleteStyleObject), styleSelectorGroups(deleteStyleSelectorGroup), styleValue(0),
      lastComponent(-1), components(deleteStructureComponent), lineLocations(nullptr),
      lineLocationCount(0), lineLocationCapacity(0), locatedTexts(deleteStrStoreEx), errors(errors)
{
    components.setGrowStep(512);
}

StructureStore::~StructureStore()
{
    delete[] lineLocations;
    styleObjects.clear(1, 0);
    styleSelectorGroups.clear(1, 0);
    locatedTexts.clear(1, 0);
    components.clear(1, 0);
}

int StructureStore::reset(ErrorStore *newErrors)
{
    ErrorStore *target = newErrors ? newErrors : errors;
    if (!components.clear(1, 0))
        return 0;
    for (int i = 0; i < components.getCount(); ++i) {
        if (!components.getPointer(i)) {
            if (target)
                target->setError(9805304, "StructureStore::reset(): array[i] contains a NULL");
            return 0;
        }
    }
    components.setGrowStep(200);

    typeCounters.reset(StructureTypeCount, 0);
    for (int type = 0; type < StructureTypeCount; ++type) {
        if (getTypeCounter(type) != 0) {
            if (target)
                target->setError(9805305,
                                 "StructureStore::reset(): getTypeCounter(i) does not equal zero");
            return 0;
        }
    }

    lastComponent = -1;
    errors = newErrors;
    styleObjects.clear(1, 0);
    styleValue = 0;
    return 1;
}

void StructureStore::releaseComponents()
{
    components.clear(1, 0);
}

int StructureStore::getTypeCounter(int type) const
{
    int ok = 0;
    int count = typeCounters.getValueEx(type, &ok);
    return ok ? count : -1;
}

int StructureStore::incrementTypeCounter(int type)
{
    if (type < 0)
        return -1;
    if (type >= typeCounters.getCount() && !typeCounters.setValue(type, 0, 1, 0))
        return -1;
    int count = typeCounters.getValue(type) + 1;
    typeCounters[type] = count;
    return count;
}

int StructureStore::addComponent(int type, StrStoreEx *text, int b, int c, int d, int e)
{
    // The component is complete before it joins the list, so a failure leaves no half-made
    // component behind.
    StructureComponent *component = new (std::nothrow) StructureComponent(-1);
    if (!component) {
        delete text;
        return Failed;
    }
    if (component->setRow(type, 2, text, nullptr, b, c, d, e) < 0) {
        delete text;
        delete component;
        return Failed;
    }
    int index = components.addPointer(component, nullptr);
    if (index < 0) {
        delete component;  // with the text it took over
        return Failed;
    }
    component->setOwnIndex(index);

    lastComponent = index;
    if (incrementTypeCounter(type) < 0)
        return Failed;

    const char *name = text ? text->getString() : "";
    if (type == StructureStartTag) {
        int noStack = component->getValue(StructureValueEndTagRule, 0) == 2 ? 1 : 0;
        if (pushTagRange(name, index, noStack) < 0)
            return Failed;
    } else if (type == StructureClosingTag) {
        popTagRange(name);
    }
    return index;
}

StructureComponent *StructureStore::componentAt(int index) const
{
    return static_cast<StructureComponent *>(components.getPointer(index));
}

int StructureStore::getComponentCount(int list) const
{
    return list == 0 ? components.getCount() : Failed;
}

StructureComponent *StructureStore::getComponent(int index, int list) const
{
    return list == 0 ? componentAt(index) : nullptr;
}

int StructureStore::getComponentType(int index) const
{
    StructureComponent *component = componentAt(index);
    return component ? component->getType() : Failed;
}

StrStoreEx *StructureStore::getComponentText(int index, int list, int which) const
{
    StructureComponent *component = getComponent(index, list);
    return component ? component->getText(which, 0) : nullptr;
}

int StructureStore::getComponentLine(int index, int list) const
{
    StructureComponent *component = getComponent(index, list);
    if (!component)
        return -1;
    return component->getLocation(0, 0, 0, 0).getSecondLine();
}

SpecificLocation StructureStore::getComponentLocation(int index, int position, int list, int row,
                                                      int which, int mode) const
{
    StructureComponent *component = getComponent(index, list);
    if (!component)
        return SpecificLocation();
    return component->getLocation(position, row, which, mode);
}

int StructureStore::getComponentIndexAt(int position) const
{
    StructureComponent *component = componentAt(position);
    return component ? component->getOwnIndex() : NotFound;
}

int StructureStore::getComponentValue(int index, int valueIndex, int row) const
{
    StructureComponent *component = componentAt(index);
    return component ? component->getValue(valueIndex, row) : Failed;
}

int StructureStore::setComponentValue(int index, int valueIndex, int value, int row, int list)
{
    StructureComponent *component = getComponent(index, list);
    return component ? component->setValue(valueIndex, value, row) : Failed;
}

int StructureStore::compareComponentTexts(int indexA, int indexB, int exact, int which) const
{
    StructureComponent *a = componentAt(indexA);
    StructureComponent *b = componentAt(indexB);
    if (!a || !b)
        return Failed;
    StrStoreEx *textA = a->getText(which, 0);
    StrStoreEx *textB = b->getText(which, 0);
    if (!textA || !textB)
        return Failed;
    return exact ? compareExact(textA->getString(), textB->getString())
                 : compareNoCase(textA->getString(), textB->getString());
}

int StructureStore::findEnclosingOpenTag(int index, int flag) const
{
    if (!componentAt(index))
        return Failed;
    for (int i = components.getCount() - 1; i > index; --i) {
        StructureComponent *component = componentAt(i);
        if (!component || component->getType() != StructureStartTag ||
            component->getValue(StructureValueEndTagRule, 0) != 0 ||
            component->getValue(StructureValueClosed, 0) == 1)
            continue;
        if (flag && component->getValue(StructureValueNestingReported, 0) == 1)
            return NotFound;
        return component->getOwnIndex();
    }
    return NotFound;
}

// ---------------------------------------------------------------------------------------------
// Structure text

int StructureStore::recordLineLocation(FileStore *target, const SpecificLocation &location, int depth)
{
    int line = target->getNumberOfLines() - 1;
    if (line < 0)
        return 1;
    if (line < lineLocationCount && lineLocations[line].mapped)
        return 1;
    if (line >= lineLocationCapacity) {
        long long room = lineLocationCapacity < 64 ? 64 : static_cast<long long>(lineLocationCapacity) * 2;
        if (room < static_cast<long long>(line) + 1)
            room = static_cast<long long>(line) + 1;
        if (room > 0x7ffffff0)
            return 0;
        LineEntry *fresh = new (std::nothrow) LineEntry[static_cast<size_t>(room)];
        if (!fresh)
            return 0;
        for (int i = 0; i < lineLocationCount; ++i)
            fresh[i] = lineLocations[i];
        delete[] lineLocations;
        lineLocations = fresh;
        lineLocationCapacity = static_cast<int>(room);
    }
    for (int i = lineLocationCount; i <= line; ++i)
        lineLocations[i].mapped = false;
    if (line >= lineLocationCount)
        lineLocationCount = line + 1;
    lineLocations[line] = LineEntry{location.getLine(), location.getColumn(), depth, true};
    return 1;
}

void StructureStore::trimLineLocations()
{
    if (lineLocationCapacity - lineLocationCount < 64)
        return;
    LineEntry *fresh = nullptr;
    if (lineLocationCount > 0) {
        fresh = new (std::nothrow) LineEntry[static_cast<size_t>(lineLocationCount)];
        if (!fresh)
            return;  // the larger list serves as well
        for (int i = 0; i < lineLocationCount; ++i)
            fresh[i] = lineLocations[i];
    }
    delete[] lineLocations;
    lineLocations = fresh;
    lineLocationCapacity = lineLocationCount;
}

int StructureStore::writeStructureText(FileStore *target, int flags)
{
    if (!target)
        return 0;
    lineLocationCount = 0;

    bool ok = true;
    auto add = [&](const char *text, int addFlags) {
        if (target->addLine(text, addFlags) != 0)
            ok = false;
    };

    if (!(flags & StructureTextNoLeadingLine))
        add("", 0);

    int depth = 0;
    const int step = 1;
    bool atLineStart = true;
    bool pending = false;

    // Each piece of the outline ("<name> ", "</name> ", "&name; ", with its line number) is
    // built in one buffer. The bars that open a line at some depth go into the same buffer,
    // ahead of the piece that follows them, so that the line is made at its full length at
    // once instead of growing (with extra room) as the piece is appended to it.
    StrStore piece;
    int barsDepth = -1;  // the depth whose bars the buffer starts with, -1 none
    // The bars of a depth are "| " once per level.
    static const char barRun[] = "| | | | | | | | | | | | | | | | | | | | | | | | | | | | | | | | "
                                 "| | | | | | | | | | | | | | | | | | | | | | | | | | | | | | | | ";
    const int barRunLevels = static_cast<int>(sizeof barRun - 1) / 2;
    auto barsFor = [&](int level) {
        piece.clear();
        for (int left = level; left > 0; left -= barRunLevels) {
            const int levels = left < barRunLevels ? left : barRunLevels;
            piece.addString(barRun, 2 * levels);
        }
    };
    auto flushBars = [&]() {
        if (barsDepth >= 0) {
            add(piece.getString(), 1);
            barsDepth = -1;
        }
    };

    // Ends the current line and opens the next one at the current depth.
    auto newLine = [&]() {
        if (!pending)
            return;
        flushBars();
        add("", 0);
        if (depth > 0) {
            barsFor(depth);
            barsDepth = depth;
        }
        pending = false;
        atLineStart = true;
    };

    // Starts a piece: after the bars that wait for it, else in an empty buffer.
    auto beginPiece = [&](const char *opening, int openingLength) {
        if (barsDepth < 0)
            piece.clear();
        barsDepth = -1;
        piece.addString(opening, openingLength);
    };
    auto addLineNumber = [&](const StrStoreEx *text, const SpecificLocation &location) {
        if (!(flags & StructureTextLineNumbers))
            return;
        // The document line of the text's first character; none for a text without places.
        const int documentLine =
            text && text->hasValidLocations() ? location.getSecondLine() : -1;
        if (documentLine > 0) {
            // "(line) ", its digits written backwards into the end of a small buffer.
            char digits[16];
            char *first = digits + sizeof digits;
            *--first = ' ';
            *--first = ')';
            for (int rest = documentLine; rest > 0; rest /= 10)
                *--first = static_cast<char>('0' + rest % 10);
            *--first = '(';
            piece.addString(first, static_cast<int>(digits + sizeof digits - first));
        }
    };

    int count = components.getCount();
    for (int i = 0; i < count && ok; ++i) {
        StructureComponent *component = componentAt(i);
        if (!component)
            continue;
        const int type = component->getType();
        if (type != StructureStartTag && type != StructureClosingTag &&
            !(type == StructureEntity && (flags & StructureTextEntities)))
            continue;
        StrStoreEx *text = component->getText(0, 0);
        const char *name = text ? text->getString() : "";
        const int nameLength = text ? text->getStringLength() : 0;
        SpecificLocation location = firstCharacterLocation(text);

        switch (type) {
        case StructureStartTag: {
            int saved = depth;
            newLine();
            if (component->getValue(StructureValueClosed, 0) == 1) {
                if (!atLineStart)
                    pending = true;
                newLine();
                pending = true;
                depth += step;
            }
            beginPiece("<", 1);
            piece.addString(name, nameLength);
            if (component->getValue(StructureValueQuickClose, 0) == 1)
                piece.addString("/", 1);
            piece.addString("> ", 2);
            addLineNumber(text, location);
            add(piece.getString(), 1);
            if (!recordLineLocation(target, location, saved))
                ok = false;
            atLineStart = false;
            break;
        }
        case StructureEntity:
            newLine();
            beginPiece("&", 1);
            piece.addString(name, nameLength);
            piece.addString("; ", 2);
            addLineNumber(text, location);
            add(piece.getString(), 1);
            if (!recordLineLocation(target, location, depth))
                ok = false;
            atLineStart = false;
            break;
        case StructureClosingTag:
            depth -= step;
            if (!(flags & StructureTextCompact)) {
                if (!atLineStart)
                    pending = true;
                newLine();
                pending = true;
            }
            beginPiece("</", 2);
            piece.addString(name, nameLength);
            piece.addString("> ", 2);
            addLineNumber(text, location);
            add(piece.getString(), 1);
            if (!recordLineLocation(target, location, depth))
                ok = false;
            atLineStart = false;
            break;
        default:
            break;
        }
    }
    flushBars();
    if (ok)
        add("\n\n", 0);
    trimLineLocations();
    return ok ? 1 : 0;
}

void StructureStore::moveLineLocationsUp(int lines)
{
    if (lines <= 0)
        return;
    for (int i = lines; i < lineLocationCount; ++i)
        lineLocations[i - lines] = lineLocations[i];
    lineLocationCount = lineLocationCount > lines ? lineLocationCount - lines : 0;
}

int StructureStore::getLineLocation(int line, int selector) const
{
    if (line < 0 || line >= lineLocationCount || !lineLocations[line].mapped)
        return -1;
    const LineEntry &entry = lineLocations[line];
    if (selector & StructureLineDocumentLine)
        return entry.line;
    if (selector & StructureLineColumn)
        return entry.column;
    if (selector & StructureLineDepth)
        return entry.depth;
    return -1;
}
