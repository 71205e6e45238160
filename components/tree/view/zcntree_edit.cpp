// In-place editing of node texts: the view's side of the editor protocol and the two editors.
#include "components/tree/view/zcntree_editors.h"

#include "platform/visual/forms.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

// Runs the editing of a node's text. EditNode picks an editor control, sends it the node's
// rectangle, text and colours as messages and shows it; the editor sends DM_SAVECHANGES or
// DM_CANCELCHANGES back on Enter or Esc. EndEditNode fetches the text, has it validated, stores it
// and hides the editor. Editors are kept in editors_, one for each class, and reused, while
// editNode_, editor_ and editing_ describe the edit in progress. TZcEditorLink answers the
// messages both editors treat alike before their own WndProc looks at the rest.
QOR_IMPLEMENT_CLASS(TZcCustomTreeSimpleEditor, TEdit, "Zcntree") {}
QOR_IMPLEMENT_CLASS(TZcTreeSimpleEditor, TZcCustomTreeSimpleEditor, "Zcntree") {}
QOR_IMPLEMENT_CLASS(TZcCustomTreeMemoEditor, TMemo, "Zcntree") {}
QOR_IMPLEMENT_CLASS(TZcTreeMemoEditor, TZcCustomTreeMemoEditor, "Zcntree") {}

namespace {
// The drag code has its own constant for this timer and stops it too; the two values must stay
// equal.
constexpr int kTimerEdit = 4;
constexpr int kBorder = 1;  // the width of a window border

TRect clipTo(const TRect& R, const TRect& C)
{
    TRect r = R;
    r.Left = std::max(r.Left, C.Left);
    r.Top = std::max(r.Top, C.Top);
    r.Right = std::min(r.Right, C.Right);
    r.Bottom = std::min(r.Bottom, C.Bottom);
    // Rectangles that do not meet give an empty one, not a negative size: 10 to 50 clipped to 60
    // to 100 gives 60 to 50, and Right is then raised to 60.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    return r;
}

int widestChar(TCanvas* C) { return std::max(C->TextWidth("W"), 1); }
}  // namespace

// ---- the view --------------------------------------------------------------------------------

bool TZcCustomTreeView::CanEdit(TZcTreeNode* Node)
{
    bool allow = !readOnly_ && !Node->GetReadOnly();
    // Called for read-only nodes too; what allow holds afterwards is the answer.
    OnEditing(this, Node, allow);
    return allow;
}

TClass TZcCustomTreeView::GetEditorClass(TZcTreeNode* Node, int Column)
{
    (void)Column;
    TClass c = multiLineNodes_ ? TZcTreeMemoEditor::StaticClass() : TZcTreeSimpleEditor::StaticClass();
    OnGetEditorClass(this, Node, c);
    return c;
}

TWinControl* TZcCustomTreeView::GetEditor(TZcTreeNode* Node, int Column)
{
    if (destroying_ || !HandleAllocated()) return nullptr;
    TClass c = GetEditorClass(Node, Column);
    if (!c) return nullptr;
    // The class must match exactly, so an editor of a derived class is not taken for its base. The
    // canvas is sent once, at creation, and a reused editor goes on measuring with it.
    for (TWinControl* e : editors_)
        if (e->ClassType() == c) return e;
    TObject* o = c->Create(this);
    auto* e = dynamic_cast<TWinControl*>(o);
    if (!e) {
        delete o;
        throw EInvalidOperation("Invalid editor class");
    }
    e->Perform(DM_SETCANVAS, WPARAM(canvas_), 0);
    e->SetVisible(false);
    e->SetParent(this);
    editors_.push_back(e);
    return e;
}

void TZcCustomTreeView::destroyEditControls()
{
    editor_ = nullptr;
    std::vector<TWinControl*> eds;
    // The list is emptied before the first Free, so code that runs during the destruction finds no
    // half-destroyed editor in it.
    eds.swap(editors_);
    for (TWinControl* e : eds) e->Free();
}

