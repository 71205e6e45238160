// A small markup node tree.
#include "engine/nodetree.h"
#include "foundation/allocation.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Nesting deeper than this is refused rather than risking the call stack; the exchange file
// nests three levels.
const int MaximumDepth = 1000;

// Handed to the children list as its delete callback; deleting a node also deletes that node's own
// children list.
int deleteNode(void* item)
{
    delete static_cast<TolvNodeClass*>(item);
    return 1;
}

// 1 when the cursor has passed the last character of the text.
bool textEnded(const FileStore* text)
{
    // Lines count from 1 here, so a text with no lines counts as ended whatever the cursor says.
    // On the last line the end is reached only at the terminating null, while on an earlier line a
    // null is just the end of that line.
    int line = text->getCurrentLine(1);
    int count = text->getNumberOfLines();
    return line < 1 || line > count || (line == count && text->getCurrentChar() == '\0');
}

bool isToken(const StrStoreEx& token, const char* text) { return std::strcmp(token.getString(), text) == 0; }

}  // namespace

// The containers stay null until something is put in them, so the other methods test each pointer
// before use.
TolvNodeClass::TolvNodeClass()
    : kind(KindEmpty),
      children(nullptr),
      contentLines(nullptr),
      contentText(nullptr),
      attributes(nullptr),
      parent(nullptr),
      errors(0)
{}

// The parent is only a back reference set by addChild, so it is not deleted here.
TolvNodeClass::~TolvNodeClass()
{
    delete children;
    delete contentLines;
    delete contentText;
    delete attributes;
}

// Builds an entry that belongs to the caller. Flag field 0 is set to 1 for an entry without a
// value, which is how nameEntry later recognises the element name. Mind the differing results:
// setString and setValue give nonzero on success, setExtraString gives 0.
StrStoreEx* TolvNodeClass::newEntry(const char* name, const char* value, int noValue)
{
    StrStoreEx* entry = qor::memory::create<StrStoreEx>();
    if (!entry) return nullptr;
    if (!entry->setString(name ? name : "", 0) ||
        (!noValue && entry->setExtraString(0, value ? value : "") != 0) ||
        !entry->getFlags().setValue(0, noValue ? 1 : 0, 1, 0)) {
        delete entry;
        return nullptr;
    }
    return entry;
}

// With bit 1 of flag set, the name is stored as the element's own name and value is ignored. Names
// are not checked for duplicates, and getAttribute finds the first. The node turns into an element
// only once the entry is stored.
int TolvNodeClass::addAttribute(const char* name, const char* value, int flag)
{
    if (!attributes) {
        attributes = qor::memory::create<PointerArrayManager>(deleteStrStoreEx);
        if (!attributes) return -1;
    }
    StrStoreEx* entry = newEntry(name, value, (flag & 1) ? 1 : 0);
    if (!entry) return -1;
    // The list owns the entry only after a successful add, so a failed one has to be freed here.
    if (attributes->addPointer(entry, nullptr) < 0) {
        delete entry;
        return -1;
    }
    kind = KindElement;
    return 0;
}

int TolvNodeClass::addIntAttribute(const char* name, int value, int flag)
{
    if (flag & 1) return addAttribute(name, nullptr, flag);
    StrStore number;
    number.setNumber(value);
    return addAttribute(name, number.getString(), flag);
}

// The node takes over the child only when 0 is returned; after -1 the caller still owns it, and
// load deletes it in that case. The kind is left as it is.
int TolvNodeClass::addChild(TolvNodeClass* child)
{
    if (!child) return -1;
    if (!children) {
        children = qor::memory::create<PointerArrayManager>(deleteNode);
        if (!children) return -1;
    }
    if (children->addPointer(child, nullptr) < 0) return -1;
    child->parent = this;
    return 0;
}

// Only KindLines is acted on; for another kind nothing changes and the result is still 0.
int TolvNodeClass::setContentText(const char* text, int newKind)
{
    if (newKind != KindLines) return 0;
    if (!contentLines) {
        contentLines = qor::memory::create<FileStore>();
        if (!contentLines) return -1;
    }
    // Cleared first so that a second call replaces the earlier content instead of adding to it.
    contentLines->clear();
    // Flag 4: the last piece stays open unless the text ends in a line feed.
    if (contentLines->addLine(text ? text : "", 4) != 0) return -1;
    kind = KindLines;
    return 0;
}

// Joins content lines with CR LF: lines "a" and "b" give "a\r\nb" when the last line is open, and
// "a\r\nb\r\n" when it is ended. Elements and empty nodes give an empty string, also with result
// 0.
int TolvNodeClass::getContentText(StrStore& out) const
{
    out.clear();
    if (kind == KindText) {
        if (contentText) out.setString(contentText->getString());
    } else if (kind == KindLines && contentLines) {
        int count = contentLines->getNumberOfLines();
        int lastOpen = contentLines->getSetting(FileStore::SettingLastOpen) == 1;
        for (int i = 0; i < count; ++i) {
            out << contentLines->getLineText(i);
            if (i < count - 1 || !lastOpen) out << "\r\n";
        }
    }
    return 0;
}

