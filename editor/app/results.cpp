// A document's validation result as the editor shows it: messages, their bookmarks and line
// marks, the Messages list and its sort order, and the export to the clipboard.
#include "editor/app/results.h"

#include "components/editor/syntax/zcparser.h"
#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/mainwindow.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/recordpool.h"
#include "editor/app/validate.h"
#include "engine_api/valueids.h"
#include "platform/visual/clipbrd.h"
#include "platform/visual/forms.h"

#include <strings.h>
#include <QString>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

int ErrorLineStyle = -1;
int WarningLineStyle = -1;
int MessageLineStyle = -1;
bool BookmarkLimitNoticeShown = false;

namespace {

const char* const ProductAddress = "https://qor.velmora.example/";

// Which counter of the list holds the loaded mark (beyond the thirteen counters).
const int LoadedMark = 13;

bool isLoaded(PointerArrayManager* m) { return m && m->getUserValue(LoadedMark) == 1; }
void setLoaded(PointerArrayManager* m, bool on)
{
    if (m) m->setUserValue(LoadedMark, on ? 1 : 0);
}

int counter(PointerArrayManager* m, int n)
{
    const int v = m ? m->getUserValue(n) : -1;
    return v < 0 ? 0 : v;
}

int groupCompare(const void* key, const void* item)
{
    return strcasecmp(static_cast<const char*>(key), static_cast<const StrStore*>(item)->getString());
}

void addGroup(PointerArrayManager* list, const StrStore& name)
{
    if (list->findPointer(name.getString(), groupCompare) >= 0) return;
    const int at = list->findSortedPosition(name.getString(), groupCompare);
    list->insertPointer(new StrStore(name), at < 0 ? list->getCount() : at);
}

int typeRank(const StrStore& name)
{
    static const char* const ranks[] = {"Error", "Warning", "Message", "Comment"};
    for (int i = 0; i < 4; ++i)
        if (name.isEqualNoCase(ranks[i])) return i + 1;
    return -1;
}

int lineKey(const msginfoclass* m) { return m->linetext.getStringLength() ? m->line : 999999999; }

// The structure text of the result `handle` (empty for a negative handle): read-only, with
// the global editor options and HTML highlighting. `error` gets -2 when the text's line count
// is negative, -1 when a line is missing, else 0.
TMySource* makeStructureSource(int handle, int& error)
{
    error = 0;
    auto* source = new TMySource(Application);
    source->SetUseGlobalOptions(true);
    if (prg && prg->vol) source->SetSyntaxParser(prg->vol->HTMLParser);
    if (handle >= 0) {
        const int n = EngineApi.QorGetIntegerEZ(handle, qorapi::ValueSecondTextLineCount);
        if (n < 0) error = -2;
        TMemoLines lines;
        for (int i = 0; i < n; ++i) {
            const char* s = EngineApi.QorGetString2(handle, qorapi::ValueSecondTextLine, i);
            if (!s) {
                error = -1;
                break;
            }
            lines.push_back(Utf8ToMemo(s));
        }
        source->LoadFromStrings(lines);
    }
    source->SetROnly(true);
    return source;
}

}  // namespace

// Each row's key is worked out once instead of at every comparison (a type's rank is a search
// by name, a text's key a conversion and a case fold).
void SortMessageRows(std::vector<msginfoclass*>& rows, int mode)
{
    const bool up = (mode & SortAscending) != 0;
    const bool byText = !(mode & (SortByType | SortByLine)) && (mode & SortByText);
    if (!(mode & (SortByType | SortByLine | SortByText))) return;
    struct Row {
        msginfoclass* message;
        int key;      // the rank or the line
        int line;     // the line key, for ties of texts
        QString text; // case-folded, when sorting by text
    };
    std::vector<Row> keyed;
    keyed.reserve(rows.size());
    for (msginfoclass* m : rows)
        keyed.push_back({m, (mode & SortByType) ? typeRank(m->typename_) : lineKey(m), lineKey(m),
                         byText ? QString::fromUtf8(m->text.getString()).toCaseFolded() : QString()});
    auto sign = [up](long d) { return d == 0 ? 0 : ((d < 0) == up ? -1 : 1); };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Row& a, const Row& b) {
        if (!byText) return sign(long(a.key) - long(b.key)) < 0;
        const int c = sign(QString::localeAwareCompare(a.text, b.text));
        return (c != 0 ? c : sign(long(a.line) - long(b.line))) < 0;
    });
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].message;
}

