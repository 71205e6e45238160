#pragma once

// A small markup node tree: elements with attributes and children, and content nodes that hold
// text. It reads and writes the exchange file of the tag-name programs.

#include "foundation/errorstore.h"
#include "foundation/filestore.h"
#include "foundation/pointerarraymanager.h"
#include "foundation/strstoreex.h"

class TolvNodeClass {
public:
    // Node kinds.
    static constexpr int KindEmpty = 0;
    static constexpr int KindText = 1;   // content held as one text
    static constexpr int KindLines = 2;  // content held as lines
    static constexpr int KindElement = 3;

    TolvNodeClass();
    ~TolvNodeClass();
    TolvNodeClass(const TolvNodeClass&) = delete;
    TolvNodeClass& operator=(const TolvNodeClass&) = delete;

    // Unless stated, 0 for success and -1 for failure.

    // Appends an attribute. With flag bit 1 the entry has no value; the first such entry is the
    // element name. The node becomes an element.
    int addAttribute(const char* name, const char* value, int flag);
    // The same with the integer's decimal text; with flag bit 1 it sets the element name (the
    // integer is then ignored).
    int addIntAttribute(const char* name, int value, int flag);
    // Appends a child (owned from now on) and makes this node its parent.
    int addChild(TolvNodeClass* child);
    // With kind 2 replaces the content lines by the text split at line feeds (a carriage
    // return before a line feed dropped; the last piece stays open unless the text ends in a
    // line feed) and the node holds lines. Other kinds do nothing.
    int setContentText(const char* text, int kind);
    // Kind 1: the text; kind 2: the lines joined by CR LF, one more after the last line unless
    // it is open; other kinds: empty.
    int getContentText(StrStore& out) const;

    // The value of the first attribute entry whose name equals the name exactly, or null (the
    // element-name entry has no value).
    const char* getAttribute(const char* name) const;
    // That value as a decimal integer; -1 when there is none.
    int getIntAttribute(const char* name) const;
    // The element name, or null.
    const char* getName() const;

    TolvNodeClass* getChild(int index) const;
    TolvNodeClass* getFirstChild() const { return getChild(0); }
    int getChildCount() const;
    int hasChildren() const { return getChildCount() > 0 ? 1 : 0; }
    // The attribute entries after the element name.
    int getAttributeCount() const;
    TolvNodeClass* getParent() const { return parent; }
    int getKind() const { return kind; }
    const FileStore* getContentLines() const { return contentLines; }
    ErrorStore& getErrorStore() { return errors; }

    // Reads one node from the text at its cursor. Flag bit 1 first moves the cursor to the
    // start of the text. 0 a node was read, 1 a closing tag is next (nothing read), -1 no text
    // (none given, or the text has ended), -2 a child failed (or the text ended inside the
    // element), -3 a closing tag was wrong.
    int LoadNodeTree(FileStore* text, int flags);
    // Writes the node and its subtree as markup; -1 without a target.
    int writeTree(FileStore* target) const;

private:
    int load(FileStore* text, int flags, int depth);
    StrStoreEx* nameEntry() const;
    StrStoreEx* newEntry(const char* name, const char* value, int noValue);

    int kind;
    PointerArrayManager* children;
    FileStore* contentLines;
    StrStoreEx* contentText;
    PointerArrayManager* attributes;
    TolvNodeClass* parent;
    ErrorStore errors;
};
