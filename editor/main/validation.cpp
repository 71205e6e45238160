// The user's side of validation in the main window: the commands, the results pane with its
// list and panels, and the stepping through messages.
#include "editor/main/validation.h"

#include "components/editor/buffer/zovedu_textstyles.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/results.h"
#include "editor/app/validate.h"
#include "engine_api/valueids.h"
#include "platform/memoryreserve.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"
#include "toolbars/BarItem.h"

#include <QTimer>

#include <algorithm>
#include <new>
#include <optional>

int StructureFlashMilliseconds = 200;

namespace {

ResultsPane* installed = nullptr;

const char* const NoMessagesPanelText =
    "You must first validate the document (F6 or click here) to see the messages.";

const char* const StructLineStyle = "QorStruct line";

// Room enough for the toolkit to list a large result, lay the list out and select a row.
constexpr size_t ListingRoomBytes = size_t(4) << 20;

// Set while the pane selects a row itself, so that the selection does not show it again.
int& suppressSelection()
{
    static int flag = 0;
    return prg && prg->vol ? prg->vol->LastResultMessage : flag;
}

msginfoclass*& lastResultItem()
{
    static msginfoclass* item = nullptr;
    return item;
}

// After a validation the first error or warning is chosen (the editor moves to it).
bool autoJump() { return !prg || !prg->intf || (prg->intf->Flags2V45 & interfaceclass::AutoJump) != 0; }

fileinfoclass* currentDocument(ResultsPane& pane)
{
    return pane.Window ? pane.Window->GetCurrentDocument() : nullptr;
}

TCustomZOVedu* currentEditor(ResultsPane& pane)
{
    return pane.Window ? pane.Window->CurrentEditor() : nullptr;
}

void focusEditor(ResultsPane& pane)
{
    TCustomZOVedu* memo = currentEditor(pane);
    if (memo && memo->CanFocus()) memo->SetFocus();
}

void notice(ResultsPane& pane, const std::string& text, const std::string& caption, int flags)
{
    if (pane.Window) pane.Window->ShowNotice(text, caption, flags);
}

void noMessagesNotice(ResultsPane& pane)
{
    notice(pane, "There are no messages available.", "ZEVE Rezevazev: No Messages", 0);
}

// The message view emptied (made writable, cleared, made read-only again).
void emptyMessageView()
{
    if (!prg || !prg->vol || !prg->vol->MessageSource) return;
    TMySource* m = prg->vol->MessageSource;
    m->SetROnly(false);
    m->Clear();
    m->SetROnly(true);
}

// Shows the Messages page's panel with its text over the page, or hides it.
void messagesPanel(ResultsPane& pane, bool show, const char* text)
{
    TCustomPanel* panel = pane.MessagesPanel;
    if (!panel) return;
    if (show) {
        panel->SetCaption(text);
        panel->SetAlign(alClient);
    }
    panel->SetVisible(show);
}

int activePage(ResultsPane& pane)
{
    return pane.ResultsPageControl ? pane.ResultsPageControl->GetActivePageIndex() : pane.MessagesPage;
}

// A change of the results page: the document's pages are refreshed and the editor keeps the
// focus.
void showPage(ResultsPane& pane, int page)
{
    if (pane.ResultsPageControl) pane.ResultsPageControl->SetActivePageIndex(page);
    if (fileinfoclass* doc = currentDocument(pane))
        RefreshResultTabs(pane, doc, ResultsRefresh::UpdateLines | ResultsRefresh::PageChanged);
    focusEditor(pane);
}

// Whether the Messages list's rows are the document's records as they are now: records read
// anew since the list was filled are other records.
bool listsRecordsOf(const ResultsPane& pane, const fileinfoclass* document)
{
    return document && pane.ListedDocument == document &&
           pane.ListedGeneration == document->messagesgeneration;
}

// Selects a row of the Messages list as the pane's own choice, and shows its message.
void selectRow(ResultsPane& pane, int row)
{
    if (!pane.ResultsListView) return;
    ++suppressSelection();
    pane.ResultsListView->SetItemIndex(row);
    --suppressSelection();
    if (row >= 0) ResultsListSelectItem(pane, row);
}

// The pages are not refreshed while the pane is hidden: stepping through the messages then
// fills the Messages list with the shown document's own rows first.
void listCurrentDocument(ResultsPane& pane, fileinfoclass* document)
{
    if (pane.ResultsListView && !listsRecordsOf(pane, document)) FillMessagesList(pane, document, {});
}

}  // namespace