bool TZcCustomTreeView::EditNode(TZcTreeNode* Node)
{
    stopTimer(kTimerEdit);
    if (Dragging()) ProcessCancelDrag();
    if (!Node || !HandleAllocated() || !Node->GetIsVisible()) return false;
    if (selecting_ || !CanEdit(Node)) return false;
    HideToolTip();
    SetSelected(Node);
    // An edit of another node is ended, and its text saved, before the shared editor fields are
    // set for this one.
    if (editNode_ && editNode_ != Node) EndEditNode(false);
    MakeVisible(Node);
    TWinControl* ed = GetNodeEditor(Node);
    if (!ed) return false;
    OnAssignEditorProps(this, Node, ed);
    editor_ = ed;
    editNode_ = Node;
    bool ww = IsWordWrap();
    ed->Perform(DM_SETOTHERINFO, WPARAM(&ww), 0);
    // Sent before the rectangle, because the editors clip their bounds to the client area of this
    // parent.
    ed->Perform(DM_SETPARENT, WPARAM(static_cast<TWinControl*>(this)), 0);
    setEditorRectAndText(Node);
    editing_ = true;
    // Reads the font and brush that setEditorRectAndText has just put on the canvas, so it has to
    // be filled after that call.
    TZcEditorShowRec rec{canvas_->GetFont(), canvas_->GetBrush()->GetColor(), activeSelectedColor_,
                         activeSelectedFontColor_};
    ed->Perform(DM_SHOWEDITOR, 1, LPARAM(&rec));
    NodeSelectionChanged(Node);
    return true;
}

void TZcCustomTreeView::setEditorRectAndText(TZcTreeNode* Node)
{
    // The editors measure text on this same canvas, so the node's font must be in place before
    // DM_SETRECT makes them work out their bounds.
    canvas_->SetFont(NodeDrawFont(Node));
    canvas_->GetBrush()->SetColor(Node->GetColor());
    TRect r = DisplayRect(Node, true);
    // The single-line editor takes a nonzero last parameter as bordered; the memo editor ignores
    // it.
    editor_->Perform(DM_SETRECT, WPARAM(&r), -1);
    std::string s;
    GetTextForEditor(Node, s);
    // A nonzero last parameter loads the text as unmodified, so closing the editor without typing
    // stores nothing.
    editor_->Perform(DM_SETTEXT, WPARAM(s.c_str()), -1);
}

void TZcCustomTreeView::DoValidateEditText(TZcTreeNode* Node, std::string& S, TZcValidateCode& Code)
{
    OnValidateEditText(this, Node, S, Code);
    // Overrides whatever the handler chose: a view being destroyed takes no new text.
    if (destroying_) Code = vcCancel;
}

void TZcCustomTreeView::DoAfterEditing(TZcTreeNode* Node, bool Cancelled)
{
    OnAfterEditing(this, Node, Cancelled);
}

void TZcCustomTreeView::DoEdit(TZcTreeNode* Node, std::string& S) { OnEdited(this, Node, S); }

void TZcCustomTreeView::Edit(TZcTreeNode* Node, const std::string& S) { Node->SetText(S); }

void TZcCustomTreeView::EndEditNode(bool Cancel)
{
    // Handlers and focus changes run while an edit is being ended and can lead back here;
    // endingEdit_ makes such a nested call return at once.
    if (endingEdit_ || !editing_ || !editNode_ || !editor_) return;
    endingEdit_ = true;
    TZcTreeNode* node = editNode_;
    TWinControl* ed = editor_;
    std::exception_ptr failed;
    bool aborted = false;
    try {
        std::string text;
        if (!Cancel) {
            ed->Perform(DM_SAVECHANGES, WPARAM(&text), 0);
            // The handler works on a copy, so a text it has changed can be told from the typed
            // one. The editor is reloaded only if they differ, which otherwise leaves the caret
            // alone.
            std::string validated = text;
            TZcValidateCode code = vcOk;
            DoValidateEditText(node, validated, code);
            if (code == vcCancel) {
                Cancel = true;
            } else if (code == vcContinueEditing) {
                if (validated != text) {
                    std::string v = validated;
                    // The zero parameter marks the text as modified, so a later save stores it
                    // even if the user types nothing more.
                    ed->Perform(DM_SETTEXT, WPARAM(v.c_str()), 0);
                }
                // The edit goes on: editNode_, editor_ and editing_ stay set, and only endingEdit_
                // is reset before the return.
                aborted = true;
            }
            text = validated;
        }
        if (!aborted) {
            editNode_ = nullptr;
            if (Cancel) {
                ed->Perform(DM_CANCELCHANGES, 0, 0);
                CancelEdit();
            } else if (ed->Perform(DM_GETMODIFIED, 0, 0) != 0) {
                TZcTreeNodeRef ref(node);
                // The text goes in by reference, so DoEdit can still change what Edit stores.
                DoEdit(node, text);
                if (ref) Edit(node, text);
            } else {
                CancelEdit();
            }
            DoAfterEditing(node, Cancel);
        }
    } catch (...) {
        // A failing handler ends the edit too. The exception is thrown on at the end, after the
        // editor is hidden and the flags are reset.
        failed = std::current_exception();
        editNode_ = nullptr;
    }
    if (aborted && !failed) {
        endingEdit_ = false;
        return;
    }
    if (HandleAllocated()) {
        // Cleared before the hide message, since hideEditor does nothing while an edit is running.
        editing_ = false;
        // During a loss of focus the hide is posted, to run after the focus change is over, and
        // the view does not take the focus back.
        if (inKillFocus_)
            PostMessage(GetHandle(), DM_HIDEEDITOR, 0, 0);
        else
            Perform(DM_HIDEEDITOR, 0, 0);
        if (!inKillFocus_ && GetVisible() && Showing() && CanFocus() && !destroying_) SetFocus();
    }
    editing_ = false;
    endingEdit_ = false;
    UpdateToolTip();
    InvalidateAll();
    if (failed) std::rethrow_exception(failed);
}