void* msginfoclass::operator new(size_t Bytes) { return NewPooledRecord(Bytes); }

void msginfoclass::operator delete(void* Record) noexcept { DeletePooledRecord(Record); }

namespace {

// The characters of a UTF-8 line before byte offsets asked for in rising order, counted on
// from the offset asked for last instead of from the line's start: one line can carry
// thousands of messages.
class LineCharacters {
public:
    explicit LineCharacters(const std::string& Utf8) : utf8_(Utf8) {}
    // Starts again at the line's start (its text changed).
    void Reset()
    {
        bytes_ = 0;
        chars_ = 0;
    }
    int Before(int Bytes)
    {
        const size_t n = std::min(size_t(std::max(Bytes, 0)), utf8_.size());
        if (n < bytes_) Reset();
        for (; bytes_ < n; ++bytes_)
            if ((static_cast<unsigned char>(utf8_[bytes_]) & 0xC0) != 0x80) ++chars_;
        // Bytes beyond the line count one character each, so that a column past the end stays
        // there.
        return chars_ + (Bytes > int(n) ? Bytes - int(n) : 0);
    }

private:
    const std::string& utf8_;
    size_t bytes_ = 0;
    int chars_ = 0;
};

}  // namespace

int CharIndexOfByte(const std::string& utf8, int bytes) { return LineCharacters(utf8).Before(bytes); }

int DeleteMessageInfo(void* item)
{
    delete static_cast<msginfoclass*>(item);
    return 1;
}

int DeleteGroupName(void* item)
{
    delete static_cast<StrStore*>(item);
    return 1;
}

msginfoclass::~msginfoclass()
{
    if (bookmark >= 0 && owner && owner->source) {
        TMemoPoint pt;
        if (owner->source->FindBookMark(bookmark, pt)) owner->source->ClearBookmark(bookmark);
    }
}

int fileinfoclass::SetResult(int handle, int)
{
    if (handle < 0) return -1;
    if (handle == result) return 0;
    ClearResults();
    result = handle;
    auto count = [handle](int id) {
        const int n = EngineApi.QorGetIntegerEZ(handle, id);
        return n < 0 ? 0 : n;
    };
    resultcounts = {count(qorapi::ValueErrorCount), count(qorapi::ValueWarningCount),
                    count(qorapi::ValueMessageCount), count(qorapi::ValueCommentCount)};
    ReadResultTexts(handle, 2 | 4);
    UpdateFileType();
    return 0;
}

int fileinfoclass::ReadResultTexts(int handle, int flags)
{
    int r = 0;
    if (!(flags & 4) && source) {
        source->Clear();
        const int n = EngineApi.QorGetIntegerEZ(handle, qorapi::ValueFirstTextLineCount);
        if (n < 0) r = -2;
        TMemoLines lines;
        for (int i = 0; r == 0 && i < n; ++i) {
            const char* s = EngineApi.QorGetString2(handle, qorapi::ValueFirstTextLine, i);
            if (!s) {
                r = -1;
                break;
            }
            lines.push_back(Utf8ToMemo(s));
        }
        source->LoadFromStrings(lines);
        source->JumpTo(0, 0);
        source->ClearUndoBuffer();
        if (flags & 1) SetModified(true);
    }
    if (flags & 2) {
        delete structuresource;
        structuresource = nullptr;
        structurepending = true;
        structurehandle = handle;
        // The structure text is a whole copy of the page: highlighting it costs more than the
        // rest of reading a result, and most validations never show it. It is made when first
        // asked for, from the result the document keeps until its results are cleared; a
        // handle the document does not keep may be gone by then, so its text is read now.
        if (handle < 0 || handle != result) {
            structurepending = false;
            int error = 0;
            structuresource = makeStructureSource(handle, error);
            if (r == 0) r = error;
        }
    }
    return r;
}