void InstallResultsPane(ResultsPane* pane)
{
    if (installed && installed != pane) {
        installed->ListedDocument = nullptr;
        installed->Rows.clear();
    }
    installed = pane;
}

std::string ResultCountsText(int errors, int warnings, int messages, int comments)
{
    std::string text;
    auto part = [&text](int n, const char* word) {
        if (!text.empty()) text += ", ";
        text += std::to_string(n);
        text += ' ';
        text += word;
        if (n != 1) text += 's';
    };
    part(errors, "error");
    part(warnings, "warning");
    part(messages, "message");
    part(comments, "comment");
    text += '.';
    return text;
}

std::optional<std::string> ResultCountsStatus(ResultsPane& pane)
{
    if (!prg) return std::nullopt;
    if (activePage(pane) == pane.LinksPage && pane.ResultsPageControl) {
        if (fileinfoclass* doc = currentDocument(pane)) doc->UpdateLinks();
        return std::nullopt;
    }
    fileinfoclass* doc = currentDocument(pane);
    if (!doc || doc->result < 0) return std::string();
    const ResultCounts& c = doc->resultcounts;
    return ResultCountsText(c.errors, c.warnings, c.messages, c.comments);
}

int RefreshResultsView(ResultsPane& pane, fileinfoclass* document, ResultsRefreshFlags flags)
{
    if (!document) return 1;
    if (pane.Window && pane.Window->ResultsCollapsed()) {
        // The pages wait until the pane is shown, but the messages are read now: their lines
        // are marked in the text and bookmarked, so that edits made meanwhile are followed.
        document->ReadMessages(8);
        return 1;
    }
    return RefreshResultTabs(pane, document, flags & ~ResultsRefreshFlags(ResultsRefresh::PageChanged));
}

int RefreshResultTabs(ResultsPane& pane, fileinfoclass* document, ResultsRefreshFlags flags)
{
    if (shuttingDown()) return 3;
    const DocumentResult result = document->Result({});
    const bool onMessages = activePage(pane) == pane.MessagesPage && pane.ResultsPageControl;
    if (onMessages)
        FillMessagesList(pane, document, flags & ~ResultsRefreshFlags(ResultsRefresh::PageChanged));
    const bool pageChanged = flags.testFlag(ResultsRefresh::PageChanged);
    if (pageChanged && onMessages && pane.Window) pane.Window->ShowResultCounts();
    auto image = [&](int page) {
        if (!result.present) return 4;
        for (int k = 0; k < 4; ++k)
            if (result.pageCounts[page][k] > 0) return k;
        return 4;
    };
    if (pane.Window) {
        pane.Window->SetPageImage(pane.MessagesPage, image(PageMessages));
        pane.Window->SetPageImage(pane.GroupedPage, image(PageGrouped));
        pane.Window->SetPageImage(pane.StylesPage, image(PageStyles));
    }
    if (pageChanged && onMessages)
        ShowMessageDetail(pane, nullptr, MessageDetail::OfSelectedRow | MessageDetail::TextOnly);
    return 0;
}

void ResultGoing(ResultsPane& pane, fileinfoclass* document)
{
    if (!document || pane.ListedDocument != document) return;
    pane.ListedDocument = nullptr;
    pane.Rows.clear();
    if (pane.ResultsListView) pane.ResultsListView->Clear();
    emptyMessageView();
}

bool ReleaseListedRows(ResultsPane& pane, fileinfoclass* document)
{
    if (!document || !pane.ResultsListView || pane.ListedDocument != document) return false;
    std::vector<msginfoclass*>().swap(pane.Rows);
    pane.ResultsListView->Clear();
    return true;
}

msginfoclass* ListedMessage(const ResultsPane& pane, const fileinfoclass* document, int row)
{
    if (!listsRecordsOf(pane, document)) return nullptr;
    if (row < 0 || row >= int(pane.Rows.size())) return nullptr;
    return pane.Rows[size_t(row)];
}

