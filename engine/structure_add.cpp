// Adding components to the document structure: start tags with their shared names, texts,
// entities, closing tags and cut components, and giving up what a closed element held.
#include "engine/structurestore.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/allocation.h"
#include "foundation/asciichars.h"
#include "foundation/bytescan.h"
#include "foundation/filestore.h"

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
    const bool packed = packPlaceAt(line, column, componentCount, place);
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
    // the component holds by itself (a far line takes the long way), no text pending, a slot left in the current block, values of a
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
        !text.plainUnflaggedPlace(&line, &column) || !packPlaceAt(line, column, componentCount, &place))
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
    if (!packPlaceAt(line, column, componentCount, &place) ||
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
        packPlaceAt(lineNumber, column, componentCount, &place) &&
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
        !packPlaceAt(line, column, componentCount, &place))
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

bool StructureStore::packRelativeAt(int line, int column, int index, unsigned* place)
{
    if (line < 0 || index < 0) return false;
    const int stretch = index >> RelativeStretchShift;
    if (stretch >= lineBaseCount) {
        int count = lineBaseCount < 16 ? 16 : 2 * lineBaseCount;
        if (count <= stretch) count = stretch + 1;
        void* grown = qor::memory::reallocate(lineBases, static_cast<size_t>(count) * sizeof(LineBase));
        if (!grown) return false;
        lineBases = static_cast<LineBase*>(grown);
        for (int k = lineBaseCount; k < count; ++k) lineBases[k] = LineBase{0, MaxComponents};
        lineBaseCount = count;
    }
    LineBase& base = lineBases[stretch];
    if (base.firstReader < index) return StructureComponent::packRelative(line - base.line, column, place);
    // No live component reads the base: it starts at this line.
    if (!StructureComponent::packRelative(0, column, place)) return false;
    base = LineBase{line, index};
    return true;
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
        const int end =
            componentCount - (i - offset) < blockSize(k) ? componentCount - (i - offset) : blockSize(k);
        for (int o = offset; o < end; ++o, ++i) {
            Component* component = items + o;
            const unsigned bits = component->bits;
            // (A start tag's type is always in the bits; its rule mostly in its code.)
            const unsigned ruleCode = component->codeOf(StructureValueEndTagRule);
            const bool leftOpen = (bits & Component::TypeAndRowMask) == StartTag &&
                                  ((bits & Component::HasTail) || ruleCode == NoContentCode ||
                                   ruleCode == Component::WideCode) &&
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
            // A place in the relative form is read from the base of its stretch: one moved
            // into another stretch is kept there as that stretch holds it (nothing after
            // `kept` in the new stretch is live), or its text keeps its places.
            unsigned place = component->place;
            if (component->placeIsRelative() && ((i ^ kept) >> RelativeStretchShift) != 0 &&
                !packPlaceAt(component->placeLine(lineBaseOf(i)), component->placeColumn(), kept, &place)) {
                // (The contents are half given up by now: a text that cannot be made leaves
                // the run without its verdict, as memory running out does.)
                if (!component->materialiseText(lineBaseOf(i))) qor::memory::noteFailure();
                place = component->place;
            }
            Component* target = componentAt(kept);
            target->word = component->word;
            target->place = place;
            target->bits = component->bits;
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
        packPlaceAt(line, column, componentCount, &place)) {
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
        typeCounters.getCount() > StructureEntity && packPlaceAt(line, column, componentCount, &packed)) {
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
        const bool packed = packPlaceAt(line, column, componentCount, &place);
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