void TZcCustomTreeView::hideEditor()
{
    if (editing_) return;  // a new edit started before the posted hide arrived
    TWinControl* ed = editor_;
    editor_ = nullptr;
    // The pointer is used only while editors_ still lists it.
    if (ed && std::find(editors_.begin(), editors_.end(), ed) != editors_.end())
        ed->Perform(DM_HIDEEDITOR, 0, 0);
}

// ---- what both editors share ------------------------------------------------------------------

bool TZcEditorLink::Handle(TWinControl* Editor, TMessage& M)
{
    // The same codes travel both ways. From the view, DM_SAVECHANGES carries a string to fill and
    // DM_CANCELCHANGES clears the modified flag; sent by Tell to the view, they carry no data and
    // ask it to end the edit.
    switch (M.Msg) {
        case DM_SETCANVAS: Canvas = reinterpret_cast<TZcCanvas*>(M.WParam); return true;
        case DM_SETPARENT: View = reinterpret_cast<TWinControl*>(M.WParam); return true;
        case DM_CANCELCHANGES: Modified = false; return true;
        case DM_GETMODIFIED: M.Result = Modified ? 1 : 0; return true;
        case DM_HIDEEDITOR: Editor->Hide(); return true;
        // Claims Enter, Esc and the arrows for the editor, which otherwise could be used up by
        // dialog navigation.
        case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS; return true;
        case WM_KILLFOCUS:
            // An editor that is already hidden does not report its loss of focus.
            if (View && Editor->GetVisible()) SendMessage(View->GetHandle(), DM_KILLFOCUS, 0, 0);
            return false;
        default: return false;
    }
}

void TZcEditorLink::Tell(uint32_t Msg)
{
    if (View) SendMessage(View->GetHandle(), Msg, 0, 0);
}

void TZcEditorLink::Show(TWinControl* Editor, const TMessage& M)
{
    if (auto* rec = reinterpret_cast<const TZcEditorShowRec*>(M.LParam)) {
        Editor->GetFont()->Assign(rec->Font);
        Editor->SetColor(rec->Color);
    }
    Editor->Show();
}

// ---- the single-line editor -------------------------------------------------------------------

void TZcCustomTreeSimpleEditor::Change()
{
    TEdit::Change();
    if (!link_.Loading) link_.Modified = true;
}

void TZcCustomTreeSimpleEditor::GetBaseRect(const std::string& Text, const TRect& R, TRect& Out)
{
    (void)Text;
    const int h = link_.Canvas ? GetFontHeight(link_.Canvas->GetFont()) : R.Height();
    Out = R;
    // Centres a line lower than the row: a row from 0 to 20 with a font height of 14 gives 3 to
    // 17. A taller font keeps the whole row.
    if (h < R.Height()) {
        Out.Top = R.Top + (R.Height() - h) / 2;
        Out.Bottom = Out.Top + h;
    }
}

void TZcCustomTreeSimpleEditor::GetEditorBounds(const TRect& R, TRect& Out)
{
    GetBaseRect(GetText(), R, Out);
    // With a border the box grows by 2 above and below, so 3 to 17 becomes 1 to 19; without one it
    // is narrowed by 2 at each side instead.
    if (bordered_) {
        Out.Top -= kBorder + 1;
        Out.Bottom += kBorder + 1;
    } else {
        Out.Left += kBorder + 1;
        Out.Right -= kBorder + 1;
    }
    if (link_.View) Out = clipTo(Out, link_.View->GetClientRect());
}

void TZcCustomTreeSimpleEditor::UpdateEditorBounds()
{
    TRect r;
    // Worked out from the stored node rectangle, not from the present bounds, so repeated calls do
    // not add up.
    GetEditorBounds(link_.EditRect, r);
    SetBoundsRect(r);
}

