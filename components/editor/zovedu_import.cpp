// Loading and pasting formatted text into the view through the RTF and HTML importers, and the
// view's plain file operations. Each imported piece is inserted at the caret; a line break
// either breaks the line or, for a column block, moves down to the column where the import
// started.
#include "components/editor/zcimport.h"
#include "components/editor/zovedu.h"
#include "platform/classes/streams.h"

#include <QString>

#include <memory>

namespace {

// Brings files and streams into the buffer. The file methods open a stream, the stream methods
// pick the RTF or HTML importer, and both kinds meet in PasteFromImportStream, which reads all
// bytes and lets the importer hand its pieces to ImportText one by one. The load methods take the
// same path through loadFromImportStream, which first empties the buffer and keeps undo off
// meanwhile. ImportText relies on importStartChar_, so that is set before parsing begins.
std::string readAll(TStream* S)
{
    S->SetPosition(0);
    std::string text(size_t(std::max<int64_t>(0, S->Size())), '\0');
    if (!text.empty()) text.resize(size_t(S->Read(text.data(), int64_t(text.size()))));
    return text;
}

}  // namespace

// The name is set after loading, so a load that throws leaves the old name in place.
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
    // Runs on success and on failure alike: it balances BeginUpdate, gives back the caller's undo
    // setting and marks the text as unmodified.
    auto restore = [&] {
        s->SetAllowUndo(allowUndo);
        s->EndUpdate();
        s->SetModified(false);
    };
    try {
        s->Clear();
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

// Only a null or empty stream gives false; text the importer does not recognise is inserted as
// plain lines and still gives true.
bool TCustomZOVedu::PasteFromImportStream(TStream* S, TZcImporter& Importer)
{
    if (!S || S->Size() == 0) return false;
    const std::string text = readAll(S);
    // readAll leaves the stream at its end, so it is rewound before the importer inspects it.
    S->SetPosition(0);
    TCustomMemoSource* s = GetSource();
    if (Importer.IsValidStream(S)) {
        s->BeginUpdate(72);
        importStartChar_ = s->GetCurChar();
        // A column type left in the shared ClipSelType would make ImportText lay the lines out as
        // a block, so it is reset when the buffer's option is stream blocks or none.
        if (s->BlockOption == bkStreamSel || s->BlockOption == bkNone)
            TCustomMemoSource::ClipSelType = cfStreamSel;
        s->Importing = true;
        try {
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
    // Not of the importer's kind: the bytes go in as plain lines.
    TMemoLines lines;
    // Empty parts are kept: "a\r\nb\n" gives "a", "b" and an empty last line.
    for (QString l : QString::fromStdString(text).split('\n')) {
        if (l.endsWith('\r')) l.chop(1);
        lines.push_back(l.toStdU32String());
    }
    const bool column = (s->BlockOption == bkBlockSel || s->BlockOption == bkBoth) &&
                        TCustomMemoSource::ClipSelType == cfBlockSel;
    s->InsertStrings(lines, column);
    s->ClearSelection();
    return true;
}

void TCustomZOVedu::ImportText(TObject*, const std::string& S, const TImportFont&, TColor)
{
    TCustomMemoSource* s = GetSource();
    if (S == "\r\n") {
        const int32_t line = s->GetCurLine();
        if (TCustomMemoSource::ClipSelType == cfBlockSel) {
            // On the last line there is no row below to move to, so one is made by breaking at the
            // line's end, where no text is split.
            if (line >= s->GetStrCount() - 1) {
                s->JumpTo(int32_t(s->GetLine(line).size()), line);
                s->BreakLine();
            }
            s->JumpTo(importStartChar_, line + 1);
        } else {
            s->BreakLine();
            // Sets column 0 explicitly, so the next piece starts at the left edge wherever
            // BreakLine leaves the caret.
            s->JumpTo(0, line + 1);
        }
    } else if (S == "\t") {
        s->PressTab();
    } else if (!S.empty()) {
        const TMemoString t = QString::fromStdString(S).toStdU32String();
        const int32_t c = s->GetCurChar();
        s->InsertEx(t, std::string());
        // The caret advances by the UTF-32 length, since a character of several UTF-8 bytes is
        // still one column.
        s->JumpTo(c + int32_t(t.size()), s->GetCurLine());
    }
    // The view keeps syntax colours, so a run's font and background are not kept.
    s->ClearSelection();
}
