// The text buffer's line store, update protocol, line attributes, names and registry.
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_encoding.h"
#include "components/editor/buffer/zcstring_lines.h"
#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zcstring_session.h"

#include "components/base/zcsystem_parser.h"
#include "components/editor/buffer/zctemplates.h"
#include "foundation/utf8.h"
#include "platform/classes/sysutils.h"
#include "platform/uiservice.h"

#include <malloc.h>

#include <QChar>

#include <algorithm>

// Keeps a text document as a table of pointers to line records and reports changes to its
// listeners in batches. A change is made between BeginUpdate and EndUpdate: the outermost
// BeginUpdate notes the selection, caret, line count and modified flag, the code in between sets
// bits in MemoState and widens a range of changed lines, and the outermost EndUpdate compares,
// settles the selection and sends one notification. The line store itself does not notify; it only
// corrects the edited range in its owner. Replacing the whole text goes through replaceText, which
// also resets the positions and empties the undo buffer.
QOR_IMPLEMENT_CLASS(TCustomMemoSource, TComponent, "Zcstring") {}

const TTypeInfo TypeInfoTBlockOption =
    MakeEnumType("TBlockOption", {"bkStreamSel", "bkBlockSel", "bkNone", "bkBoth"});
const TTypeInfo TypeInfoTOutFormatType = MakeEnumType("TOutFormatType", {"ofWindows", "ofMac", "ofUnix"});

namespace {
const TTypeInfo TypeInfoTGetBackupNameEvent = MakeMethodType("TGetBackupNameEvent");
const TTypeInfo TypeInfoTGetSelectionTypeEvent = MakeMethodType("TGetSelectionTypeEvent");
const TTypeInfo TypeInfoTSearchExceptionEvent = MakeMethodType("TSearchExceptionEvent");
const TTypeInfo TypeInfoTPasteFromClipboardEvent = MakeMethodType("TPasteFromClipboardEvent");
const TTypeInfo TypeInfoTCreateDialogEvent = MakeMethodType("TCreateDialogEvent");
}  // namespace

// Stream order matters on reading: the options come before the tab stops and the lines, and
// the code templates before the name of their set.
QOR_IMPLEMENT_CLASS(TMemoSource, TCustomMemoSource, "Zcstring")
{
    using M = TMemoSource;
    b.Str("Version", &M::GetVersion, &M::SetVersion).Stored(false);
    b.Set("Options", &TypeInfoTStringsOptions, &M::GetOptions, &M::SetOptions);
    b.Obj("SyntaxParser", &M::GetSyntaxParser, &M::SetSyntaxParser, &TSimpleParser::StaticClass);
    b.Str("TabStops", &M::GetTabStops, &M::SetTabStops);
    b.Str("Delimeters", &M::GetDelimeters, &M::SetDelimeters);
    b.Obj("Lines", &M::GetLines, &M::SetLines, &TExternalStrings::StaticClass);
    b.Bool("ReadOnly", &M::ReadOnly, &M::SetROnly);
    b.Int("BlockIndent", &M::BlockIndent, &M::SetBlockIndent).Default(1);
    b.Int("SpacesInTab", &M::SpacesInTab, &M::SetSpacesInTab);
    b.Obj("CodeTemplates", &M::GetCodeTemplates, &M::SetCodeTemplates, &TMemoCodeTemplates::StaticClass);
    b.Str("TemplatesType", &M::GetTemplatesType, &M::SetTemplatesType);
    b.Bool("HighlightUrls", &M::HighlightUrls, &M::SetHighLightUrls);
    b.Enum("BlockOption", &TypeInfoTBlockOption, &M::BlockOption, &M::SetBlockOption).Default(bkBoth);
    // New documents here get LF line ends: the default must be what the constructor gives, or
    // a buffer saved with the default would load with another value.
    b.Enum("OutFormat", &TypeInfoTOutFormatType, &M::OutFormat, &M::SetOutFormat).Default(ofUnix);
    b.Bool("AllowUndo", &M::GetAllowUndo, &M::SetAllowUndo).Default(1);
    b.Int("UndoLimit", &M::GetUndoLimit, &M::SetUndoLimit).Default(0);
    b.Event("OnGetBackupName", &M::OnGetBackupName, &M::OnGetBackupName, &TypeInfoTGetBackupNameEvent);
    b.Event("OnGetSelectionType", &M::OnGetSelectionType, &M::OnGetSelectionType,
            &TypeInfoTGetSelectionTypeEvent);
    b.Event("OnSearchException", &M::OnSearchException, &M::OnSearchException,
            &TypeInfoTSearchExceptionEvent);
    b.Event("OnPasteFromClipboard", &M::OnPasteFromClipboard, &M::OnPasteFromClipboard,
            &TypeInfoTPasteFromClipboardEvent);
    b.Event("OnCreateDialog", &M::OnCreateDialog, &M::OnCreateDialog, &TypeInfoTCreateDialogEvent);
    b.Bool("UseGlobalOptions", &M::GetUseGlobalOptions, &M::SetUseGlobalOptions);
}

void TMemoSource::SetLines(TStrings* Value)
{
    // The lines are copied into the existing list, so the caller keeps its own object. Null and
    // the list itself are ignored.
    if (Value && Value != Lines()) Lines()->Assign(Value);
}

bool TCustomMemoSource::MemoNotify(TObject*, TMessage&) { return true; }