StrStoreEx* TolvNodeClass::nameEntry() const
{
    if (!attributes) return nullptr;
    for (int i = 0; i < attributes->getCount(); ++i) {
        StrStoreEx* entry = static_cast<StrStoreEx*>(attributes->getPointer(i));
        if (entry && entry->getFlags().getValue(0) == 1) return entry;
    }
    return nullptr;
}

const char* TolvNodeClass::getName() const
{
    StrStoreEx* entry = nameEntry();
    return entry ? entry->getString() : nullptr;
}

// Names are compared with case, and the first match wins. The result points into the node's own
// entry, so it must not be used after the node is gone.
const char* TolvNodeClass::getAttribute(const char* name) const
{
    if (!attributes || !name) return nullptr;
    for (int i = 0; i < attributes->getCount(); ++i) {
        StrStoreEx* entry = static_cast<StrStoreEx*>(attributes->getPointer(i));
        if (entry && std::strcmp(entry->getString(), name) == 0) {
            StrStore* value = entry->getExtraString(0);
            return value ? value->getString() : nullptr;
        }
    }
    return nullptr;
}

// A missing attribute gives -1, the same as a stored "-1". Text is read as far as it is a decimal
// number: "12px" gives 12, "abc" gives 0.
int TolvNodeClass::getIntAttribute(const char* name) const
{
    const char* value = getAttribute(name);
    if (!value) return -1;
    return static_cast<int>(std::strtol(value, nullptr, 10));
}

TolvNodeClass* TolvNodeClass::getChild(int index) const
{
    return children ? static_cast<TolvNodeClass*>(children->getPointer(index)) : nullptr;
}

int TolvNodeClass::getChildCount() const { return children ? children->getCount() : 0; }

// The element name sits in the same list, so a name with two attributes is three entries and
// counts as 2.
int TolvNodeClass::getAttributeCount() const
{
    if (!attributes) return 0;
    int count = attributes->getCount();
    return nameEntry() ? count - 1 : count;
}

// --- Reading ---------------------------------------------------------------------------------

int TolvNodeClass::LoadNodeTree(FileStore* text, int flags) { return load(text, flags, 0); }

