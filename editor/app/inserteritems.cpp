// The items of an inserter toolbar and the reader of their configuration file.
#include "editor/app/inserteritems.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "editor/app/storehelpers.h"
#include "foundation/filestore.h"
#include "platform/smallfile.h"

// Fills in what the configuration left out. The caption must be settled before the hint, because
// an empty hint is copied from it and then loses its bars: with only the insert text "<b>|</b>",
// the caption is "<b>|</b>" and the hint "<b></b>".
void ticlass::FillDefaults()
{
    if (Flags & Separator) {
        Caption = "-";
        return;
    }
    if (Caption.getStringLength() == 0) Caption = GetDisplayText();
    if (Hint.getStringLength() == 0) {
        Hint = Caption;
        Hint.replaceAll("|", "", 1);
    }
}

// Copies the insert text without tabs, carriage returns and backspaces. The bar stays in.
StrStore ticlass::GetDisplayText() const
{
    if (Flags & Separator) return StrStore("-");
    StrStore text;
    const char* s = InsertText.getString();
    for (int i = 0; i < InsertText.getStringLength(); ++i)
        if (s[i] != 9 && s[i] != 13 && s[i] != 8) text << s[i];
    return text;
}

// Splits the insert text at its first bar into what goes before and after the insertion point:
// "<b>|</b>" gives "<b>" and "</b>". Any later bar stays in End; without a bar, End is emptied.
void ticlass::GetInsertion(bool Xhtml, StrStore& Start, StrStore& End, int& InsertFlags) const
{
    InsertFlags = Flags & (PressEnter | KeepCase);
    // This flag keeps the case for XHTML documents only; KeepCase itself holds for both kinds.
    if (Xhtml && (Flags & XHTMLKeepCase)) InsertFlags |= KeepCase;
    const char* text = InsertText.getString();
    const char* bar = std::strchr(text, '|');
    if (bar) {
        Start.setPiece(text, static_cast<int>(bar - text));
        End = bar + 1;
    } else {
        Start = InsertText;
        End.clear();
    }
    if (!Xhtml || !(Flags & XHTMLClose)) return;
    // The last ">" of End is closed if it has one, otherwise that of Start: "<br>" without a bar
    // becomes "<br />", while "<p>|<br>" changes only its End.
    if (End.getStringLength() == 0 || replaceLastNoCase(End, ">", " />") != 1) replaceLastNoCase(Start, ">", " />");
}

// The list holds untyped pointers and calls this to free an item, so only ticlass objects made
// with new may be put in it.
int deleteInserterItem(void* item)
{
    delete static_cast<ticlass*>(item);
    return 1;
}

namespace {

const char StartElement[] = "qortaginserterconfiguration";
const char EndElement[] = "/qortaginserterconfiguration";

// What the first markup of a line is.
enum LineKind { Blank, Element, PlainText };

// The line's first element name and the place after it; a comment counts as a blank line.
// HasAttributes is false when the name ended the tag.
LineKind firstElement(const StrStore& line, StrStore& name, int& cursor, bool& hasAttributes)
{
    cursor = 0;
    const int r = getNextTagName(line, &cursor, name, 3);
    if (r == 2 || r == 1) return Blank;
    if (r != 0) return PlainText;
    // Set only for an element, so callers must look at the returned kind first. After "<tag>" the
    // character before the cursor is ">", which means there is nothing to read.
    hasAttributes = cursor > 0 && cursor <= line.getStringLength() && line.getString()[cursor - 1] != '>';
    return Element;
}

// Reads the attributes up to the end of the tag, handing each to Take. False at a malformed
// one.
template <class F>
bool readAttributes(const StrStore& line, int cursor, F Take)
{
    StrStore name, value;
    for (;;) {
        // Attributes ahead of a malformed one have already been handed to Take, so the caller must
        // discard what it filled.
        const int r = getNextAttribute(line, cursor, name, value);
        if (r == 1) return true;
        if (r != 0) return false;
        Take(name, value);
    }
}

}  // namespace

