// The main window's side of validation: its results pane handed to the validation routines,
// the Messages list's columns and events, and the commands of the Tools and View menus and
// the results popup that validate and step through the messages.
#include "components/editor/buffer/zovedu_textstyles.h"
#include "components/editor/view/zovedu.h"
#include "components/tree/view/zcntree_view.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/app/results.h"
#include "editor/app/startup.h"
#include "editor/app/validate.h"
#include "editor/main/entry_startup.h"
#include "editor/main/icons.h"
#include "editor/main/mainform.h"
#include "editor/main/validation.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_popup.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>

#include <functional>
#include <tuple>

namespace {

// Widths of the Messages list's Type and Line columns: wide enough for "Comment" and
// "Warning" and for a five-digit line number with the header's sort mark.
const int TypeColumnWidth = 90;
const int LineColumnWidth = 60;
const int MessageColumnWidth = 900;
const int LinksHelpWidth = 28;
const int LinksOptionsWidth = 140;
// The result images: their size on the rows and on the page tabs, and the image of "none".
const int RowImageSize = 12;
const int TabImageSize = 8;
const int NoMessagesImage = 4;

// The Messages list's rows are drawn in a viewport of their own, whose mouse events the list
// control never sees: a left click there (let go where it was pressed, on a row or on the
// empty space below them) is passed on as the list's click.
class ListClicks : public QObject {
public:
    ListClicks(TListView* List, QWidget* Viewport) : QObject(Viewport), list_(List), viewport_(Viewport)
    {
        Viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == viewport_ && Event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(Event);
            // After the view has handled the release itself, which may change its selection.
            if (e->button() == Qt::LeftButton && viewport_->rect().contains(e->position().toPoint()))
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (list_->OnClick && !shuttingDown()) list_->OnClick(list_);
                    },
                    Qt::QueuedConnection);
        }
        return false;
    }

private:
    TListView* list_;
    QWidget* viewport_;
};

}  // namespace