int FillMessagesList(ResultsPane& pane, fileinfoclass* document, ResultsRefreshFlags flags)
{
    TListView* list = pane.ResultsListView;
    if (!list || !document || !document->source) return -1;
    if (flags.testFlag(ResultsRefresh::Refill)) pane.ListedDocument = nullptr;
    if (listsRecordsOf(pane, document)) return 2;
    if (flags.testFlag(ResultsRefresh::UpdateLines)) document->UpdateMessageLines();
    list->GetItems()->BeginUpdate();
    list->Clear();
    pane.ListedDocument = nullptr;
    pane.Rows.clear();
    // The list starts with no row chosen: the view beside it shows no message until one is
    // (another document's message would stay there otherwise).
    emptyMessageView();
    if (document->result < 0) {
        list->GetItems()->EndUpdate();
        list->SetVisible(false);
        messagesPanel(pane, true, NoMessagesPanelText);
        return 1;
    }
    messagesPanel(pane, false, "");
    list->SetVisible(true);
    pane.Rows = document->Result(ResultPart::ListedMessages).listed;
    pane.ListedDocument = document;
    pane.ListedGeneration = document->messagesgeneration;
    SortMessages(pane, document, -1, false);
    list->GetItems()->EndUpdate();
    return 0;
}

int SortMessages(ResultsPane& pane, fileinfoclass* document, int column, bool clicked)
{
    TListView* list = pane.ResultsListView;
    if (!list || !document) return -1;
    if (clicked && document->SortByColumn(column) < 0) return -1;
    if (!listsRecordsOf(pane, document)) return 0;
    std::vector<msginfoclass*>& rows = pane.Rows;
    msginfoclass* selected = nullptr;
    const int sel = list->GetItemIndex();
    if (sel >= 0 && sel < int(rows.size())) selected = rows[size_t(sel)];
    if (document->sortmode & SortOn) SortMessageRows(rows, document->sortmode);
    // The rows are put in again in their order; the list's own items carry no data.
    TListItems* items = list->GetItems();
    items->BeginUpdate();
    list->Clear();
    int newSel = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        msginfoclass* m = rows[i];
        // The texts go to the row as they are kept, without a copy on the way.
        list->AddItem(std::string(m->typename_.getString(), size_t(m->typename_.getStringLength())),
                      {std::string_view(m->linetext.getString(), size_t(m->linetext.getStringLength())),
                       std::string_view(m->text.getString(), size_t(m->text.getStringLength()))},
                      m->image);
        if (m == selected) newSel = int(i);
    }
    items->EndUpdate();
    if (newSel >= 0) list->SetItemIndex(newSel);
    return 0;
}

int SetResultPanelsText(ResultsPane& pane, PanelsText text)
{
    const bool failed = text == PanelsText::Failed;
    for (TCustomPanel* panel : pane.Panels) {
        if (!panel) continue;
        panel->SetCaption(failed ? "A problem occurred." : "Validating...");
        // "Validating..." shows at once, as the run that follows can be long. The failure text
        // waits for the next paint: a run may fail because memory ran short, and drawing text
        // inside the command can need memory of its own (glyphs not drawn before), which the
        // drawing does not survive without.
        if (!failed) panel->Repaint();
    }
    return 0;
}

int ValidateDocuments(ResultsPane& pane, TObject* sender, fileinfoclass* document, int flags)
{
    if (!prg || shuttingDown()) return -2;
    if ((flags & 2) && !document) return -1;
    SetResultPanelsText(pane, PanelsText::Validating);
    fileinfoclass* current = currentDocument(pane);
    if ((flags & 2) && document != current) {
        ValidateDocument(document, (flags & 4) ? ValidateKeepProgress : 0);
        return 0;
    }
    // The rows of the result about to be replaced go first: the run and the new rows then reuse
    // their memory, where a page of ten thousand messages otherwise takes a few megabytes of
    // fresh pages, each a fault. A run that fails puts them back from the result kept.
    const int selected = pane.ResultsListView ? pane.ResultsListView->GetItemIndex() : -1;
    const bool released = ReleaseListedRows(pane, current);
    if (ValidateDocument(current, (flags & 4) ? ValidateKeepProgress : 0) < 0) {
        if (released && FillMessagesList(pane, current, ResultsRefresh::Refill) == 0 && selected >= 0) {
            ++suppressSelection();
            pane.ResultsListView->SetItemIndex(selected);
            --suppressSelection();
        }
        SetResultPanelsText(pane, PanelsText::Failed);
        return 0;
    }
    if (pane.Window) pane.Window->ShowResultCounts();
    for (int i = 0; i < 5; ++i)
        if (pane.Panels[i] && !pane.IdleTexts[i].empty()) pane.Panels[i]->SetCaption(pane.IdleTexts[i]);
    // Listing the result, laying the list out and selecting a row is the window toolkit's
    // work, which does not survive running out of memory. When the run left too little room
    // for it, the command stops here and says so; the result is kept and listed with the next
    // look at it.
    if (!qor::platform::memoryRoomFor(ListingRoomBytes)) throw std::bad_alloc();
    if (pane.Window && !pane.Window->ResultsShown()) pane.Window->ShowResults();
    RefreshResultsView(pane, current);
    if (autoJump()) {
        NextMessageFlags first = NextMessage::OnMessagesPage;
        if (current->GetResultInfo(ResultInfo::ListedErrorsAndWarnings) >= 1)
            first |= NextMessage::ErrorOrWarning;
        GoToNextMessage(pane, sender, first);
    } else {
        // The Messages page shows the result and the caret stays where the person left it.
        if (activePage(pane) != pane.MessagesPage) showPage(pane, pane.MessagesPage);
        if (!pane.ResultsListView || pane.ResultsListView->ItemCount() == 0) noMessagesNotice(pane);
        focusEditor(pane);
    }
    return 0;
}