// Reads one node at the cursor and calls itself for the children. 0 means a node was read, 1 that
// a closing tag comes next, -1 that there is no text left, -2 that reading failed inside the node,
// and -3 that this node's own closing tag is wrong.
int TolvNodeClass::load(FileStore* text, int flags, int depth)
{
    errors.clear();
    if (!text) return -1;
    if (flags & 1) text->resetCursor();
    if (textEnded(text)) return -1;
    // The root has depth 0, so depth 1000 is still read and 1001 is refused.
    if (depth > MaximumDepth) return -2;

    StrStoreEx token;
    // Content with a '<' later on its line becomes KindText with its entities decoded; otherwise
    // it is copied line by line as KindLines.
    if (text->getCurrentChar() != '<') {
        // Content up to the next '<'.
        if (text->findCharOnLine('<', 1)) {
            if (!contentText) {
                contentText = qor::memory::create<StrStoreEx>();
                if (!contentText) return -2;
            }
            text->readToChar(&token, '<', 1);
            StrStore decoded = decodeBasicEntities(token.getString(), 7);
            contentText->setString(decoded.getString(), 0);
            kind = KindText;
            return 0;
        }
        if (!contentLines) {
            contentLines = qor::memory::create<FileStore>();
            if (!contentLines) return -2;
        }
        text->copyUntilChar(contentLines, '<', 1 | 2);
        kind = KindLines;
        return 0;
    }

    // Only peeked at, so the cursor stays on '<' and the parent can check the whole closing tag
    // itself.
    if (text->peekNextChar(1) == '/') return 1;

    // Start tag: "<", the element name, attributes, then "/" ">" or ">".
    text->getNextToken(&token);
    text->getNextToken(&token);
    if (token.getStringLength() == 0 && textEnded(text)) return -2;
    if (addAttribute(token.getString(), nullptr, 1) != 0) return -2;
    // Copied because token is overwritten by the reads that follow, and the name is needed again
    // for the closing tag.
    StrStore elementName(token.getString());

    StrStoreEx name;
    StrStoreEx value;
    for (;;) {
        text->getNextToken(&token);
        if (token.getStringLength() == 0 && textEnded(text))
            return -2;  // the text ended inside the start tag
        if (isToken(token, "/")) {
            text->getNextToken(&token);
            return 0;
        }
        if (isToken(token, ">")) break;
        name.setString(token.getString(), 0);
        text->getNextToken(&token);
        if (!isToken(token, "=")) continue;
        text->getNextToken(&value);
        StrStore decoded = decodeBasicEntities(value.getString(), 9);
        if (addAttribute(name.getString(), decoded.getString(), 0) != 0) return -2;
    }

    // Children up to the closing tag.
    for (;;) {
        TolvNodeClass* child = qor::memory::create<TolvNodeClass>();
        if (!child) return -2;
        // Bit 1 is removed for children, since resetting the cursor would send each of them back
        // to the start of the text. The child is made before it is known whether one follows; on
        // result 1 it is thrown away and the loop ends.
        int result = child->load(text, flags & ~1, depth + 1);
        if (result == 0) {
            if (addChild(child) != 0) {
                delete child;
                return -2;
            }
            continue;
        }
        if (result < 0) {
            // The error must be taken over before the child is deleted. A wrong closing tag three
            // levels down thus travels up to the root with its own number, while a child that
            // failed without setting one, such as at the end of the text, gives the general error.
            if (errors.getNumber() == 0) {
                if (child->errors.getNumber() != 0)
                    errors = child->errors;  // the innermost failure says most
                else
                    errors.setError(2002071604, "LoadNodeTree() for a content node failed");
            }
            delete child;
            return -2;
        }
        delete child;
        break;
    }

    text->getNextToken(&token);
    if (!isToken(token, "<")) {
        errors.setError(2002071600, "'<' for closing tag not found where expected");
    } else {
        text->getNextToken(&token);
        if (!isToken(token, "/")) {
            errors.setError(2002071601, "'/' for closing tag not found where expected");
        } else {
            text->getNextToken(&token);
            // Compared with case, so "<a>" closed by "</A>" is an error.
            if (std::strcmp(token.getString(), elementName.getString()) != 0) {
                errors.setErrorTexts(2002071602,
                                     "closing tag for \"%s\" not found where expected, instead found \"%s\"",
                                     elementName.getString(), token.getString());
            } else {
                text->getNextToken(&token);
                if (!isToken(token, ">"))
                    errors.setError(2002071603, "'>' for closing tag not found where expected");
            }
        }
    }
    // The attributes and children read so far stay in the node even when -3 is returned.
    return errors.getNumber() != 0 ? -3 : 0;
}

// --- Writing ---------------------------------------------------------------------------------

int TolvNodeClass::writeTree(FileStore* target) const
{
    if (!target) return -1;
    // Every piece is added as an open line, so pieces run on in one line and only the line
    // breaks of content lines end lines.
    if (kind == KindText) {
        StrStore escaped = StrStore::escapeHTML(contentText ? *contentText : StrStore(), 1);
        target->addLine(escaped.getString(), 1);
    } else if (kind == KindLines && contentLines) {
        int count = contentLines->getNumberOfLines();
        int lastOpen = contentLines->getSetting(FileStore::SettingLastOpen) == 1;
        for (int i = 0; i < count; ++i) {
            StrStore line(contentLines->getLineText(i));
            StrStore escaped = StrStore::escapeHTML(line, 1);
            target->addLine(escaped.getString(), (i == count - 1 && lastOpen) ? 1 : 0);
        }
    } else if (kind == KindElement) {
        const char* elementName = getName();
        StrStore tag("<");
        tag << (elementName ? elementName : "");
        for (int i = 0; attributes && i < attributes->getCount(); ++i) {
            StrStoreEx* entry = static_cast<StrStoreEx*>(attributes->getPointer(i));
            // The name entry was already written after "<" and would otherwise appear again as an
            // attribute.
            if (!entry || entry == nameEntry()) continue;
            tag << " " << entry->getString();
            StrStore* value = entry->getExtraString(0);
            if (entry->getFlags().getValue(0) != 1 && value) {
                // Ampersands and quotation marks; the reader decodes exactly these in values.
                StrStore escaped = StrStore::escapeHTML(*value, 7);
                tag << "=\"" << escaped << "\"";
            }
        }
        // An element without children closes itself, as in <b x="1" />. The closing tag below
        // depends on the same test, so exactly one of the two forms is written.
        if (!hasChildren()) tag << " /";
        tag << ">";
        target->addLine(tag.getString(), 1);
    }

    // Children are written whatever the node's kind, after its own text or start tag and before
    // the closing tag.
    for (int i = 0; i < getChildCount(); ++i) {
        TolvNodeClass* child = getChild(i);
        if (child) child->writeTree(target);
    }

    if (kind == KindElement && hasChildren()) {
        const char* elementName = getName();
        StrStore closing("</");
        closing << (elementName ? elementName : "") << ">";
        target->addLine(closing.getString(), 1);
    }
    return 0;
}