void TQorQEForm::createResultsPane()
{
    results_ = std::make_unique<ResultsPane>();
    ResultsPane& pane = *results_;
    pane.ResultsListView = ResultsListView;
    pane.ResultsPageControl = ResultsPageControl;
    pane.MessagesPanel = MessagesPanel;
    pane.Panels[0] = MessagesPanel;
    // The other pages are not filled in this system: a panel covers each, with what to do.
    // After a validation they say what is true then, as validating again would show no more.
    const char* const seeMessages =
        "You must first validate the document (F6 or click here) to see the messages.";
    const char* const onMessagesPage = "In this version the messages are listed on the Messages page only.";
    const struct {
        TTabSheet* page;
        const char* name;
        const char* text;
        const char* after;
    } covers[] = {
        {TreeTabSheet, "TreeViewPanel", seeMessages, onMessagesPage},
        {StylesTabSheet, "StylesPanel", seeMessages, onMessagesPage},
        {LinksTabSheet, "LinksPanel2",
         "You must first validate the document (F6 or click here) to extract the links.",
         "In this version the links of a document are not extracted."},
        {StructureTabSheet, "StructurePanel",
         "You must first validate the document (F6 or click here) to see the structure.",
         "In this version the structure of a document is not shown."},
    };
    int slot = 1;
    for (const auto& c : covers) {
        auto* p = new TPanel(this);
        p->SetName(c.name);
        p->SetParent(c.page);
        p->SetAlign(alClient);
        p->BevelOuter = bvNone;
        p->SetColor(clWindow);
        p->WordWrap = true;
        p->SetCaption(c.text);
        p->OnClick = TNotifyEvent(this, &TQorQEForm::ResultPanelClick);
        p->BringToFront();
        pane.IdleTexts[slot] = c.after;
        pane.Panels[slot++] = p;
        // Tab must not walk into the controls the panel hides: the keys would go where the
        // person sees nothing, and a text view there keeps Tab for itself.
        std::function<void(TWinControl*)> untab = [&](TWinControl* parent) {
            for (int i = 0; i < parent->ControlCount(); ++i) {
                auto* child = dynamic_cast<TWinControl*>(parent->Controls(i));
                if (!child || child == p) continue;
                child->SetTabStop(false);
                untab(child);
            }
        };
        untab(c.page);
    }
    pane.MessagesPage = MessagesTabSheet->PageIndex();
    pane.GroupedPage = TreeTabSheet->PageIndex();
    pane.StylesPage = StylesTabSheet->PageIndex();
    pane.LinksPage = LinksTabSheet->PageIndex();
    pane.Window = this;

    // The images of the kinds of message: on the rows (12 pixels) and on the page tabs (8),
    // each list owned by its control. The trees take copies of the rows' images.
    auto images = [](TComponent* Owner, int Size) {
        auto* list = new TImageList(Owner);
        list->SetWidth(Size);
        list->SetHeight(Size);
        AddResultImages(list);
        return list;
    };
    ResultsListView->SetSmallImages(images(ResultsListView, RowImageSize));
    LinksListView->SetSmallImages(images(LinksListView, RowImageSize));
    for (TZcTree* tree : {ResultsTreeView, StyleMessagesTreeView})
        tree->SetImages(images(tree, RowImageSize));
    ResultsPageControl->SetImages(images(ResultsPageControl, TabImageSize));
    for (TTabSheet* page : {MessagesTabSheet, LinksTabSheet}) page->SetImageIndex(NoMessagesImage);

    // Added inside an update: a column joining the list refreshes the view at once otherwise,
    // before the column itself is fully made.
    ResultsListView->GetColumns()->BeginUpdate();
    for (const auto& [caption, width] :
         {std::pair{"Type", TypeColumnWidth}, {"Line", LineColumnWidth}, {"Message", MessageColumnWidth}}) {
        TListColumn* c = ResultsListView->GetColumns()->Add();
        c->SetCaption(caption);
        c->SetWidth(width);
    }
    ResultsListView->GetColumns()->EndUpdate();
    ResultsListView->SetVisible(false);
    ResultsListView->OnChange = TNotifyEvent(this, &TQorQEForm::ResultsListViewChange);
    ResultsListView->OnClick = TNotifyEvent(this, &TQorQEForm::ResultsListViewClick);
    ResultsListView->OnEnter = TNotifyEvent(this, &TQorQEForm::ResultsListViewEnter);
    ResultsListView->SetPopupMenu(ResultsPopupMenu);
    MessagesPanel->OnClick = TNotifyEvent(this, &TQorQEForm::ResultPanelClick);
    ResultsPageControl->OnChange = TNotifyEvent(this, &TQorQEForm::ResultsPageControlChange);
    ResultsMessageSplit->OnSplitterDrop = TSxSplitterDragEvent(this, &TQorQEForm::ResultsMessageSplitDrop);
    for (TComboBox* c : {ShellListFileFilterCombo, ShellListFileFilterCombo2})
        c->OnChange = TNotifyEvent(this, &TQorQEForm::ShellListFileFilterComboChange);
    connectResultsHeader();
    ResultsPopupMenu->OnPopup = TNotifyEvent(this, &TQorQEForm::ResultsPopupMenuPopup);
    for (TZOVedu* v : {StructureMemo, StructureMemo2})
        v->OnMouseUp = TMouseEvent(this, &TQorQEForm::StructureMemoMouseUp);

    // The Links page's buttons: its help page and the engine's network options.
    for (const auto& [name, caption, width, click] :
         {std::tuple{"LinksHelpBtn", "?", LinksHelpWidth, &TQorQEForm::LinksHelpBtnClick},
          std::tuple{"LinksNetworkOptionsBtn", "Network Options...", LinksOptionsWidth,
                     &TQorQEForm::LinksNetworkOptionsClick}}) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetCaption(caption);
        b->SetParent(LinksPanel);
        b->SetAlign(alRight);
        b->SetWidth(width);
        b->OnClick = TNotifyEvent(this, click);
    }
    if (TBarCustomItem* help = Item("ResultsPopupQuickHelp")) {
        TBarCustomItem* root = ResultsPopupMenu->GetItems();
        auto* options = new TBarItem(this);
        options->SetName("ResultsPopupNetworkOptions");
        options->SetCaption("&Network Options...");
        options->OnClick = TNotifyEvent(this, &TQorQEForm::LinksNetworkOptionsClick);
        root->Insert(root->IndexOf(help) + 1, options);
    }

    // The message lines of a document are marked with the document editors' named styles.
    if (TTextStyles* styles = ZOVedu->GetTextStyles()) {
        ErrorLineStyle = styles->IndexOfName("QorError line");
        WarningLineStyle = styles->IndexOfName("QorWarning line");
        MessageLineStyle = styles->IndexOfName("QorMessage line");
    }
    InstallResultsPane(results_.get());
}

