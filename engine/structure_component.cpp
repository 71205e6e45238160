// A component of the document structure: its kind, values and texts, and the parts of style
// sheets the store keeps.
#include "engine/structurestore.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/allocation.h"
#include "foundation/asciichars.h"

namespace {

constexpr int Failed = StructureStore::Failed;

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

bool StructureComponent::copyCompactText(StrStoreEx* full, int lineBase) const
{
    // A relative place is only read with its stretch's base line.
    if (placeIsRelative() && lineBase == UnknownBase) return false;
    // A view's head is kept in the component, its characters in its line.
    const CompactText ofView = viewHead();
    const bool view = (bits & TextView) != 0;
    const CompactText* compact = view ? &ofView : compactText();
    const char* chars = view ? static_cast<const char*>(firstRaw()) : compact->chars();
    int made = 0;
    if (compact->located & CompactText::Located) {
        const SpecificLocation first = compact->firstLocation(placeLine(lineBase), placeColumn());
        made = full->addRangeWithLoc(chars, chars + compact->length - 1, &first);
    } else {
        made = static_cast<StrStore*>(full)->setString(chars);
    }
    if (made != 1 || full->getStringLength() != compact->length) return false;
    if (compact->located & (CompactText::HasFlags | CompactText::OneFlag))
        full->setSmallFlags(compact->flags());
    return true;
}

StrStoreEx* StructureComponent::materialiseText(int lineBase) const
{
    StrStoreEx* full = qor::memory::create<StrStoreEx>();
    if (!full) return nullptr;
    if ((bits & HasTail) == 0 && !fitsHead(full)) {
        delete full;  // out of the component's reach, as if memory ran out
        return nullptr;
    }
    if (!copyCompactText(full, lineBase)) {
        delete full;
        return nullptr;
    }
    // From here on the component owns the text as any text given to it; the compact form
    // stays unused in the text room (or shared by the other components of its name).
    StructureComponent* self = const_cast<StructureComponent*>(this);
    self->bits &= ~(TextCompact | TextView);
    self->setFirstText(full);
    return full;
}

const StrStoreEx* StructureComponent::peekFirstText(StrStoreEx* scratch, int lineBase) const
{
    if (getRowCount() < 1) return nullptr;
    if (!(bits & (TextCompact | TextView))) return firstText();
    return copyCompactText(scratch, lineBase) ? scratch : nullptr;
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