int LoadInserterConfiguration(PointerArrayManager*& Items, const char* FileName)
{
    if (!Items) Items = new (std::nothrow) PointerArrayManager(deleteInserterItem);
    if (!Items) return InserterNoList;
    // The list is emptied before the file is touched, so a failed load never leaves the earlier
    // configuration showing.
    Items->clear(1, 0);

    if (!FileName) return InserterCannotOpen;
    // Read without blocking, a regular file only, and not at all when it is too large.
    const qor::platform::SmallFile read = qor::platform::readSmallFile(FileName, InserterFileLimit);
    if (!read.ok) {
        // This second look at the file only chooses which reason to report.
        struct stat st;
        if (::stat(FileName, &st) != 0) return InserterCannotOpen;
        if (!S_ISREG(st.st_mode)) return InserterNotAFile;
        return uint64_t(st.st_size) > InserterFileLimit ? InserterTooLarge : InserterCannotOpen;
    }
    FileStore file;
    // fmemopen may refuse a size of zero, so an empty file skips it. The stream reads straight
    // from the text, which must outlive it.
    if (!read.text.empty()) {
        FILE* bytes = ::fmemopen(const_cast<char*>(read.text.data()), read.text.size(), "rb");
        if (!bytes || file.loadFile(bytes, 1) != 1) return InserterCannotOpen;
    }

    const int count = file.getNumberOfLines();
    int index = 0;
    StrStore line, name;
    int cursor = 0;
    bool hasAttributes = false;

    // Up to the start element.
    for (;; ++index) {
        if (index >= count) return InserterNoStart;
        line = file.getLineText(index);
        const LineKind kind = firstElement(line, name, cursor, hasAttributes);
        if (kind == PlainText) return InserterPlainText;
        if (kind == Blank || !name.isEqualNoCase(StartElement)) continue;
        // The start element's attributes are checked for form and otherwise ignored.
        if (hasAttributes && !readAttributes(line, cursor, [](const StrStore&, const StrStore&) {}))
            return InserterBadAttribute;
        // The break skips the loop's own increment, so the step past the start line is made here.
        ++index;
        break;
    }

    for (; index < count; ++index) {
        line = file.getLineText(index);
        // Only the first element of a line is read, so each item needs its own line.
        const LineKind kind = firstElement(line, name, cursor, hasAttributes);
        if (kind == PlainText) return InserterPlainText;
        if (kind == Blank) continue;
        if (name.isEqualNoCase(EndElement)) return InserterRead;
        if (!name.isEqualNoCase("tag")) continue;
        // Tested before the item is made: a list may reach the limit exactly, and the next tag
        // ends the load.
        if (Items->getCount() >= InserterItemLimit) return InserterTooManyItems;

        auto* item = new (std::nothrow) ticlass();
        if (!item) return InserterNoList;
        const bool wellFormed =
            !hasAttributes || readAttributes(line, cursor, [item](const StrStore& n, const StrStore& v) {
                // Unknown attributes are ignored, and a repeated one takes its last value.
                if (n.isEqualNoCase("caption"))
                    item->Caption = v;
                else if (n.isEqualNoCase("menu"))
                    item->Menu = v;
                else if (n.isEqualNoCase("inserttext"))
                    item->InsertText = v;
                else if (n.isEqualNoCase("hint"))
                    item->Hint = v;
                else if (n.isEqualNoCase("flags"))
                    item->Flags = static_cast<int>(std::atol(v.getString()));
                else if (n.isEqualNoCase("command"))
                    item->Command = static_cast<int>(std::atol(v.getString()));
            });
        if (!wellFormed) {
            delete item;
            return InserterBadAttribute;
        }
        if (item->Flags & ticlass::FileKeepCase) item->Flags |= ticlass::KeepCase;
        // Runs after all attributes are in, since the defaults depend on the insert text and the
        // flags.
        item->FillDefaults();
        if (Items->addPointer(item, nullptr) < 0) {
            // The list did not take the item, so it is still ours to free.
            delete item;
            return InserterNoList;
        }
    }
    // The items read so far remain in the list, although the result reports failure.
    return InserterNoEnd;
}

std::string InserterLoadReason(int Result)
{
    switch (Result) {
        case InserterCannotOpen: return "The file cannot be opened.";
        case InserterNoStart: return "The file has no <qortaginserterconfiguration> element.";
        case InserterNoEnd: return "The file ends before </qortaginserterconfiguration>.";
        case InserterBadAttribute: return "A line holds a malformed attribute.";
        case InserterPlainText: return "A line holds text outside of any element.";
        case InserterNotAFile: return "It is not a regular file (a named pipe, a device or a folder).";
        case InserterTooLarge:
            // The shift turns bytes into whole megabytes: 1048576 gives 1.
            return "The file is larger than " + std::to_string(InserterFileLimit >> 20) +
                   " MB, the most an inserter's file may hold.";
        case InserterTooManyItems:
            return "The file holds more than " + std::to_string(InserterItemLimit) +
                   " items, the most an inserter may show.";
        default: return "The items could not be made.";
    }
}