TMySource* fileinfoclass::StructureSource()
{
    if (structuresource || !structurepending) return structuresource;
    structurepending = false;
    int error = 0;
    structuresource = makeStructureSource(structurehandle, error);
    return structuresource;
}

int fileinfoclass::ReadMessages(int flags)
{
    if (flags & 0x40) SniffDoctype();
    if (!(flags & 8)) return 0;
    if (isLoaded(messages)) return 3;
    // The window heard that these records go when the result was cleared; what it still
    // holds of them it finds out of date by the generation.
    ++messagesgeneration;
    messages->clear(0, 0);
    groups->clear(0, 0);
    stylegroups->clear(0, 0);
    for (int c = 0; c <= 12; ++c) messages->setUserValue(c, 0);
    if (result < 0) {
        setLoaded(messages, true);
        return 4;
    }
    const int intf2 = (prg && prg->intf) ? prg->intf->Flags2V45 : 0;
    const int n = EngineApi.QorGetIntegerEZ(result, qorapi::ValueKeptMessageCount);
    messages->setUserValue(CounterAll, n < 0 ? 0 : n);
    int counters[13] = {};
    messages->reserve(n > 0 ? n : 0);
    // The line the engine was given, as it was given, for the line of the last message: a
    // page's messages come line by line, often several on one line.
    std::string utf8;
    int utf8Line = -1;
    LineCharacters characters(utf8);
    // Kind names, asked of the engine once per kind (a page has four kinds and thousands of
    // messages) and kept as copies: the engine's answer lasts only until its next call.
    std::map<int, StrStore> kindNames;
    RecordBlockScope block(size_t(n > 0 ? n : 0), sizeof(msginfoclass));
    for (int i = 1; i <= n; ++i) {
        auto* m = new msginfoclass;
        messages->addPointer(m, nullptr);
        m->owner = this;
        m->index = i;
        m->kind = EngineApi.QorGetInteger2EZ(result, qorapi::ValueMessageKind, i);
        m->line = EngineApi.QorGetInteger2EZ(result, qorapi::ValueMessageLine, i);
        const int bytepos = EngineApi.QorGetInteger2EZ(result, qorapi::ValueMessageCharPosition, i);
        const int bytelen = EngineApi.QorGetInteger2EZ(result, qorapi::ValueMessageCharLength, i);
        m->msgflags = EngineApi.QorGetInteger2EZ(result, qorapi::ValueMessageGroupFlags, i);
        if (m->msgflags < 0) m->msgflags = 0;
        // Each text is copied before the next call.
        m->text = EngineApi.QorGetString2(result, qorapi::ValueMessageText, i);
        m->group = EngineApi.QorGetString2(result, qorapi::ValueMessageSecondText, i);
        auto name = kindNames.find(m->kind);
        if (name == kindNames.end())
            name = kindNames.emplace(m->kind, EngineApi.QorGetString6(qorapi::ValueMessageKindName, m->kind))
                       .first;
        m->typename_ = name->second;
        // The engine counts bytes of the UTF-8 line it was given; the editor counts characters.
        m->charpos = bytepos;
        m->charlength = bytelen;
        if (bytepos >= 1 && m->line >= 1 && source && m->line <= source->GetStrCount()) {
            if (m->line != utf8Line) {
                utf8.clear();
                source->GetStoredText(m->line - 1).AppendUtf8(utf8);
                utf8Line = m->line;
                characters.Reset();
            }
            const int start = characters.Before(bytepos - 1);
            m->charpos = start + 1;
            if (bytelen >= 1) {
                LineCharacters end = characters;
                m->charlength = end.Before(bytepos - 1 + bytelen) - start;
            }
        }
        const bool style = (m->msgflags & MessageGroupStyleSheet) != 0;
        const bool grouped = m->group.getStringLength() > 0;
        m->shown = (!grouped || (style && (intf2 & interfaceclass::IncludeStyleMessages)) ||
                    (grouped && (intf2 & interfaceclass::IncludeGroupedMessages)))
                       ? 1
                       : 0;
        if (grouped) addGroup(style ? stylegroups : groups, m->group);
        int slot = -1;
        switch (m->kind) {
            case MessageKindError: m->image = 0, slot = 0; break;
            case MessageKindWarning: m->image = 1, slot = 1; break;
            case MessageKindMessage: m->image = 2, slot = 2; break;
            case MessageKindComment: m->image = 3, slot = 3; break;
            default: break;
        }
        if (slot >= 0) {
            if (m->shown) ++counters[CounterListedErrors + slot];
            if (style)
                ++counters[CounterStyleErrors + slot];
            else if (grouped)
                ++counters[CounterGroupedErrors + slot];
        }
        if (m->line >= 1) m->linetext = m->line;
    }
    for (int c = 1; c <= 12; ++c) messages->setUserValue(c, counters[c]);
    setLoaded(messages, true);
    SetMessageBookmarks();
    return 0;
}

