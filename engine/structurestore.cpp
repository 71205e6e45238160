#include "engine/structurestore.h"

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

int deleteIntStore(void *item)
{
    delete static_cast<IntStore *>(item);
    return 1;
}

int deleteSpecificLocation(void *item)
{
    delete static_cast<SpecificLocation *>(item);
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

StructureComponent::StructureComponent(int ownIndex) : ownIndex(ownIndex)
{
    texts[0].setDeleteFunction(deleteStrStoreEx);
    texts[1].setDeleteFunction(deleteStrStoreEx);
    values[0].setDeleteFunction(deleteIntStore);
    values[1].setDeleteFunction(deleteIntStore);
}

StructureComponent::~StructureComponent() = default;

int deleteStructureComponent(void *item)
{
    delete static_cast<StructureComponent *>(item);
    return 1;
}

int StructureComponent::addRow()
{
    int row = texts[0].getCount();
    if (texts[1].getCount() != row || values[0].getCount() != row || values[1].getCount() != row)
        return Failed;
    IntStore *list0 = new (std::nothrow) IntStore();
    IntStore *list1 = new (std::nothrow) IntStore();
    if (!list0 || !list1) {
        delete list0;
        delete list1;
        return Failed;
    }
    // Room first, so that the four lists either all grow or none does.
    if (!texts[0].reserve(row + 1) || !texts[1].reserve(row + 1) || !values[0].reserve(row + 1) ||
        !values[1].reserve(row + 1)) {
        delete list0;
        delete list1;
        return Failed;
    }
    texts[0].addPointer(nullptr, nullptr);
    texts[1].addPointer(nullptr, nullptr);
    values[0].addPointer(list0, nullptr);
    values[1].addPointer(list1, nullptr);
    return row;
}

int StructureComponent::setRow(int type, int constant, StrStoreEx *text0, StrStoreEx *text1, int b,
                               int c, int d, int e)
{
    int row = addRow();
    if (row < 0)
        return Failed;
    IntStore *properties = valueRow(0, row);
    IntStore *own = valueRow(1, row);
    bool ok = properties->setValue(0, type, 1, -1) && properties->setValue(1, constant, 1, -1);
    if (ok && b >= 0)
        ok = own->setValue(b, c, 1, -1);
    if (ok && d >= 0)
        ok = own->setValue(d, e, 1, -1);
    if (!ok)
        return Failed;  // the row stays, without texts
    texts[0].putPointer(text0, row);
    texts[1].putPointer(text1, row);
    return row;
}

IntStore *StructureComponent::valueRow(int list, int row) const
{
    return static_cast<IntStore *>(values[list].getPointer(row));
}

int StructureComponent::getType() const
{
    IntStore *properties = valueRow(0, 0);
    return properties ? properties->getValue(0) : -1;
}

int StructureComponent::getValue(int index, int row) const
{
    IntStore *own = valueRow(1, row);
    if (!own)
        return Failed;
    return own->getValue(index);
}

int StructureComponent::setValue(int index, int value, int row)
{
    IntStore *own = valueRow(1, row);
    if (!own || !own->setValue(index, value, 1, -1))
        return Failed;
    return 1;
}

StrStoreEx *StructureComponent::getText(int which, int row) const
{
    if (which != 0 && which != 1)
        return nullptr;
    return static_cast<StrStoreEx *>(texts[which].getPointer(row));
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
    : ranges(deleteTagRange), lastStartTag(-2)
{
}

StructureStoreTagRangeClass::~StructureStoreTagRangeClass() = default;

StructureStoreTagRangeDataClass *StructureStoreTagRangeClass::findEntry(const char *name) const
{
    int pos = ranges.findPointer(name ? name : "", compareNameWithRange);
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
      locatedTexts(deleteStrStoreEx), errors(errors)
{
    components.setGrowStep(512);
}

StructureStore::~StructureStore()
{
    delete lineLocations;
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
    if (line < 0 || lineLocations->getPointer(line))
        return 1;
    SpecificLocation *copy = new (std::nothrow) SpecificLocation();
    if (!copy)
        return 0;
    *copy = location;
    copy->setExtraValue(depth, 1);
    if (!lineLocations->setPointer(copy, line, 1, 1, 0)) {
        delete copy;
        return 0;
    }
    return 1;
}

int StructureStore::writeStructureText(FileStore *target, int flags)
{
    if (!target)
        return 0;
    if (!lineLocations) {
        lineLocations = new (std::nothrow) PointerArrayManager(deleteSpecificLocation);
        if (!lineLocations)
            return 0;
    }
    lineLocations->clear(1, 0);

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

    // Ends the current line and opens the next one at the current depth.
    auto newLine = [&]() {
        if (!pending)
            return;
        add("", 0);
        if (depth > 0) {
            StrStore bars;
            for (int i = 0; i < depth / 5; ++i)
                bars << "| | | | | ";
            for (int i = 0; i < depth % 5; ++i)
                bars << "| ";
            add(bars.getString(), 1);
        }
        pending = false;
        atLineStart = true;
    };

    StrStore piece;
    auto addLineNumber = [&](int index) {
        if (!(flags & StructureTextLineNumbers))
            return;
        int line = getComponentLine(index, 0);
        if (line > 0)
            piece << "(" << line << ") ";
    };

    int count = components.getCount();
    for (int i = 0; i < count && ok; ++i) {
        StructureComponent *component = componentAt(i);
        if (!component)
            continue;
        StrStoreEx *text = component->getText(0, 0);
        const char *name = text ? text->getString() : "";
        SpecificLocation location = firstCharacterLocation(text);

        switch (component->getType()) {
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
            piece = "<";
            piece << name;
            if (component->getValue(StructureValueQuickClose, 0) == 1)
                piece << "/";
            piece << "> ";
            addLineNumber(i);
            add(piece.getString(), 1);
            if (!recordLineLocation(target, location, saved))
                ok = false;
            atLineStart = false;
            break;
        }
        case StructureEntity:
            if (!(flags & StructureTextEntities))
                break;
            newLine();
            piece = "&";
            piece << name << "; ";
            addLineNumber(i);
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
            piece = "</";
            piece << name << "> ";
            addLineNumber(i);
            add(piece.getString(), 1);
            if (!recordLineLocation(target, location, depth))
                ok = false;
            atLineStart = false;
            break;
        default:
            break;
        }
    }
    if (ok)
        add("\n\n", 0);
    return ok ? 1 : 0;
}

int StructureStore::getLineLocation(int line, int selector) const
{
    if (!lineLocations)
        return -1;
    const auto *location = static_cast<const SpecificLocation *>(lineLocations->getPointer(line));
    if (!location)
        return -1;
    if (selector & StructureLineDocumentLine)
        return location->getLine();
    if (selector & StructureLineColumn)
        return location->getColumn();
    if (selector & StructureLineDepth)
        return location->getExtraValue(1);
    return -1;
}