void ValidateAllDocuments(ResultsPane& pane)
{
    if (!prg || !prg->vol || !prg->vol->filearray || shuttingDown()) return;
    fileinfoclass* current = currentDocument(pane);
    PointerArrayManager* list = prg->vol->filearray;
    for (int i = 0; i < list->getCount(); ++i) {
        auto* doc = static_cast<fileinfoclass*>(list->getPointer(i));
        if (!doc || !doc->CanValidate()) continue;
        if (TCustomForm* window = GetParentForm(pane.ResultsPageControl)) window->Repaint();
        if (doc == current)
            ValidateDocuments(pane, nullptr, doc, 1 | 4);
        else
            ValidateDocument(doc, ValidateKeepProgress);
    }
    EngineApi.QorSetInteger3(qorapi::ValueHideProgressWindow, 1);
    if (pane.Window) pane.Window->ShowResultCounts();
}

int GoToNextMessage(ResultsPane& pane, TObject* sender, NextMessageFlags flags)
{
    if (!prg || shuttingDown()) return 0;
    fileinfoclass* doc = currentDocument(pane);
    if (!doc) return 2;
    if (doc->GetResultInfo(ResultInfo::KeptMessages) == -1) {
        ValidateDocuments(pane, sender, nullptr, 1);
        return 1;
    }
    const int page = activePage(pane);
    for (const auto& [flag, wanted] : {std::pair{NextMessage::OnMessagesPage, pane.MessagesPage},
                                       {NextMessage::OnGroupedPage, pane.GroupedPage},
                                       {NextMessage::OnStylesPage, pane.StylesPage}})
        if (flags.testFlag(flag) && page != wanted) {
            showPage(pane, wanted);
            return GoToNextMessage(pane, sender, flags & ~NextMessageFlags(flag));
        }
    if (page == pane.GroupedPage || page == pane.StylesPage) {
        // The grouped and style trees hold no nodes in this editor.
        noMessagesNotice(pane);
        return 2;
    }
    if (page != pane.MessagesPage) {
        showPage(pane, pane.MessagesPage);
        return GoToNextMessage(pane, sender, flags);
    }
    TListView* list = pane.ResultsListView;
    listCurrentDocument(pane, doc);
    const int rows = list ? list->ItemCount() : 0;
    if (rows == 0) {
        noMessagesNotice(pane);
        return 2;
    }
    const int selected = list->GetItemIndex();
    int start = selected + 1;
    if (selected < 0 || start >= rows) start = 0;
    int row = start;
    if (flags.testFlag(NextMessage::ErrorOrWarning)) {
        row = -1;
        for (int i = start; i < rows; ++i) {
            msginfoclass* m = ListedMessage(pane, doc, i);
            if (m && m->IsErrorOrWarning(1)) {
                row = i;
                break;
            }
        }
    }
    selectRow(pane, row);
    focusEditor(pane);
    return 0;
}