int fileinfoclass::SetMessageBookmarks()
{
    if (!source) return -1;
    int next = FirstMessageBookmark;
    bool exceeded = false;
    {
        TMemoUpdateScope scope(source, 46);
        for (int i = 0; i < messages->getCount(); ++i) {
            auto* m = static_cast<msginfoclass*>(messages->getPointer(i));
            if (!m || m->line < 1) continue;
            if (next > LastMessageBookmark) {
                exceeded = true;
                break;
            }
            m->bookmark = next++;
            source->ClearBookmark(m->bookmark);
            source->FSetBookMark(std::min(m->line, source->GetStrCount()) - 1, m->bookmark);
        }
    }
    if (exceeded && !BookmarkLimitNoticeShown) {
        BookmarkLimitNoticeShown = true;
        CurrentMainWindow().ShowNotice(
            "The maximum number of bookmarks has been exceeded. This is usually caused by more messages "
            "than can be "
            "properly bookmarked. Clicking on some messages may not take you to the correct location in "
            "the "
            "document. One possible solution to this problem is to reduce the maximum number of errors "
            "and/or "
            "warnings ZEVE Rezevazev will generate before aborting. This can be set in the Validator "
            "Engine "
            "Options. This message is only displayed once per session.",
            "ZEVE Rezevazev: Maximum Number of Bookmarks Exceeded", NoticeInformation | NoticeNoStatus);
    }
    MarkMessageLines();
    return 0;
}

int fileinfoclass::UpdateMessageLines()
{
    if (result < 0) return -1;
    ReadMessages(8);
    TMemoPoint pt;
    for (int i = 0; i < messages->getCount(); ++i) {
        auto* m = static_cast<msginfoclass*>(messages->getPointer(i));
        if (!m || m->bookmark < 0 || !source || !source->FindBookMark(m->bookmark, pt)) continue;
        m->line = pt.Y + 1;
        EngineApi.QorSetInteger2(result, qorapi::ValueMessageLine, m->index, m->line);
        m->linetext = m->line;
    }
    return 0;
}

int fileinfoclass::MarkMessageLines()
{
    if (!source) return -1;
    const bool loaded = isLoaded(messages);
    const int f = (prg && prg->cfg) ? prg->cfg->Flags40 : 0;
    TMemoUpdateScope scope(source, 68);
    ::ClearLineStyles(source);
    if (!loaded) return 3;
    const int count = source->GetStrCount();
    for (int i = 0; i < messages->getCount(); ++i) {
        auto* m = static_cast<msginfoclass*>(messages->getPointer(i));
        if (!m || m->line < 1 || m->line > count) continue;
        const int l = m->line - 1;
        const int now = source->GetLineTextStyle(l);
        if (m->kind == MessageKindError && (f & prgconfigclass::HighlightErrorLines) && ErrorLineStyle >= 0)
            source->SetLineTextStyle(l, uint8_t(ErrorLineStyle));
        else if (m->kind == MessageKindWarning && (f & prgconfigclass::HighlightWarningLines) &&
                 WarningLineStyle >= 0 && now != ErrorLineStyle)
            source->SetLineTextStyle(l, uint8_t(WarningLineStyle));
        else if (m->kind == MessageKindMessage && (f & prgconfigclass::HighlightMessageLines) &&
                 MessageLineStyle >= 0 && now != ErrorLineStyle && now != WarningLineStyle)
            source->SetLineTextStyle(l, uint8_t(MessageLineStyle));
    }
    return 0;
}