void TZcCustomTreeSimpleEditor::WndProc(TMessage& M)
{
    if (link_.Handle(this, M)) return;
    switch (M.Msg) {
        case DM_SETRECT:
            link_.EditRect = *reinterpret_cast<const TRect*>(M.WParam);
            bordered_ = M.LParam != 0;
            UpdateEditorBounds();
            return;
        case DM_SETTEXT:
            link_.Load([&] { SetText(reinterpret_cast<const char*>(M.WParam)); }, M.LParam == 0);
            if (M.LParam == 0 && HandleAllocated()) Q()->setCursorPosition(int(Q()->text().size()));
            return;
        case DM_SAVECHANGES: *reinterpret_cast<std::string*>(M.WParam) = GetText(); return;
        case DM_SHOWEDITOR:
            link_.Show(this, M);
            UpdateEditorBounds();
            // The focus comes last, since a hidden control cannot take it.
            SetFocus();
            return;
        case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS; return;
        case WM_KEYDOWN:
            if (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE) {
                if (link_.View)
                    SendMessage(link_.View->GetHandle(),
                                M.WParam == VK_RETURN ? DM_SAVECHANGES : DM_CANCELCHANGES, 0, 0);
                return;
            }
            break;
        case WM_CHAR:
            // Enter and Esc were dealt with as key presses; their characters must not reach the
            // text.
            if (M.WParam == 13 || M.WParam == 27) return;
            if (link_.View && link_.View->OnKeyPress) {
                char32_t k = char32_t(M.WParam);
                link_.View->OnKeyPress(link_.View, k);
                // The view's key handler sees each character first: zero drops it, another value
                // replaces it.
                if (k == 0) return;
                M.WParam = WPARAM(k);
            }
            break;
        default: break;
    }
    TEdit::WndProc(M);
}

void TZcTreeSimpleEditor::GetBaseRect(const std::string& Text, const TRect& R, TRect& Out)
{
    TZcCustomTreeSimpleEditor::GetBaseRect(Text, R, Out);
    if (link_.Canvas) Out.Right = Out.Left + GetRealTextWidth(link_.Canvas, Text);
}

void TZcTreeSimpleEditor::GetEditorBounds(const TRect& R, TRect& Out)
{
    TZcCustomTreeSimpleEditor::GetEditorBounds(R, Out);
    // Leaves room for one more character before the next resize. With a W 12 wide this adds 2 + 12
    // + 2 = 16, which can pass the client area again, hence the second clipping.
    Out.Right += 2 * kBorder + (link_.Canvas ? widestChar(link_.Canvas) : 8) + 2;
    if (link_.View) Out = clipTo(Out, link_.View->GetClientRect());
}

// ---- the multi-line editor --------------------------------------------------------------------

TZcCustomTreeMemoEditor::TZcCustomTreeMemoEditor(TComponent* AOwner) : TZcTreeEditorBase(AOwner)
{
    WordWrap = false;
    // Changes of the memo arrive as an event; changed passes them to the virtual Change, where the
    // growing editor adds its resize.
    OnChange = TNotifyEvent(this, &TZcCustomTreeMemoEditor::changed);
}

void TZcCustomTreeMemoEditor::Change()
{
    if (!link_.Loading) link_.Modified = true;
}

void TZcCustomTreeMemoEditor::GetBaseRect(const std::string& Text, const TRect& R, TRect& Out)
{
    Out = R;
    if (!link_.Canvas) return;
    int h = GetMultiLineTextHeight(link_.Canvas, Text, R.Width(), drawWordWrap_);
    // Rounds up to an even height, 33 to 34 while 34 stays, as the DM_GETSIZE answer does.
    h = (h + 1) & ~1;
    Out.Bottom = Out.Top + h;
    Out.Right = Out.Left + GetMultiLineTextWidth(link_.Canvas, Text, R.Width(), drawWordWrap_);
}

void TZcCustomTreeMemoEditor::GetEditorBounds(const TRect& R, TRect& Out)
{
    GetBaseRect(Lines()->Text(), R, Out);
    if (link_.View) Out = clipTo(Out, link_.View->GetClientRect());
}

void TZcCustomTreeMemoEditor::UpdateEditorBounds()
{
    TRect r = link_.EditRect;
    // Text is measured inside a margin of 2 at each side, which is put back afterwards. For a
    // rectangle from 100 to 200, text 50 wide measures 102 to 152 and the base editor spans 100 to
    // 154.
    r.Left += 2;
    r.Right -= 2;
    TRect out;
    GetEditorBounds(r, out);
    out.Left -= 2;
    out.Right += 2;
    SetBoundsRect(out);
}