int TQorQEForm::RefreshResultsView(fileinfoclass* Document, ResultsRefreshFlags Flags)
{
    return ::RefreshResultsView(*results_, Document, Flags);
}

void TQorQEForm::ResultChanged(fileinfoclass* Document, ResultsRefreshFlags Flags)
{
    ::RefreshResultTabs(*results_, Document, Flags);
}

void TQorQEForm::ResultGoing(fileinfoclass* Document) { ::ResultGoing(*results_, Document); }

// The counts close a run: they are drawn with the paint that follows the command, not inside
// it, where memory may still be short and drawing text not drawn before needs some.
void TQorQEForm::ShowResultCounts()
{
    QuietStatus quiet(*this);
    if (const std::optional<std::string> text = ResultCountsStatus(*results_)) SetStatusText(*text);
}

TCustomZOVedu* TQorQEForm::CurrentEditor() { return CurrentMemo; }

bool TQorQEForm::ResultsShown()
{
    return prg && prg->intf && (prg->intf->Flags40 & interfaceclass::ResultsWindow);
}

void TQorQEForm::ShowResults() { ViewResultsClick(this); }

bool TQorQEForm::ResultsCollapsed() { return HorzSplit1->GetProportion() >= 1.0f; }

void TQorQEForm::SetPageImage(int Page, int Image)
{
    if (Page >= 0 && Page < ResultsPageControl->PageCount())
        ResultsPageControl->Pages(Page)->SetImageIndex(Image);
}

void TQorQEForm::ToolsValidateClick(TObject* Sender) { ValidateDocuments(*results_, Sender, nullptr, 1); }

void TQorQEForm::ToolsValidateAllClick(TObject*) { ValidateAllDocuments(*results_); }

void TQorQEForm::RevalidateLastDocumentClick(TObject*)
{
    if (!shuttingDown()) RevalidateLastFile();
}

void TQorQEForm::ViewNextMessageClick(TObject* Sender) { GoToNextMessage(*results_, Sender); }

void TQorQEForm::ViewPreviousMessageClick(TObject* Sender) { GoToPreviousMessage(*results_, Sender); }

void TQorQEForm::NextResultsPageClick(TObject*) { ShowNextResultsPage(*results_, true); }

void TQorQEForm::PreviousResultsPageClick(TObject*) { ShowNextResultsPage(*results_, false); }

void TQorQEForm::ResultsPageControlChange(TObject*)
{
    if (shuttingDown()) return;
    if (fileinfoclass* doc = GetCurrentDocument())
        ::RefreshResultTabs(*results_, doc, ResultsRefresh::UpdateLines | ResultsRefresh::PageChanged);
    if (CurrentMemo && CurrentMemo->CanFocus()) CurrentMemo->SetFocus();
}