int fileinfoclass::ClearResults(ResultPages pages)
{
    CurrentMainWindow().ResultGoing(this);
    setLoaded(messages, false);
    ::ClearLineStyles(source);
    FreeEngineHandle(result, 0);
    result = -1;
    resultcounts = {};
    delete structuresource;
    structuresource = nullptr;
    structurepending = false;
    if (pages == ResultPages::Refreshed) CurrentMainWindow().ResultChanged(this, {});
    return 0;
}

int fileinfoclass::GetResultInfo(ResultInfo what)
{
    switch (what) {
        case ResultInfo::KeptMessages:
            return result < 0 ? -1 : EngineApi.QorGetIntegerEZ(result, qorapi::ValueKeptMessageCount);
        case ResultInfo::ListedErrorsAndWarnings:
            if (result < 0) return -1;
            ReadMessages(8);
            return counter(messages, CounterListedErrors) + counter(messages, CounterListedErrors + 1);
        case ResultInfo::DefaultSortMode:
            return (prg && prg->intf && (prg->intf->Flags2V45 & interfaceclass::SortByType)) ? 7 : 0;
    }
    return -1;
}

int fileinfoclass::GetStructurePosition(int structureLine, int flags)
{
    if (result < 0) return -1;
    if (flags & 1) return EngineApi.QorGetInteger2EZ(result, qorapi::ValueStructureLine, structureLine);
    if (flags & 2) return EngineApi.QorGetInteger2EZ(result, qorapi::ValueStructureColumn, structureLine);
    return -1;
}

DocumentResult fileinfoclass::Result(ResultParts parts)
{
    DocumentResult r;
    ReadMessages(8);
    if (result < 0) return r;
    r.present = true;
    r.counts = resultcounts;
    for (int page = 0; page < ResultsPageCount; ++page)
        for (int k = 0; k < 4; ++k)
            r.pageCounts[page][k] = counter(messages, CounterListedErrors + 4 * page + k);
    if (parts.testFlag(ResultPart::ListedMessages)) {
        r.listed.reserve(size_t(messages->getCount()));
        for (int i = 0; i < messages->getCount(); ++i) {
            auto* m = static_cast<msginfoclass*>(messages->getPointer(i));
            if (m && m->shown) r.listed.push_back(m);
        }
    }
    return r;
}

int fileinfoclass::SortByColumn(int column)
{
    static const int bits[3] = {SortByType, SortByLine, SortByText};
    if (column < 0 || column > 2) return -1;
    const int bit = bits[column];
    if (sortmode & bit)
        sortmode ^= SortAscending;
    else
        sortmode = bit | SortAscending;
    sortmode |= SortOn;
    return 0;
}

int fileinfoclass::ExportMessagesToClipboard(int)
{
    ReadMessages(8);
    // Each piece is a line of its own; the line feeds inside a piece stay as they are.
    std::string text;
    auto add = [&text](const std::string& piece) {
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += piece;
    };
    std::string head = "\nValidator message export for \"";
    head.append(filename.getString()).append("\":");
    add(head);
    head = "Generated by Qor ZEVE Rezevazev Lite v3.50 (";
    head.append(ProductAddress).append(")\n\n");
    add(head);
    for (int i = 0; i < messages->getCount(); ++i) {
        auto* m = static_cast<msginfoclass*>(messages->getPointer(i));
        if (!m) continue;
        std::string piece = std::to_string(i + 1) + ". " + m->typename_.getString();
        if (m->line >= 1) piece += " in line " + std::to_string(m->line);
        if (m->charpos >= 1) piece += " at character " + std::to_string(m->charpos);
        piece += std::string(": ") + m->text.getString() + "\n\n";
        add(piece);
    }
    Clipboard()->SetAsText(text);
    return 0;
}
