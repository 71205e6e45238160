// Loading and pasting formatted text into the view through the RTF and HTML importers, and the
// view's plain file operations. Each imported piece is inserted at the caret; a line break
// either breaks the line or, for a column block, moves down to the column where the import
// started. A view in rich-text mode keeps each piece's font and background as attributes of
// its characters; the whole paste is one step of undo.
//
// A page of several megabytes arrives in millions of pieces. Inserting and formatting each one
// through the caret, the selection and the attribute table cost about ten thousand
// instructions a piece, so a stream paste collects the pieces into whole lines with their
// attribute bytes and inserts them at once; only a tab, which the buffer's own tab handling
// must place, is inserted on its own.
#include "components/editor/export/zcimport.h"
#include "components/editor/buffer/zcstring_lines.h"
#include "components/editor/buffer/zcstring_session.h"
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_richtext.h"
#include "platform/classes/streams.h"

#include "foundation/utf8.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace {

std::string readAll(TStream* S)
{
    S->SetPosition(0);
    std::string text(size_t(std::max<int64_t>(0, S->Size())), '\0');
    if (!text.empty()) text.resize(size_t(S->Read(text.data(), int64_t(text.size()))));
    return text;
}

bool sameImportFont(const TImportFont& A, const TImportFont& B)
{
    return A.Size == B.Size && A.Color == B.Color && A.Style == B.Style && A.CharSet == B.CharSet &&
           A.Name == B.Name;
}

// The pieces of a stream import gathered into lines and their attribute bytes, each byte what
// formatting the piece alone would have given its characters.
class TImportCollector : public TObject {
public:
    explicit TImportCollector(TCustomZOVedu* View)
        : view_(View), source_(View->GetSource()), parser_(View->AttributeParser())
    {}

    void Piece(TObject* Sender, const std::string& S, const TImportFont& Font, TColor BackColor)
    {
        if (S == "\r\n") {
            // The break's format still takes its place in the attribute table, as it would
            // when applied to the new line.
            byteFor(Font, BackColor);
            lines_.emplace_back();
            colors_.emplace_back();
            // A few thousand lines at a time stay in the processor's cache on their way in.
            if (lines_.size() > 2000) Flush();
            return;
        }
        if (S.find('\t') != std::string::npos) {
            Flush();
            view_->ImportText(Sender, S, Font, BackColor);
            return;
        }
        const char byte = char(byteFor(Font, BackColor));
        TMemoString& line = lines_.back();
        const size_t before = line.size();
        for (size_t i = 0; i < S.size();) {
            const char32_t c = utf8::next(S, i);
            line.push_back(c == utf8::Invalid ? U'\uFFFD' : c);
        }
        colors_.back().append(line.size() - before, byte);
    }

    // Inserts what was gathered at the caret, which then stands after it.
    void Flush()
    {
        if (lines_.size() == 1 && lines_[0].empty()) return;
        source_->PasteBlockFromStringsEx(lines_, parser_ ? &colors_ : nullptr, false);
        source_->ClearSelection();
        lines_.assign(1, TMemoString());
        colors_.assign(1, std::string());
    }

    // Whether a piece asked for a format of its own (the selection attributes then follow the
    // view's font again, as after formatting one piece).
    bool Formatted() const { return formatted_; }

private:
    struct Known {
        TImportFont Font;
        TColor Back;
        uint8_t Byte;
    };

    uint8_t byteFor(const TImportFont& Font, TColor BackColor)
    {
        const TMemoFont* f = view_->GetFont();
        const bool viewFont = f->GetName() == Font.Name && f->GetCharset() == Font.CharSet &&
                              f->GetSize() == Font.Size && f->GetColor() == Font.Color &&
                              f->GetStyle() == TMemoFontStyles(Font.Style);
        if (source_->InsertAttr < 0 && viewFont && (BackColor == -1 || BackColor == view_->GetColor())) return 0;
        formatted_ = true;
        if (!parser_) return 0;
        const TColor back = BackColor == -1 ? view_->GetColor() : BackColor;
        for (const Known& k : known_)
            if (k.Back == back && sameImportFont(k.Font, Font)) return k.Byte;
        TMemoAttributes a(nullptr);
        a.BeginUpdate();
        a.SetColor(Font.Color);
        a.SetName(Font.Name);
        a.SetCharset(Font.CharSet);
        a.SetStyle(TMemoFontStyles(Font.Style));
        a.SetSize(Font.Size);
        a.SetPitch(0);
        a.SetBkColor(back);
        a.SetChangedSet(0);
        a.EndUpdate();
        const bool full = parser_->Count() >= MaxAttributes;
        if (full && parser_->IndexOfEx(&a) < 0) {
            // A full table reuses the entries no text holds: what was gathered must be in the
            // text first, and earlier answers may name reused entries.
            Flush();
            known_.clear();
        }
        const uint8_t byte = uint8_t(parser_->AddNewAttribute(&a));
        if (!full && known_.size() < 64) known_.push_back({Font, back, byte});
        return byte;
    }

    TCustomZOVedu* view_;
    TCustomMemoSource* source_;
    TAttributeParser* parser_;
    TMemoLines lines_{TMemoString()};
    std::vector<std::string> colors_{std::string()};
    std::vector<Known> known_;
    bool formatted_ = false;
};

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
            if (MemoSession().ClipSelType == cfBlockSel) {
                Importer.OnParseText = TParseTextEvent(this, &TCustomZOVedu::ImportText);
                Importer.ParseText(text);
            } else {
                TImportCollector collector(this);
                Importer.OnParseText = TParseTextEvent(&collector, &TImportCollector::Piece);
                Importer.ParseText(text);
                collector.Flush();
                if (collector.Formatted()) selAttributes_->AssignMemoFont();
            }
            Importer.OnParseText = nullptr;
        } catch (...) {
            // The handler may name the collector, which is gone.
            Importer.OnParseText = nullptr;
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