void TQorQEForm::ResultsListRefreshClick(TObject*)
{
    if (shuttingDown()) return;
    RefreshResultsView(GetCurrentDocument(), ResultsRefresh::UpdateLines | ResultsRefresh::Refill);
    if (CurrentMemo && CurrentMemo->CanFocus()) CurrentMemo->SetFocus();
}

void TQorQEForm::ResultsListClearClick(TObject*)
{
    if (shuttingDown()) return;
    if (fileinfoclass* doc = GetCurrentDocument()) doc->ClearResults(ResultPages::Refreshed);
    ShowResultCounts();
    if (CurrentMemo && CurrentMemo->CanFocus()) CurrentMemo->SetFocus();
}

void TQorQEForm::ResultsPopupCopyToClipboardClick(TObject*)
{
    if (shuttingDown()) return;
    if (fileinfoclass* doc = GetCurrentDocument()) doc->ExportMessagesToClipboard(0);
    if (CurrentMemo && CurrentMemo->CanFocus()) CurrentMemo->SetFocus();
}

void TQorQEForm::ResultsPopupQuickHelpClick(TObject*) { ShowQuickHelp(*results_); }

void TQorQEForm::LinksHelpBtnClick(TObject*)
{
    const char* folder = prg && prg->vol ? prg->vol->DocumentationFolder.getString() : "";
    OpenDocumentationFile(GetMainWindowHandle(1), "resultswindowlinkstab.html", folder);
}

void TQorQEForm::LinksNetworkOptionsClick(TObject*)
{
    if (!shuttingDown()) OpenValidatorOptions(2, 0);
}

void TQorQEForm::ResultsPopupMenuPopup(TObject*)
{
    ResultsPopupOpening(*results_, Item("ResultsPopupValidateHTML"), Item("ResultsListClear"),
                        Item("ResultsPopupCopyToClipboard"));
    RemoveLeadingSeparators(ResultsPopupMenu->GetItems(), 1);
}

void TQorQEForm::ResultsListViewChange(TObject*)
{
    ResultsListSelectItem(*results_, ResultsListView->GetItemIndex());
}

void TQorQEForm::ResultsListViewClick(TObject*) { ResultsListClick(*results_); }

void TQorQEForm::ResultsListViewEnter(TObject*) { ResultsListEnter(*results_); }

void TQorQEForm::ResultPanelClick(TObject* Sender) { ValidateDocuments(*results_, Sender, nullptr, 1); }

void TQorQEForm::ResultsMessageSplitDrop(TObject*, int)
{
    interfaceclass* in = prg ? prg->intf : nullptr;
    if (!in) return;
    in->ResultsMessageSplitPosition = ResultsMessageSplit->GetWidth() - ResultsMessageSplit->GetPosition();
    for (TSxSplitter* s : {ResultsTreeViewSplit, StylesTreeViewSplit})
        s->SetPosition(s->GetWidth() - in->ResultsMessageSplitPosition);
}

void TQorQEForm::StructureMemoMouseUp(TObject* Sender, TMouseButton, TShiftState, int, int)
{
    auto* view = dynamic_cast<TZOVedu*>(Sender);
    if (!view || !view->GetSource()) return;
    StructureViewClick(*results_, view, view->GetSource()->GetCurLine());
}

void TQorQEForm::connectResultsHeader()
{
    // A click on a column header sorts the messages by that column.
    if (auto* tree = dynamic_cast<QTreeView*>(ResultsListView->Widget())) {
        tree->header()->setSectionsClickable(true);
        QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [this](int column) {
            if (!shuttingDown()) ResultsListColumnClick(*results_, column);
        });
        // Enter on a row shows its message again and takes the caret there, as choosing it
        // does.
        QObject::connect(tree, &QAbstractItemView::activated, tree, [this](const QModelIndex& row) {
            if (!shuttingDown() && row.isValid()) ResultsListSelectItem(*results_, row.row());
        });
        new ListClicks(ResultsListView, tree->viewport());
    }
}