int GoToPreviousMessage(ResultsPane& pane, TObject* sender)
{
    if (!prg || shuttingDown()) return 0;
    fileinfoclass* doc = currentDocument(pane);
    if (!doc) return 2;
    if (doc->GetResultInfo(ResultInfo::KeptMessages) == -1) {
        ValidateDocuments(pane, sender, nullptr, 1);
        return 1;
    }
    const int page = activePage(pane);
    if (page == pane.GroupedPage || page == pane.StylesPage) {
        noMessagesNotice(pane);
        return 2;
    }
    if (page != pane.MessagesPage) {
        showPage(pane, pane.MessagesPage);
        return GoToPreviousMessage(pane, sender);
    }
    TListView* list = pane.ResultsListView;
    listCurrentDocument(pane, doc);
    const int rows = list ? list->ItemCount() : 0;
    if (rows == 0) {
        noMessagesNotice(pane);
        return 2;
    }
    const int selected = list->GetItemIndex();
    selectRow(pane, selected <= 0 ? rows - 1 : selected - 1);
    focusEditor(pane);
    return 0;
}

void ShowMessageDetail(ResultsPane& pane, msginfoclass* message, MessageDetailFlags flags)
{
    if (!message && flags.testFlag(MessageDetail::OfSelectedRow) && pane.ResultsListView) {
        if (fileinfoclass* doc = currentDocument(pane))
            message = ListedMessage(pane, doc, pane.ResultsListView->GetItemIndex());
    }
    if (!message) return;
    if (prg && prg->vol && prg->vol->MessageSource) {
        TMySource* view = prg->vol->MessageSource;
        // Pages repeat a few wordings many times: a text already shown is left as it is, so
        // stepping through such messages does not rebuild and redraw the message pane.
        if (view->GetTextUtf8() == message->text.getString()) {
            view->JumpTo(0, 0);
        } else {
            view->SetROnly(false);
            view->Clear();
            view->SetTextUtf8(message->text.getString());
            view->JumpTo(0, 0);
            view->SetROnly(true);
        }
    }
    // A message with neither a bookmark nor a line has no place to go to.
    if (flags.testFlag(MessageDetail::TextOnly) || (message->bookmark < 0 && message->line < 1)) return;
    TCustomZOVedu* memo = currentEditor(pane);
    if (!memo) return;
    // A window still hidden (a validation at start-up) cannot give the view the focus: the
    // view follows the caret all the same, so that it keeps the message's place once shown.
    if (memo->CanFocus())
        memo->SetFocus();
    else
        memo->TakeCaret();
    TCustomMemoSource* src = memo->GetSource();
    if (message->bookmark >= 0) {
        TMemoPoint at;
        if (!src->FindBookMark(message->bookmark, at)) return;
        src->GoToBookmark(message->bookmark);
    } else {
        // The bookmark ids ran out before this message: it goes to the line the run gave it,
        // which does not follow edits made since (the limit's notice says so), rather than
        // leaving the caret where it was as if the message had no place.
        if (message->line > src->GetStrCount()) return;
        struct Centred {
            TCustomMemoSource* source;
            ~Centred() { source->CenterOnJump = false; }
        } centred{src};
        src->CenterOnJump = true;
        src->JumpTo(0, message->line - 1);
    }
    const int line = src->GetCurLine();
    const TLineText& stored = src->GetStoredText(line);
    const int start = message->charpos >= 1 ? message->charpos - 1 : -1;
    if (start >= 0) src->JumpToChar(src->GetRelativeTabIndex(stored, start));
    if (message->charlength >= 1) {
        const int from = src->GetCurChar();
        const int firstChar = start >= 0 ? start : src->GetRealTabIndex(stored, from);
        const int to = src->GetRelativeTabIndex(stored, firstChar + message->charlength);
        src->SetFoundRect({from, line, to, line + 1});
    }
}

void ShowNextResultsPage(ResultsPane& pane, bool forward)
{
    if (!pane.ResultsPageControl) return;
    if (pane.Window && !pane.Window->ResultsShown()) {
        pane.Window->ShowResults();
        return;
    }
    const int count = pane.ResultsPageControl->PageCount();
    if (count == 0) return;
    const int page = (activePage(pane) + (forward ? 1 : count - 1)) % count;
    showPage(pane, page);
}

void ResultsListSelectItem(ResultsPane& pane, int row)
{
    if (shuttingDown() || suppressSelection() || row < 0) return;
    fileinfoclass* doc = currentDocument(pane);
    msginfoclass* m = doc ? ListedMessage(pane, doc, row) : nullptr;
    if (!m) return;
    lastResultItem() = m;
    ShowMessageDetail(pane, m);
}