// ---- characters ------------------------------------------------------------------------------

char32_t MemoUpCase(char32_t C)
{
    // ASCII is settled without a table lookup: 'a' is 97 and becomes 65. The mapping is one code
    // point to one code point, so changing case cannot change the length of a line.
    if (C < 128) return (C >= 'a' && C <= 'z') ? C - 32 : C;
    const char32_t u = QChar::toUpper(C);
    return u;
}

char32_t MemoLowCase(char32_t C)
{
    if (C < 128) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
    return QChar::toLower(C);
}

TMemoString Utf8ToMemo(const std::string& S)
{
    TMemoString r;
    // The byte count is an upper bound, as each code point takes at least one byte. Bytes that do
    // not decode become U+FFFD instead of ending the conversion.
    r.reserve(S.size());
    for (size_t i = 0; i < S.size();) {
        const char32_t c = utf8::next(S, i);
        r.push_back(c == utf8::Invalid ? 0xFFFD : c);
    }
    return r;
}

std::string MemoToUtf8(const TMemoString& S)
{
    std::string r;
    r.reserve(S.size());
    for (char32_t c : S) utf8::append(r, c);
    return r;
}

// A line end closes a line and does not open another: "a\r\n\nb" gives "a", "" and "b", while
// "a\n" gives only "a". Empty text gives no lines at all.
TMemoLines SplitMemoLines(const TMemoString& Text)
{
    TMemoLines r;
    size_t start = 0;
    const size_t n = Text.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t c = Text[i];
        if (c == U'\r' || c == U'\n') {
            r.emplace_back(Text, start, i - start);
            // CR LF is one line end; without this step the LF would add an empty line after each
            // CR.
            if (c == U'\r' && i + 1 < n && Text[i + 1] == U'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) r.emplace_back(Text, start, n - start);
    return r;
}

// ---- the UI seams ----------------------------------------------------------------------------

namespace {
TMemoSourceUI& defaultUI()
{
    // Created on first use, so it is there whatever the order in which other static objects are
    // initialised.
    static TMemoSourceUI ui;
    return ui;
}
}  // namespace

void TMemoSourceUI::ShowInfo(const std::string& Text)
{
    qor::platform::uiService().messageBox(0, "Information", Text,
                                          qor::platform::MB_OK | qor::platform::MB_ICONINFORMATION);
}

TMemoClipboard& MemoClipboard()
{
    TMemoSession& s = MemoSession();
    return s.Clipboard ? *s.Clipboard : s.LocalClipboard;
}
TMemoClipboard* SetMemoClipboard(TMemoClipboard* Clipboard)
{
    // The previous clipboard is returned so that a caller can put it back afterwards. Null brings
    // back the session's local one.
    return std::exchange(MemoSession().Clipboard, Clipboard);
}
TMemoSourceUI& MemoSourceUI()
{
    TMemoSourceUI* ui = MemoSession().UI;
    return ui ? *ui : defaultUI();
}
TMemoSourceUI* SetMemoSourceUI(TMemoSourceUI* UI) { return std::exchange(MemoSession().UI, UI); }

// ---- positions -------------------------------------------------------------------------------

TPosition::TPosition(TCustomMemoSource* Owner) : owner_(Owner)
{
    // Being on the owner's list is what lets replaceText reset this position and the owner's
    // destructor delete it. A position still listed when its owner dies must therefore have been
    // made with new.
    if (owner_) owner_->Positions.push_back(this);
}

TPosition::~TPosition()
{
    // The owner's destructor clears owner_ before it deletes a position, which then leaves the
    // list alone.
    if (owner_) {
        auto& v = owner_->Positions;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

// ---- line store ------------------------------------------------------------------------------

// A document of empty lines costs its records, the table of them and, while it loads, the list
// the lines were split into: this size keeps that under 64 bytes a line.
static_assert(sizeof(TStringItem) <= 40, "a line record grew: every line of every document pays for it");

TInternalStrings::~TInternalStrings() { dropAll(); }

// Makes sure the current block has room for N more records. New blocks grow with the document, an
// eighth of its lines but between 64 and 4096: at 8,000 lines a block takes 1,000 records, at
// 80,000 it takes 4096. A larger N is met in full.
void TInternalStrings::reserveItems(size_t N)
{
    if (N <= blockLeft_) return;
    const size_t n = std::max<size_t>(N, std::clamp<size_t>(items_.size() / 8, 64, 4096));
    const size_t bytes = n * sizeof(TStringItem);
    // The table gets its free slot before the block is obtained, so the push_back below cannot
    // throw and leak the block.
    blocks_.reserve(blocks_.size() + 1);
    // A large block is filled soon after: its pages go in place at once.
    void* at = bytes >= (size_t(1) << 17) ? MapFilled(bytes) : nullptr;
    // dropAll must release a block the way it was obtained, so the flag is kept with it. When no
    // mapping is made, the heap serves instead.
    const bool mapped = at != nullptr;
    if (!at) at = new unsigned char[bytes];
    blocks_.push_back({at, bytes, mapped});
    blockNext_ = static_cast<unsigned char*>(at);
    blockLeft_ = n;
}

TStringItem* TInternalStrings::newItem()
{
    void* at;
    // Dropped records form a linked list through their own memory: the first bytes of each hold
    // the address of the next. They are used up before new space is taken from the block.
    if (freeItems_) {
        at = freeItems_;
        freeItems_ = *static_cast<void**>(at);
    } else {
        reserveItems(1);
        at = blockNext_;
        blockNext_ += sizeof(TStringItem);
        --blockLeft_;
    }
    // Only the constructor runs here, as the memory belongs to a block. dropItem and dropAll call
    // the destructor by hand to match.
    return new (at) TStringItem;
}

void TInternalStrings::dropItem(TStringItem* It)
{
    // The destructor has to run first, because the link to the next free record is then written
    // over the same bytes.
    It->~TStringItem();
    *reinterpret_cast<void**>(It) = freeItems_;
    freeItems_ = It;
}

void TInternalStrings::dropAll()
{
    // Taken before the table is cleared, as the size would read 0 afterwards.
    const bool large = items_.size() >= TrimFromLines;
    // Records on the free list were destroyed when they were dropped, so only those in the table
    // still need their destructor. It must run before the blocks are released.
    for (TStringItem* it : items_) it->~TStringItem();
    items_.clear();
    for (const ItemBlock& b : blocks_)
        if (b.mapped)
            UnmapFilled(b.at, b.bytes);
        else
            delete[] static_cast<unsigned char*>(b.at);
    blocks_.clear();
    blockNext_ = nullptr;
    blockLeft_ = 0;
    freeItems_ = nullptr;
    // The records and the texts of a bulk load went back to the system with their mappings;
    // what a large document leaves in the heap (its lines' colours, the lines changed since)
    // goes back too, so that closing it does not leave the process tens of megabytes larger.
    // Only here, not after each large load: a trim hands back every free heap page, and the
    // next large piece of work (a tool's run) then pays a fault for each page it takes anew.
    // Not for small documents either: the trim walks the whole heap, so closing thousands of
    // small files would grow with every file still open.
    if (large) malloc_trim(0);
}

// Returns a copy of the line, passed through CheckForTabs unless KeepTabs is set; GetStored gives
// the text without that step. An index out of range gives an empty line.
TMemoString TInternalStrings::Get(int32_t i) const
{
    if (i < 0 || i >= Count()) return {};
    TMemoString s = items_[size_t(i)]->LineText.str();
    if (!KeepTabs) owner_->CheckForTabs(s);
    return s;
}

TMemoString TInternalStrings::GetStored(int32_t i) const { return GetStoredText(i).str(); }

const TLineText& TInternalStrings::GetStoredText(int32_t i) const
{
    // Gives the function something lasting to refer to when the index is out of range.
    static const TLineText empty;
    if (i < 0 || i >= Count()) return empty;
    return items_[size_t(i)]->LineText;
}

void TInternalStrings::Put(int32_t i, const TMemoString& S)
{
    if (i < 0 || i >= Count()) return;
    TStringItem* it = items_[size_t(i)];
    it->LineText = S;
    // New text makes the earlier parse of this line void, while its other state bits, such as
    // read-only, stay. Nothing is reported from here: the caller has to mark the line as changed.
    it->LineStates &= uint8_t(~isWasParsed);
}

void TInternalStrings::Insert(int32_t i, TLineText S)
{
    // An index equal to Count is allowed and appends.
    if (i < 0 || i > Count()) return;
    // Growing by half, and by at least 64, keeps repeated inserts cheap: 100 slots become 164,
    // 1,000 become 1,500. It also means the insert below cannot fail for lack of memory and lose
    // the record.
    if (items_.size() == items_.capacity())
        items_.reserve(items_.capacity() + std::max<size_t>(items_.capacity() / 2, 64));
    TStringItem* it = newItem();
    it->LineText = std::move(S);
    // Only pointers are shifted, so the records of the other lines keep their addresses.
    items_.insert(items_.begin() + i, it);
    owner_->LineCountChanged(i, 1);
}

void TInternalStrings::Delete(int32_t i)
{
    if (i < 0 || i >= Count()) return;
    dropItem(items_[size_t(i)]);
    items_.erase(items_.begin() + i);
    owner_->LineCountChanged(i, -1);
}

// Exchanges the records together with the blocks and the free list they live in; these must not be
// separated. The owner and KeepTabs stay as they are, so both stores should belong to the same
// source. It cannot fail, which lets SetLinesFromText use it as its last step.
void TInternalStrings::Swap(TInternalStrings& Other) noexcept
{
    items_.swap(Other.items_);
    blocks_.swap(Other.blocks_);
    std::swap(blockNext_, Other.blockNext_);
    std::swap(blockLeft_, Other.blockLeft_);
    std::swap(freeItems_, Other.freeItems_);
}

void TInternalStrings::Clear()
{
    dropAll();
    items_.shrink_to_fit();
    // The whole document counts as edited from here on. LineCountChanged leaves an end of MaxInt
    // alone, so later inserts do not disturb it.
    owner_->EditedFrom = 0;
    owner_->EditedTo = MaxInt;
}

void TInternalStrings::Assign(std::vector<TLineText>&& Lines)
{
    size_t i = 0;
    Assign(Lines.size(), [&](TLineText& Line) {
        if (i == Lines.size()) return false;
        Line = std::move(Lines[i++]);
        return true;
    });
    // Clearing would keep the vector's memory; swapping it with an empty one gives the memory back
    // now.
    std::vector<TLineText>().swap(Lines);
}

// Count only sizes the memory in advance. The number of lines is decided by Next, which is called
// until it returns false.
void TInternalStrings::Assign(size_t Count, const std::function<bool(TLineText&)>& Next)
{
    Clear();
    items_.reserve(Count);
    reserveItems(Count);
    for (TLineText line; Next(line);) {
        TStringItem* it = newItem();
        it->LineText = std::move(line);
        items_.push_back(it);
    }
}

TObject* TInternalStrings::GetObject(int32_t i) const
{
    TStringItem* it = Item(i);
    return it ? it->LineObject() : nullptr;
}

void TInternalStrings::PutObject(int32_t i, TObject* O)
{
    if (TStringItem* it = Item(i)) it->SetLineObject(O);
}

TMemoString TInternalStrings::GetTextStr() const
{
    // Lines are joined with CR LF and none follows the last, whereas GetText joins them with a
    // plain LF.
    TMemoString r;
    for (int32_t i = 0; i < Count(); ++i) {
        if (i) r += U"\r\n";
        r += items_[size_t(i)]->LineText.str();
    }
    return r;
}

// ---- construction ----------------------------------------------------------------------------

std::vector<TCustomMemoSource*>& TCustomMemoSource::MemoSources()
{
    static std::vector<TCustomMemoSource*> list;
    return list;
}

// Names are compared without regard to case. Sources are listed in the order they were
// constructed, so among equal names the oldest is returned; null means there is none.
TCustomMemoSource* TCustomMemoSource::MemoSourceByName(const std::string& Name)
{
    for (TCustomMemoSource* s : MemoSources())
        if (SameText(s->ObjectName, Name)) return s;
    return nullptr;
}

TCustomMemoSource::TCustomMemoSource(TComponent* AOwner) : TComponent(AOwner)
{
    Notifiers = std::make_unique<TNotifierList>();
    Strings = std::make_unique<TInternalStrings>(this);
    CodeTemplates = std::make_unique<TMemoCodeTemplates>();
    // No member deletes these five directly: each puts itself on Positions, and the destructor
    // frees what is on that list.
    CaretPosition = new TPosition(this);
    BlockStart = new TPosition(this);
    BlockEnd = new TPosition(this);
    OldBlockStart = new TPosition(this);
    OldBlockEnd = new TPosition(this);
    BlockStart->OnAllowUpdate = MakeEvent(this, &TCustomMemoSource::AllowUpdate);
    BlockEnd->OnAllowUpdate = MakeEvent(this, &TCustomMemoSource::AllowUpdate);
    // Code points 0 to 32, the control characters and the space, count as delimiters whatever
    // SetDelimeters is given later.
    for (char32_t c = 0; c <= 32; ++c) DelimiterSet.Include(c);
    MemoSources().push_back(this);
    SetTabStops("9,17");
}

TCustomMemoSource::~TCustomMemoSource()
{
    destroying_ = true;
    auto& all = MemoSources();
    // Leaving the list first means that MemoSourceByName cannot hand out a source that is being
    // taken apart.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    MemoSourceUI().SourceDestroyed(this);
    TMemoSession::SourceDestroyed(this);
    if (SyntaxParser) {
        SyntaxParser->UnRegisterNotifier(MakeEvent(this, &TCustomMemoSource::ParserOnChange));
        SyntaxParser = nullptr;
    }
    // The listeners are told while the lines and positions still exist, and before the list that
    // holds the listeners is released.
    NotifyDestroying(this, Notifiers.get());
    Notifiers.reset();
    lines_.reset();
    selectionStrings_.reset();
    Strings.reset();
    // Each of these takes itself off Positions as it is deleted, so the loop below cannot free it
    // a second time.
    delete safeBlockStart_;
    delete safeBlockEnd_;
    delete safeCaret_;
    // Positions still alive (copies the caller did not free) are detached, then freed.
    std::vector<TPosition*> rest;
    // The list is emptied into a local one, and owner_ is cleared, so that no destructor changes
    // the vector being walked.
    rest.swap(Positions);
    for (TPosition* p : rest) {
        p->owner_ = nullptr;
        delete p;
    }
}

void TCustomMemoSource::SetCodeTemplates(TMemoCodeTemplates* Value)
{
    if (Value && Value != CodeTemplates.get()) CodeTemplates->Assign(Value);
}

void TCustomMemoSource::SetTemplatesType(const std::string& Name)
{
    TFillTemplatesProc proc = nullptr;
    // An unknown name, or the name already set, changes nothing. A known set without a fill
    // procedure records the name and leaves the templates as they are.
    if (Name == TemplatesType || !FindTemplateSet(Name, proc)) return;
    TemplatesType = Name;
    if (proc) proc(CodeTemplates.get());
}

void TCustomMemoSource::Loaded()
{
    TComponent::Loaded();
    // What was streamed in is the starting point, not an edit, so the modified flag and the undo
    // steps are reset once loading is over.
    BeginUpdate(61);
    SetModified(false);
    JumpTo(0, 0);
    EndUpdate();
    ClearUndoBuffer();
}

void TCustomMemoSource::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // From here on the component is being freed, and each pointer kept to it must go. Notifiers is
    // tested because the destructor releases it before the base class part is destroyed.
    if (Operation != opRemove) return;
    if (AComponent == ActiveMemo) ActiveMemo = nullptr;
    if (AComponent == SyntaxParser) {
        SetSyntaxParser(nullptr);
    } else if (Notifiers) {
        Notifiers->DeleteWithData(AComponent);
    }
}

void TCustomMemoSource::AllowUpdate(TPosition* Item, bool& AllowX, bool& AllowY)
{
    if (Item == BlockStart || Item == BlockEnd) {
        // In block mode both ends of the selection refuse automatic adjustment in either
        // direction; otherwise both directions are allowed.
        AllowX = SelectionType != stBlockSel;
        AllowY = AllowX;
    }
}

// ---- notification ----------------------------------------------------------------------------

void TCustomMemoSource::RegisterNotifier(const TNotifierProc& Method, bool Initial)
{
    if (Initial) BeginUpdate(50);
    Notifiers->AddMethod(Method);
    if (Initial) {
        UpdateChanged(0, MaxInt);
        // Replaces all the state bits, including the edited bit UpdateChanged has just set, while
        // the line range stays at 0 to MaxInt. A new listener so hears of the whole document at
        // EndUpdate.
        MemoState = msFullNotification;
    }
    // If the listener is a component, its destruction then reaches Notification, which takes its
    // entry off the list.
    if (auto* c = dynamic_cast<TComponent*>(Method.Object)) c->FreeNotification(this);
    if (Initial) EndUpdate();
}

void TCustomMemoSource::UnregisterNotifier(const TNotifierProc& Method)
{
    if (Notifiers) Notifiers->DeleteMethod(Method);
}

void TCustomMemoSource::BeginUpdate(int32_t Code)
{
    // Nested calls only count. The values noted below belong to the outermost update, and each
    // call needs its own EndUpdate.
    if (UpdateCount > 0) {
        ++UpdateCount;
        return;
    }
    OldLineCount = GetStrCount();
    MemoState = 0;
    OldFoundRect = FoundRect;
    FoundRect = TMemoRect();
    FirstChangedLine = MaxInt;
    LastChangedLine = -MaxInt;
    EditedFrom = MaxInt;
    EditedTo = -1;
    NewUndoGroup = true;
    ParseChangeLimit = -1;
    UpdateCode = Code;
    oldModified_ = Modified;
    OldBlockStart->Assign(*BlockStart);
    OldBlockEnd->Assign(*BlockEnd);
    OldSelectionType = SelectionType;
    OldPosition = GetCaretPoint();
    UpdateCount = 1;
    // Comes last, since restoring the line's style widens the range that was reset above and needs
    // the update to be open.
    TempUnhighlightLine();
}

void TCustomMemoSource::BeginSafeUpdate(int32_t Code)
{
    // Selection and caret are saved only when this call opens the outermost update. Inside another
    // update it behaves as a plain BeginUpdate, and nothing is put back at its end.
    if (UpdateCount == 0 && !safeUpdate_) {
        safeSelectionType_ = SelectionType;
        safeBlockStart_ = CopyPosition(*BlockStart);
        safeBlockEnd_ = CopyPosition(*BlockEnd);
        safeCaret_ = CopyPosition(*CaretPosition);
        safeUpdate_ = true;
    }
    BeginUpdate(Code);
}

// Makes the present selection and caret the ones that EndUpdate will restore. Without a safe
// update in progress it does nothing.
void TCustomMemoSource::UpdateSavedPos()
{
    if (!safeUpdate_) return;
    safeSelectionType_ = SelectionType;
    safeBlockStart_->Assign(*BlockStart);
    safeBlockEnd_->Assign(*BlockEnd);
    safeCaret_->Assign(*CaretPosition);
}

void TCustomMemoSource::UpdateChanged(int32_t First, int32_t Last)
{
    MemoState |= MemoStateBit(msEdited);
    UpdateChangedLines(First, Last);
}

void TCustomMemoSource::UpdateChangedLines(int32_t First, int32_t Last)
{
    FirstChangedLine = std::min(FirstChangedLine, First);
    LastChangedLine = std::max(LastChangedLine, Last);
    EditedFrom = std::min(EditedFrom, First);
    EditedTo = std::max(EditedTo, Last);
}

// For lines that shift because of a change at Line: everything from there to the end is reported
// as changed, but only Line itself is added to the edited range.
void TCustomMemoSource::UpdateLinesMoved(int32_t Line)
{
    MemoState |= MemoStateBit(msEdited);
    FirstChangedLine = std::min(FirstChangedLine, Line);
    LastChangedLine = MaxInt;
    EditedFrom = std::min(EditedFrom, Line);
    EditedTo = std::max(EditedTo, Line);
}

void TCustomMemoSource::LineCountChanged(int32_t At, int32_t Delta)
{
    EditedFrom = std::min(EditedFrom, At);
    if (EditedTo == MaxInt) return;
    if (Delta > 0)
        EditedTo = EditedTo >= At ? EditedTo + 1 : At;
    else
        EditedTo = EditedTo > At ? EditedTo - 1 : At - 1;
}

// Reports lines whose look changed but not their text. As the edited bit is not set, the buffer
// does not become modified, the parse position stays and the redo list is kept on this account.
void TCustomMemoSource::UpdateNoEdit(int32_t First, int32_t Last)
{
    UpdateChangedLines(First, Last);
    MemoState |= MemoStateBit(msBlockChanged);
}

void TCustomMemoSource::ReportBlockChanged(const TMemoRect& OldR, TSelectionType OldT)
{
    MemoState |= MemoStateBit(msBlockChanged);
    const TMemoRect R = GetSelectionRect();
    if (OldT == SelectionType &&
        (SelectionType != stBlockSel || (OldR.Left == R.Left && OldR.Right == R.Right))) {
        UpdateChangedLines(std::min(OldR.Top, R.Top), std::max(OldR.Top, R.Top));
        UpdateChangedLines(std::min(OldR.Bottom, R.Bottom), std::max(OldR.Bottom, R.Bottom));
    } else {
        UpdateChangedLines(std::min(OldR.Top, R.Top), std::max(OldR.Bottom, R.Bottom));
    }
}

void TCustomMemoSource::EndUpdate()
{
    // The saved selection and caret are put back while the update is still open, so the
    // comparisons below see the restored values.
    if (safeUpdate_ && UpdateCount == 1) {
        safeUpdate_ = false;
        SelectionType = safeSelectionType_;
        BlockStart->Assign(*safeBlockStart_);
        BlockEnd->Assign(*safeBlockEnd_);
        delete safeBlockStart_;
        delete safeBlockEnd_;
        safeBlockStart_ = safeBlockEnd_ = nullptr;
        TPosition* c = safeCaret_;
        safeCaret_ = nullptr;
        RestorePosition(c);
    }
    // A call without a matching BeginUpdate is ignored, so the count cannot go below zero.
    if (UpdateCount == 0) return;
    if (--UpdateCount > 0) return;

    if (!(GetCaretPoint() == OldPosition) || CenterOnJump) MemoState |= MemoStateBit(msPositionChanged);
    if (SelectionType != stNotSelected && IsBlockEmpty(SelectionType)) SelectionType = stNotSelected;
    // An edit or a caret move ends the chance to redo. Changes made by undo itself carry msUndo
    // and are excepted, or the first undo would empty the list.
    if ((MemoState & (MemoStateBit(msPositionChanged) | MemoStateBit(msEdited))) &&
        !(MemoState & MemoStateBit(msUndo)))
        CurrentRedoList().Clear();

    const TMemoRect oldR{OldBlockStart->Column, OldBlockStart->LineNo, OldBlockEnd->Column,
                         OldBlockEnd->LineNo};
    const bool moved = !BlockStart->SameAs(*OldBlockStart) || !BlockEnd->SameAs(*OldBlockEnd);
    if (SelectionType != OldSelectionType) {
        ReportBlockChanged(oldR, OldSelectionType);
    } else if (SelectionType != stNotSelected) {
        if (moved) {
            ReportBlockChanged(oldR, OldSelectionType);
        } else if (!HasOption(soPersistentBlocks) && (MemoState & MemoStateBit(msPositionChanged)) &&
                   KeepSelection == 0) {
            // The caret moved and the selection did not, so without persistent blocks the
            // selection is dropped. A nonzero KeepSelection holds this back.
            SelectionType = stNotSelected;
            ReportBlockChanged(oldR, OldSelectionType);
        }
    }
    if (!(FoundRect == OldFoundRect)) {
        MemoState |= MemoStateBit(msFoundRectChanged);
        const bool a = FoundRect.IsEmpty() && FoundRect.Top == 0 && FoundRect.Bottom == 0;
        const bool b = OldFoundRect.IsEmpty() && OldFoundRect.Top == 0 && OldFoundRect.Bottom == 0;
        if (!a) UpdateChangedLines(FoundRect.Top, FoundRect.Bottom);
        if (!b) UpdateChangedLines(OldFoundRect.Top, OldFoundRect.Bottom);
    }
    if (GetStrCount() != OldLineCount) MemoState |= MemoStateBit(msCountChanged);
    if (MemoState & MemoStateBit(msEdited)) {
        Modified = true;
        ParsedTo = std::min(ParsedTo, FirstChangedLine);
    }
    if (MemoState & MemoStateBit(msParserChanged)) {
        ParsedTo = 0;
        FirstChangedLine = 0;
        LastChangedLine = MaxInt;
    }
    // Has to follow the edit test above, which may just have set Modified.
    if (Modified != oldModified_) MemoState |= MemoStateBit(msModifiedChanged);
    // The count is back at zero by now, so a listener that changes the buffer opens an update of
    // its own. If no bit was set, nobody is called.
    if (MemoState) NotifyEvents(FirstChangedLine, LastChangedLine);
}

void TCustomMemoSource::NotifyEvents(int32_t First, int32_t Last)
{
    if (Notifiers) Notifiers->NotifyEvents(this, First, Last);
}

void TCustomMemoSource::Clear()
{
    BeginUpdate(58);
    SelectAll();
    DeleteBlock();
    JumpTo(0, 0);
    EndUpdate();
}

// ---- whole text ------------------------------------------------------------------------------

TMemoString TCustomMemoSource::GetText() const
{
    TMemoString r;
    for (int32_t i = 0; i < GetStrCount(); ++i) {
        if (i) r.push_back(U'\n');
        r += GetStoredLine(i);
    }
    return r;
}

std::string TCustomMemoSource::GetTextUtf8() const
{
    // Straight from the stored lines: plain ASCII lines are copied as they are.
    size_t total = 0;
    // The extra one leaves room for the line end. The size is only a reservation, and the string
    // grows if the UTF-8 form is longer.
    for (int32_t i = 0; i < GetStrCount(); ++i) total += GetStoredText(i).size() + 1;
    std::string r;
    r.reserve(total);
    for (int32_t i = 0; i < GetStrCount(); ++i) {
        if (i) r.push_back('\n');
        GetStoredText(i).AppendUtf8(r);
    }
    return r;
}

// Drops the lines directly, with the bookmarks and hidden ranges that refer to them. It does not
// notify, so the caller must be inside an update and report the change, as replaceText does.
void TCustomMemoSource::ClearAllLines()
{
    Strings->Clear();
    BookMarks.Clear();
    HiddenLines.Clear();
    SelectionType = stNotSelected;
}

void TCustomMemoSource::SetLinesFromText(std::vector<TLineText>&& Lines)
{
    // The new records are all made before the old lines go: when memory runs out on the way,
    // the buffer keeps its text.
    TInternalStrings made(this);
    made.KeepTabs = Strings->KeepTabs;
    made.Assign(std::move(Lines));
    ClearAllLines();
    Strings->Swap(made);
}

// One line of UTF-8 as stored: valid UTF-8 goes straight into the line's memory, in one pass
// when every character is below 256.
TLineText TCustomMemoSource::LineFromUtf8(std::string_view S, TLineTextArena* Arena)
{
    TLineText line;
    if (TLineText::FromNarrowUtf8(S.data(), S.size(), line, Arena)) return line;
    size_t chars;
    bool wide;
    if (MeasureUtf8(S.data(), S.size(), chars, wide))
        return TLineText::FromValidUtf8(S.data(), S.size(), chars, wide, Arena);
    // Only text that is not valid UTF-8 gets this far. It is decoded one character at a time with
    // U+FFFD for what cannot be read, and the arena is not used.
    TMemoString r;
    r.reserve(S.size());
    for (size_t i = 0; i < S.size();) {
        const char32_t c = utf8::next(S, i);
        r.push_back(c == utf8::Invalid ? 0xFFFD : c);
    }
    return TLineText(r);
}

namespace {


// The text split at CR LF, CR or LF, as SplitMemoLines splits code points (a line end cannot
// be part of a UTF-8 sequence, so splitting the bytes first gives the same lines).
std::vector<TLineText> utf8Lines(const std::string& Text)
{
    std::vector<TLineText> r;
    const std::string_view t(Text);
    size_t start = 0;
    const size_t n = t.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = t[i];
        if (c == '\r' || c == '\n') {
            r.push_back(TCustomMemoSource::LineFromUtf8(t.substr(start, i - start)));
            if (c == '\r' && i + 1 < n && t[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) r.push_back(TCustomMemoSource::LineFromUtf8(t.substr(start)));
    return r;
}

}  // namespace

void TCustomMemoSource::SetText(const TMemoString& Text)
{
    std::vector<TLineText> lines;
    for (TMemoString& s : SplitMemoLines(Text)) lines.emplace_back(s);
    ReplaceLines(std::move(lines));
}

// The new lines are complete before the old ones go, at the price of holding both for a moment.
void TCustomMemoSource::ReplaceLines(std::vector<TLineText>&& Lines)
{
    replaceText([&] { SetLinesFromText(std::move(Lines)); });
}

// The old text is dropped before the first line is read, so the two are not in memory together. If
// Next throws, the buffer is left with the lines read so far.
void TCustomMemoSource::LoadLines(size_t Count, const std::function<bool(TLineText&)>& Next)
{
    replaceText([&] {
        ClearAllLines();
        Strings->Assign(Count, Next);
    });
}

void TCustomMemoSource::replaceText(const std::function<void()>& Fill)
{
    BeginSafeUpdate(60);
    try {
        Fill();
        UpdateChanged(0, MaxInt);
        ReCalculateMaxLine();
        CaretPosition->SetPosition(0, 0);
        // Covers every position on the list, including copies held elsewhere, as they may point
        // beyond the end of the new text.
        for (TPosition* p : Positions) p->SetPosition(0, 0);
        // Without this, EndUpdate would restore the selection and caret saved from the old text.
        UpdateSavedPos();
    } catch (...) {
        // The update is closed before the exception goes on, or the count would stay raised and no
        // later change would be reported. The undo steps go as well, since the text they describe
        // may be gone.
        EndUpdate();
        ClearUndoBuffer();
        throw;
    }
    EndUpdate();
    ClearUndoBuffer();
}

void TCustomMemoSource::SetTextUtf8(const std::string& Text) { ReplaceLines(utf8Lines(Text)); }

// ---- read-only and line attributes -----------------------------------------------------------

void TCustomMemoSource::SetROnly(bool Value)
{
    if (Value == ReadOnly) return;
    BeginUpdate(70);
    ReadOnly = Value;
    // The state bit alone is enough for EndUpdate to notify; no line needs to be marked as
    // changed.
    MemoState |= MemoStateBit(msReadOnlyChanged);
    EndUpdate();
}

bool TCustomMemoSource::ReadOnlyLine() const { return GetReadOnly() || GetLineReadOnly(GetCurLine()); }
bool TCustomMemoSource::ReadOnlyNextLine() const
{
    return GetReadOnly() || GetLineReadOnly(GetCurLine() + 1);
}

bool TCustomMemoSource::GetLineReadOnly(int32_t i) const
{
    TStringItem* it = GetStringItem(i);
    return it && (it->LineStates & isReadOnly);
}

bool TCustomMemoSource::SetLineState(int32_t i, int32_t LastLine, bool Value, TStringItemState State)
{
    TStringItem* it = GetStringItem(i);
    // Returns true only if the state of line i really changed. LastLine just extends the range
    // that is reported; the lines after i keep their own state.
    if (!it) return false;
    if (bool(it->LineStates & State) == Value) return false;
    if (Value)
        it->LineStates |= State;
    else
        it->LineStates &= uint8_t(~State);
    BeginUpdate(73);
    UpdateNoEdit(i, LastLine);
    EndUpdate();
    return true;
}

uint8_t TCustomMemoSource::GetLineTextStyle(int32_t i) const
{
    TStringItem* it = GetStringItem(i);
    return it ? it->LineStyle : 0;
}

void TCustomMemoSource::SetLineTextStyle(int32_t i, uint8_t Style)
{
    TStringItem* it = GetStringItem(i);
    if (!it || it->LineStyle == Style) return;
    BeginUpdate(68);
    it->LineStyle = Style;
    UpdateNoEdit(i, i);
    EndUpdate();
}

void TCustomMemoSource::TempHighlightLine(int32_t i, uint8_t Style)
{
    // Any earlier highlight is removed first, so the style remembered next is the line's own and
    // not a temporary one.
    TempUnhighlightLine();
    TempHighlightStyle = GetLineTextStyle(i);
    SetLineTextStyle(i, Style);
    TempHighlightedLine = i + 1;
}

void TCustomMemoSource::TempUnhighlightLine()
{
    if (TempHighlightedLine <= 0) return;
    const int32_t line = TempHighlightedLine - 1;
    TempHighlightedLine = 0;
    if (TStringItem* it = GetStringItem(line)) {
        if (it->LineStyle != TempHighlightStyle) {
            // Written directly, as SetLineTextStyle would open another update, and BeginUpdate is
            // itself a caller of this method.
            it->LineStyle = TempHighlightStyle;
            UpdateNoEdit(line, line);
        }
    }
}

// ---- names, parser, options ------------------------------------------------------------------

bool TCustomMemoSource::ChangeObjectName(const std::string& Name)
{
    if (Name != ObjectName) {
        // Stored before the update ends, so that listeners can read both the old and the new name.
        OldObjectName = ObjectName;
        BeginUpdate(56);
        ObjectName = Name;
        MemoState |= MemoStateBit(msObjNameChanged);
        EndUpdate();
    }
    return true;
}

std::string TCustomMemoSource::GetShortObjectName() const
{
    std::string s = ObjectName;
    // The directory goes first, so a dot in it does not count: "/a.d/readme" gives "readme". Only
    // the last extension is removed, so "main.test.cpp" gives "main.test", and ".profile" gives an
    // empty name.
    const size_t slash = s.find_last_of('/');
    if (slash != std::string::npos) s.erase(0, slash + 1);
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos) s.erase(dot);
    return s;
}

void TCustomMemoSource::SetSyntaxParser(TSimpleParser* P)
{
    if (P == SyntaxParser) return;
    // Both links to the old parser are undone, so it neither reports its changes here nor
    // announces its destruction to this source.
    if (SyntaxParser) {
        SyntaxParser->UnRegisterNotifier(MakeEvent(this, &TCustomMemoSource::ParserOnChange));
        SyntaxParser->RemoveFreeNotification(this);
    }
    SyntaxParser = P;
    if (P) {
        P->FreeNotification(this);
        P->RegisterNotifier(MakeEvent(this, &TCustomMemoSource::ParserOnChange));
    }
    ParserChanged();
}

void TCustomMemoSource::ParserOnChange(TObject* Sender, int32_t A, int32_t B)
{
    (void)A;
    (void)B;
    // A report from a parser other than the current one is ignored.
    if (Sender == SyntaxParser) ParserChanged();
}

bool TCustomMemoSource::IsSyntaxParser() const
{
    // Compares the name of the actual class, so a derived class with a name of its own does not
    // count.
    return SyntaxParser && SameText(SyntaxParser->ClassName(), "TSyntaxParser");
}

void TCustomMemoSource::SetOptions(TStringsOptions Value)
{
    const TStringsOptions tab = OptionBit(soUseTabCharacter), smart = OptionBit(soSmartTab);
    // The two tab options exclude each other and the one newly switched on wins. If the tab
    // character was off and is now on, smart tab is removed; if it was on already and smart tab is
    // asked for too, the tab character gives way.
    if ((Value & tab) && !(Options & tab))
        Value &= ~smart;
    else if ((Value & tab) && (Value & smart))
        Value &= ~tab;
    // Needs the old options, so it is worked out before they are overwritten.
    const bool beyondRemoved =
        (Options & OptionBit(soBeyondFileEnd)) && !(Value & OptionBit(soBeyondFileEnd));
    Options = Value;
    // The caret may no longer stay below the last line. With 10 lines, a caret on line index 10 is
    // moved to the end of the file and one on index 9 stays.
    if (beyondRemoved && GetCurLine() >= GetStrCount() && GetStrCount() > 0) JumpToFileEnd();
}

void TCustomMemoSource::SetDelimeters(const std::string& S)
{
    if (S == Delimeters) return;
    Delimeters = S;
    // The set is built anew, so delimiters missing from the new string are dropped, and the
    // control characters and the space have to be put back.
    DelimiterSet = TDelimiterSet();
    for (char32_t c = 0; c <= 32; ++c) DelimiterSet.Include(c);
    for (char32_t c : Utf8ToMemo(S)) DelimiterSet.Include(c);
}
