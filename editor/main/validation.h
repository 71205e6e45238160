// The user's side of validation in the main window: Validate and Validate All, the results
// pane with its pages, the Messages list and its rows, the panels over the pages, the message
// view, stepping to the next and previous message, the result counts on the status bar, the
// results popup and the structure views' click.
//
// The documents hand over their results (fileinfoclass::Result); the routines here show them
// in the controls of the results pane, which the main window lends in a ResultsPane, so that
// they run the same in the window and in a test's small form. The pane reaches its window
// through the window's MainWindow interface.
#pragma once

#include "editor/app/mainwindow.h"
#include "editor/app/results.h"

#include <QFlags>

#include <optional>
#include <string>
#include <vector>

class TObject;
class TListView;
class TPageControl;
class TCustomPanel;
class TCustomZOVedu;
class TBarCustomItem;
class TComponent;
class fileinfoclass;
class msginfoclass;

struct ResultsPane {
    TListView* ResultsListView = nullptr;
    TPageControl* ResultsPageControl = nullptr;
    TCustomPanel* MessagesPanel = nullptr;
    // The five panels that cover the pages until they have content (Messages first).
    TCustomPanel* Panels[5] = {};
    // What the panels of the pages this system never fills say once a validation has ended well
    // ("Validating..." would stay on them otherwise); empty: left as they are.
    std::string IdleTexts[5];
    // Page indexes of the results page control.
    int MessagesPage = 0, GroupedPage = 1, StylesPage = 2, LinksPage = 3;
    // The window the pane is in.
    MainWindow* Window = nullptr;
    // What the Messages list shows: the document and its rows in display order (the list
    // control carries no data of its own for them).
    fileinfoclass* ListedDocument = nullptr;
    std::vector<msginfoclass*> Rows;
    // The generation of the document's records the rows were taken from.
    unsigned ListedGeneration = 0;
};

// The pane of the running main window (none: the window went).
void InstallResultsPane(ResultsPane* pane);

// "1 error, 3 warnings, 0 messages, 2 comments."
std::string ResultCountsText(int errors, int warnings, int messages, int comments);

int ValidateDocuments(ResultsPane& pane, TObject* sender, fileinfoclass* document, int flags);
void ValidateAllDocuments(ResultsPane& pane);
// Which message GoToNextMessage goes to (without flags: the next one), and on which page.
enum class NextMessage {
    ErrorOrWarning = 0x2,
    OnMessagesPage = 0x4,
    OnGroupedPage = 0x8,
    OnStylesPage = 0x10,
};
Q_DECLARE_FLAGS(NextMessageFlags, NextMessage)
Q_DECLARE_OPERATORS_FOR_FLAGS(NextMessageFlags)

int GoToNextMessage(ResultsPane& pane, TObject* sender, NextMessageFlags flags = {});
int GoToPreviousMessage(ResultsPane& pane, TObject* sender);
// How ShowMessageDetail shows a message.
enum class MessageDetail {
    TextOnly = 0x1,       // the message view only: the caret stays where it is
    OfSelectedRow = 0x2,  // without a message, the one of the selected row
};
Q_DECLARE_FLAGS(MessageDetailFlags, MessageDetail)
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageDetailFlags)

// Shows the message's text in the message view and takes the caret to its place, marked.
void ShowMessageDetail(ResultsPane& pane, msginfoclass* message, MessageDetailFlags flags = {});
// The status text of the current document's counts (empty without a result), which the
// window shows; none while the Links page is shown, whose links are refreshed instead.
std::optional<std::string> ResultCountsStatus(ResultsPane& pane);
// Refreshes the results pages for a document unless the pane is collapsed.
int RefreshResultsView(ResultsPane& pane, fileinfoclass* document, ResultsRefreshFlags flags = {});
// Refreshes the results pages for a document: its messages read, the Messages list filled when
// the Messages page is shown, the page images set. 3 during shut-down.
int RefreshResultTabs(ResultsPane& pane, fileinfoclass* document, ResultsRefreshFlags flags);
// Fills the Messages list with the document's listed messages in the current sort order:
// 1 without a result (the panel covers the page), 2 when the list shows the document already
// (unless Refill), 0 when filled, -1 without a list.
int FillMessagesList(ResultsPane& pane, fileinfoclass* document, ResultsRefreshFlags flags);
// Sorts the Messages list by the document's sort mode; with `clicked` a click on `column`
// changes the mode first (-1 for a column that does not sort).
int SortMessages(ResultsPane& pane, fileinfoclass* document, int column, bool clicked);
// The message of a row of the Messages list while it shows the document; null otherwise.
msginfoclass* ListedMessage(const ResultsPane& pane, const fileinfoclass* document, int row);
// The document's records are about to go: the Messages list lets go of them (and empties the
// message view) when it shows the document.
void ResultGoing(ResultsPane& pane, fileinfoclass* document);
// Empties the Messages list's rows while it shows the document (the list stays the
// document's), so that a validation about to replace its result reuses their memory instead
// of taking fresh pages; true when it did. FillMessagesList with Refill puts them back.
bool ReleaseListedRows(ResultsPane& pane, fileinfoclass* document);
// The texts of the five panels over the pages.
enum class PanelsText {
    Validating,  // "Validating..."
    Failed,      // "A problem occurred."
};
int SetResultPanelsText(ResultsPane& pane, PanelsText text);
void ShowNextResultsPage(ResultsPane& pane, bool forward);

// The Messages list's events.
void ResultsListSelectItem(ResultsPane& pane, int row);
void ResultsListClick(ResultsPane& pane);
void ResultsListEnter(ResultsPane& pane);
void ResultsListColumnClick(ResultsPane& pane, int column);
// The results popup opening: which of its items are enabled.
void ResultsPopupOpening(ResultsPane& pane, TBarCustomItem* validate, TBarCustomItem* clearResults,
                         TBarCustomItem* copyToClipboard);
void ShowQuickHelp(ResultsPane& pane);
// A mouse-up in a structure view at a line: the editor goes to the tag of that line.
void StructureViewClick(ResultsPane& pane, TCustomZOVedu* view, int line);
// How long the target line of a structure click stays marked, in milliseconds.
extern int StructureFlashMilliseconds;