void ResultsListClick(ResultsPane& pane)
{
    TListView* list = pane.ResultsListView;
    fileinfoclass* doc = currentDocument(pane);
    if (!list || !doc) return;
    const int selected = list->GetItemIndex();
    if (selected >= 0) {
        lastResultItem() = ListedMessage(pane, doc, selected);
    } else if (lastResultItem()) {
        for (int i = 0; i < list->ItemCount(); ++i)
            if (ListedMessage(pane, doc, i) == lastResultItem()) {
                ++suppressSelection();
                list->SetItemIndex(i);
                --suppressSelection();
                break;
            }
    }
    focusEditor(pane);
}

void ResultsListEnter(ResultsPane& pane)
{
    if (!pane.ResultsListView) return;
    ++suppressSelection();
    pane.ResultsListView->SetItemIndex(-1);
    --suppressSelection();
}

void ResultsListColumnClick(ResultsPane& pane, int column)
{
    if (fileinfoclass* doc = currentDocument(pane)) SortMessages(pane, doc, column, true);
}

void ResultsPopupOpening(ResultsPane& pane, TBarCustomItem* validate, TBarCustomItem* clearResults,
                         TBarCustomItem* copyToClipboard)
{
    TCustomZOVedu* memo = currentEditor(pane);
    fileinfoclass* doc = currentDocument(pane);
    const bool hasResult = doc && doc->result >= 0;
    if (validate) validate->SetEnabled(memo && memo->GetSource()->GetStrCount() > 0);
    if (clearResults) clearResults->SetEnabled(hasResult);
    if (copyToClipboard) copyToClipboard->SetEnabled(hasResult);
}

void ShowQuickHelp(ResultsPane& pane)
{
    notice(
        pane,
        "Qor ZEVE Rezevazev lets you control many (but not all) messages on an individual basis. It does "
        "this by "
        "assigning most messages a unique \"message ID\". Messages that have an ID can be individually "
        "disabled. The "
        "message type (error, warning, etc.) can also be changed (changes will take effect with the next "
        "validation). Note that if a message doesn't have a message ID, then these options will not be "
        "available.\n\nIf you disable a specific message and later want to enable it, then you can uncheck "
        "the "
        "\"Enable override by message ID\" option in the Validator Engine Options. Disabled messages will "
        "then be "
        "displayed at the next validation (if the message is appropriate for the validation) and you can "
        "then "
        "enable the message. When you are finished you can then recheck the \"Enable override by message "
        "ID\" "
        "option to restore normal functionality. For more information about this option, see the option's "
        "help.\n\nThis functionality, based on each message having a unique message ID, differs from the tag "
        "name "
        "program flags, which usually (but not always) lets you enable or disable entire groups of messages. "
        "However, the flags don't normally let you control individual messages or a message's type.",
        "ZEVE Rezevazev: Message ID Configuration Quick Help", 2);
}

void StructureViewClick(ResultsPane& pane, TCustomZOVedu* view, int line)
{
    if (Application) Application->ProcessMessages();
    fileinfoclass* doc = currentDocument(pane);
    TCustomZOVedu* memo = currentEditor(pane);
    if (!doc || !memo || !view) return;
    const int srcLine = doc->GetStructurePosition(line, 1);
    if (srcLine < 1) return;
    const int srcColumn = doc->GetStructurePosition(line, 2);
    TCustomMemoSource* src = memo->GetSource();
    src->JumpTo(srcColumn >= 1 ? srcColumn - 1 : src->GetCurChar(), srcLine - 1);
    TTextStyles* styles = view->GetTextStyles();
    int style = styles ? styles->IndexOfName(StructLineStyle) : -1;
    if (style < 0 && styles) {
        styles->AddStyle(StructLineStyle, TColor(0xFFFFFF), TColor(0x008000));
        style = styles->IndexOfName(StructLineStyle);
    }
    ClearLineStyles(view->GetSource());
    if (style >= 0) view->GetSource()->SetLineTextStyle(line, uint8_t(style));
    if (style >= 0) {
        src->TempHighlightLine(srcLine - 1, uint8_t(style));
        // The buffer may be gone when the time is up (its document closed).
        TCustomMemoSource* flashed = src;
        QTimer::singleShot(StructureFlashMilliseconds, [flashed] {
            const auto& live = TCustomMemoSource::MemoSources();
            if (std::find(live.begin(), live.end(), flashed) != live.end()) flashed->TempUnhighlightLine();
        });
    }
    focusEditor(pane);
}
