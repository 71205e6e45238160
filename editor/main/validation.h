// The user's side of validation in the main window: Validate and Validate All, the results
// pane with its pages, the Messages list's selection, the message view, stepping to the next
// and previous message, the result counts on the status bar, the results popup and the
// structure views' click.
//
// The routines work on the controls of the results pane as the main window hands them over in
// a ResultsPane, so that they run the same in the window and in a test's small form.
#pragma once

#include "editor/app/document.h"

#include <QFlags>

#include <functional>
#include <string>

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
    // What the panels of the pages this system never fills say again once a validation has
    // ended well ("Validating..." would stay on them otherwise); empty: left as they are.
    std::string IdleTexts[5];
    // Page indexes of the results page control.
    int MessagesPage = 0, GroupedPage = 1, StylesPage = 2, LinksPage = 3;
    // The current editor view and its document.
    std::function<TCustomZOVedu*()> currentMemo;
    std::function<fileinfoclass*()> currentDocument;
    // The main window's notice routine (flags 1 error, 2 information, 4 question, 0x100 no
    // status copy, 0x200 status only) and status text.
    std::function<int(const std::string& text, const std::string& caption, int flags)> notice;
    std::function<void(const std::string& text)> statusText;
    // Whether the results pane is shown, and showing it (the View command).
    std::function<bool()> resultsShown;
    std::function<void()> showResults;
    // Whether the pane is collapsed to nothing (the messages are not read then).
    std::function<bool()> collapsed;
    // Whether the program is shutting down.
    std::function<bool()> shuttingDown;
    // Repaints the window (between the documents of Validate All).
    std::function<void()> repaint;
    // Sets a page's image (0 errors, 1 warnings, 2 messages, 3 comments, 4 none).
    std::function<void(int page, int image)> pageImage;
    // Lets the pending paint and input events run (before a structure line is looked up).
    std::function<void()> processMessages;
};

// The pane of the running main window; the document routines reach it through their hooks.
void InstallResultsPane(ResultsPane* pane);
ResultsPane* CurrentResultsPane();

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
void ShowMessageDetail(ResultsPane& pane, msginfoclass* message, int flags);
int ShowResultCounts(ResultsPane& pane);
// Refreshes the results pages for a document unless the pane is collapsed.
int RefreshResultsView(ResultsPane& pane, fileinfoclass* document, ResultsRefreshFlags flags = {});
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
