// Loading and pasting formatted text into the view through the RTF and HTML importers, and the
// view's plain file operations. Each imported piece is inserted at the caret; a line break
// either breaks the line or, for a column block, moves down to the column where the import
// started. A view in rich-text mode keeps each piece's font and background as attributes of
// its characters; the whole paste is one step of undo.
#include "components/editor/export/zcimport.h"
#include "components/editor/buffer/zcstring_lines.h"
#include "components/editor/buffer/zcstring_session.h"
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_richtext.h"
#include "platform/classes/streams.h"

#include <QString>

#include <memory>

namespace {

std::string readAll(TStream* S)
{
    S->SetPosition(0);
    std::string text(size_t(std::max<int64_t>(0, S->Size())), '\0');
    if (!text.empty()) text.resize(size_t(S->Read(text.data(), int64_t(text.size()))));
    return text;
}

}  // namespace

TExternalStrings* TCustomZOVedu::GetLines() const { return GetSource()->Lines(); }

void TCustomZOVedu::SetLines(TStrings* Value)
{
    TExternalStrings* lines = GetSource()->Lines();
    if (Value && Value != lines) lines->Assign(Value);
}

void TCustomZOVedu::LoadFromFile(const std::string& Name)
{
    GetSource()->LoadFromFile(Name);
    GetSource()->SetObjectName(Name);
}

void TCustomZOVedu::SaveToFile(const std::string& Name)
{
    GetSource()->SaveToFile(Name);
    GetSource()->SetObjectName(Name);
}