void TZcCustomTreeMemoEditor::WndProc(TMessage& M)
{
    if (link_.Handle(this, M)) return;
    switch (M.Msg) {
        case DM_GETSIZE: {
            auto* rec = reinterpret_cast<TZcEditorSizeRec*>(M.WParam);
            if (!link_.Canvas || !rec) return;
            const int w = rec->Right - rec->Left;
            if (rec->WantWidth)
                *rec->Result = GetMultiLineTextWidth(link_.Canvas, rec->Text, w, rec->WordWrap);
            else
                *rec->Result = (GetMultiLineTextHeight(link_.Canvas, rec->Text, w, rec->WordWrap) + 1) & ~1;
            M.Result = 1;
            return;
        }
        case DM_DRAW: {
            auto* rec = reinterpret_cast<TZcEditorDrawRec*>(M.WParam);
            auto* canvas = reinterpret_cast<TCanvas*>(M.LParam);
            if (!rec || !canvas) return;
            // Set before GetBaseRect, which measures with this flag.
            drawWordWrap_ = rec->WordWrap;
            TRect inner = *rec->Rect;
            inner.Left += 1;
            inner.Top += 1;
            inner.Right -= 1;
            inner.Bottom -= 1;
            TRect base;
            GetBaseRect(rec->Text, inner, base);
            // The text area spans the full inner width but is cut at the bottom: in a cell 100 by
            // 40, text 50 by 60 gives a right edge of 51, raised to 99, and a bottom of 61,
            // lowered to 39.
            base.Right = std::max(base.Right, inner.Right);
            base.Bottom = std::min(base.Bottom, inner.Bottom);
            DrawMultiLineText(canvas, rec->Text, base, drawWordWrap_);
            if (auto* zc = dynamic_cast<TZcCanvas*>(canvas)) zc->FillRectExclude(*rec->Rect, base);
            M.Result = -1;
            return;
        }
        case DM_SETRECT:
            link_.EditRect = *reinterpret_cast<const TRect*>(M.WParam);
            UpdateEditorBounds();
            return;
        case DM_SETOTHERINFO: WordWrap = *reinterpret_cast<const bool*>(M.WParam); return;
        case DM_SETTEXT:
            link_.Load([&] { Lines()->SetText(reinterpret_cast<const char*>(M.WParam)); }, M.LParam == 0);
            return;
        case DM_SAVECHANGES: {
            std::string t;
            // Carriage returns and line breaks at the end are dropped, inner breaks stay:
            // "a\r\nb\r\n" is saved as "a\nb".
            for (char c : Lines()->Text())
                if (c != '\r') t += c;
            while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
            *reinterpret_cast<std::string*>(M.WParam) = t;
            return;
        }
        case DM_SHOWEDITOR:
            link_.Show(this, M);
            UpdateEditorBounds();
            if (HandleAllocated()) {
                Q()->selectAll();
                Q()->ensureCursorVisible();
            }
            SetFocus();
            return;
        case WM_KEYDOWN:
            // GetKeyState is negative while the key is down, so this is Enter without Ctrl;
            // Ctrl+Enter falls through to the line break below.
            if (M.WParam == VK_RETURN && GetKeyState(VK_CONTROL) >= 0) {
                link_.Tell(DM_SAVECHANGES);
                return;
            }
            if (M.WParam == VK_ESCAPE) {
                link_.Tell(DM_CANCELCHANGES);
                return;
            }
            if (M.WParam == VK_RETURN && HandleAllocated()) {
                // Ctrl+Enter: a line break in the text.
                Q()->textCursor().insertText("\n");
                return;
            }
            break;
        case WM_CHAR:
            // Ctrl+Enter also yields character 10, which would put in a second break.
            if (M.WParam == 13 || M.WParam == 10 || M.WParam == 27) return;
            if (link_.View) link_.View->Perform(WM_CHAR, M.WParam, M.LParam);
            break;
        default: break;
    }
    TMemo::WndProc(M);
}

void TZcTreeMemoEditor::GetEditorBounds(const TRect& R, TRect& Out)
{
    TZcCustomTreeMemoEditor::GetEditorBounds(R, Out);
    Out.Right += (link_.Canvas ? widestChar(link_.Canvas) : 8) + 2 * kBorder + 2;
    if (link_.Canvas) Out.Bottom += std::max(link_.Canvas->TextHeight("Wg"), 1);
    if (link_.View) {
        // Only the right and bottom edges have grown since the base class clipped, so only these
        // are clipped again.
        TRect c = link_.View->GetClientRect();
        Out.Right = std::min(Out.Right, c.Right);
        Out.Bottom = std::min(Out.Bottom, c.Bottom);
    }
}