void TCustomZOVedu::loadFromImportStream(TStream* S, bool Rtf)
{
    TCustomMemoSource* s = GetSource();
    const bool allowUndo = s->AllowUndo;
    s->SetAllowUndo(false);
    s->BeginUpdate(48);
    auto restore = [&] {
        s->SetAllowUndo(allowUndo);
        s->EndUpdate();
        s->SetModified(false);
    };
    try {
        s->Clear();
        if (TAttributeParser* p = AttributeParser()) p->ClearStyles();
        if (Rtf)
            PasteFromRtfStream(S);
        else
            PasteFromHtmlStream(S);
        s->JumpTo(0, 0);
        s->ClearUndoBuffer();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TCustomZOVedu::LoadFromHtmlStream(TStream* S) { loadFromImportStream(S, false); }
void TCustomZOVedu::LoadFromRtfStream(TStream* S) { loadFromImportStream(S, true); }

void TCustomZOVedu::LoadFromHtmlFile(const std::string& Name)
{
    TFileStream f(Name, fmOpenRead | fmShareDenyWrite);
    LoadFromHtmlStream(&f);
}

void TCustomZOVedu::LoadFromRtfFile(const std::string& Name)
{
    TFileStream f(Name, fmOpenRead | fmShareDenyWrite);
    LoadFromRtfStream(&f);
}

void TCustomZOVedu::PasteFromHtmlFile(const std::string& Name)
{
    TFileStream f(Name, fmOpenRead | fmShareDenyWrite);
    PasteFromHtmlStream(&f);
}

void TCustomZOVedu::PasteFromRtfFile(const std::string& Name)
{
    TFileStream f(Name, fmOpenRead | fmShareDenyWrite);
    PasteFromRtfStream(&f);
}

bool TCustomZOVedu::PasteFromRtfStream(TStream* S)
{
    TZcRtfImporter importer;
    return PasteFromImportStream(S, importer);
}

bool TCustomZOVedu::PasteFromHtmlStream(TStream* S)
{
    TZcHTMLImporter importer;
    return PasteFromImportStream(S, importer);
}

bool TCustomZOVedu::PasteFromImportStream(TStream* S, TZcImporter& Importer)
{
    if (!S || S->Size() == 0) return false;
    const std::string text = readAll(S);
    S->SetPosition(0);
    TCustomMemoSource* s = GetSource();
    if (Importer.IsValidStream(S)) {
        s->BeginUpdate(72);
        importStartChar_ = s->GetCurChar();
        if (s->BlockOption == bkStreamSel || s->BlockOption == bkNone)
            MemoSession().ClipSelType = cfStreamSel;
        s->Importing = true;
        try {
            // A view without a parser switches to rich text here, so the pieces keep their
            // formats.
            GetSelAttributes();
            Importer.OnParseText = TParseTextEvent(this, &TCustomZOVedu::ImportText);
            Importer.ParseText(text);
        } catch (...) {
            s->Importing = false;
            s->EndUpdate();
            throw;
        }
        s->Importing = false;
        s->EndUpdate();
        return true;
    }
    // Not of the importer's kind: the bytes go in as plain lines, read as a text file is (a
    // break that ends the text ends its last line and adds none).
    const TMemoLines lines = SplitMemoLines(QString::fromStdString(text).toStdU32String());
    const bool column =
        (s->BlockOption == bkBlockSel || s->BlockOption == bkBoth) && MemoSession().ClipSelType == cfBlockSel;
    s->InsertStrings(lines, column);
    s->ClearSelection();
    return true;
}

void TCustomZOVedu::ImportText(TObject*, const std::string& S, const TImportFont& Font, TColor BackColor)
{
    TCustomMemoSource* s = GetSource();
    const int32_t line = s->GetCurLine();
    if (S == "\r\n") {
        if (MemoSession().ClipSelType == cfBlockSel) {
            // A column block: the next piece goes below, at the column where the import began.
            if (line >= s->GetStrCount() - 1) {
                s->JumpTo(int32_t(s->GetStoredLine(line).size()), line);
                s->BreakLine();
                if (TStringItem* it = s->GetStringItem(line + 1)) it->ColorBytes.clear();
            }
            s->JumpTo(importStartChar_, line + 1);
        } else {
            s->BreakLine();
            s->JumpTo(0, line + 1);
            s->SetSelection(stStreamSel, 0, line + 1, 0, line + 1);
        }
    } else if (S == "\t") {
        const int32_t from = s->GetCurChar();
        s->PressTab();
        s->SetSelection(stStreamSel, from, line, s->GetCurChar(), line);
    } else if (!S.empty()) {
        const int32_t from = s->GetCurChar();
        const int32_t n = s->InsertEx(QString::fromStdString(S).toStdU32String(), std::string());
        s->SetSelection(stStreamSel, from, line, from + n, line);
        s->JumpTo(from + n, line);
    }
    if (s->InsertAttr >= 0 || !sameAsViewFont(Font) || (BackColor != -1 && BackColor != GetColor()))
        applyImportFormat(Font, BackColor);
    s->ClearSelection();
}

bool TCustomZOVedu::sameAsViewFont(const TImportFont& Font) const
{
    const TMemoFont* f = GetFont();
    return f->GetName() == Font.Name && f->GetCharset() == Font.CharSet && f->GetSize() == Font.Size &&
           f->GetColor() == Font.Color && f->GetStyle() == TMemoFontStyles(Font.Style);
}

void TCustomZOVedu::applyImportFormat(const TImportFont& Font, TColor BackColor)
{
    // Only a view in rich-text mode keeps formats: with a syntax parser the update below leaves
    // the text alone. Every attribute is written, so the piece looks exactly as imported
    // whatever the text around it holds.
    TMemoAttributes* a = selAttributes_;
    a->ResetConsistency();
    a->BeginUpdate();
    try {
        a->SetColor(Font.Color);
        a->SetName(Font.Name);
        a->SetCharset(Font.CharSet);
        a->SetStyle(TMemoFontStyles(Font.Style));
        a->SetSize(Font.Size);
        a->SetPitch(0);
        a->SetBkColor(BackColor == -1 ? GetColor() : BackColor);
        a->SetChangedSet(a->GetAllAttributes(true));
    } catch (...) {
        a->SetChangedSet(0);
        a->EndUpdate();
        throw;
    }
    a->EndUpdate();
    GetSource()->ClearSelection();
    a->AssignMemoFont();
}
