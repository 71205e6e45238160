// Code templates in the view: Ctrl+J takes the word before the caret as a prefix, inserts the
// only matching template at once or lists the matches below the caret, and inserts the chosen
// template with its continuation lines indented to the caret's column and the caret where the
// template's "|" stood.
#include "components/base/visual/zcpopup_listbox.h"
#include "components/editor/buffer/zctemplates.h"
#include "components/editor/view/zovedu.h"

#include <QString>

#include <algorithm>

void TCustomZOVedu::SetTemplatesType(const std::string& Value) { GetSource()->SetTemplatesType(Value); }

TMemoString TCustomZOVedu::TextAtMousePoint(TPoint P)
{
    TMemoPoint t;
    ConvertMousePos(P.X, P.Y, t);
    return GetSource()->CorrectTextAt(t.X, t.Y);
}

void TCustomZOVedu::MarkWordOnTemplate()
{
    TCustomMemoSource* s = GetSource();
    s->ClearSelection();
    const TMemoPoint c = s->GetCaretPoint();
    // Marks the word at column At (the caret's, or the one before it), the caret staying put.
    auto markAt = [&](int32_t At) {
        const TStringsOptions o = s->GetOptions();
        s->BeginUpdate(2);
        try {
            s->JumpTo(At, c.Y);
            s->MarkWord();
            s->SetOptions(o | OptionBit(soPersistentBlocks));
            s->JumpTo(c.X, c.Y);
            s->SetOptions(o);
        } catch (...) {
            s->SetOptions(o);
            s->EndUpdate();
            throw;
        }
        s->EndUpdate();
    };
    auto mark = [&] { markAt(c.X); };
    if (s->HasOption(soPersistentBlocks)) return mark();
    const TMemoString t = s->GetLine(c.Y);
    const int32_t n = int32_t(t.size());
    const int32_t p = c.X + 1;  // 1-based
    const auto delim = [&](int32_t i) {
        return s->IsDelimiter(t[size_t(i - 1)]) || t[size_t(i - 1)] == U' ';
    };
    // Inside a word: nothing is marked.
    if (p <= n && !delim(p) && p >= 2 && !delim(p - 1)) return;
    const int32_t before = std::min(p - 1, n);
    int32_t firstWord = 1;
    while (firstWord <= n && delim(firstWord)) ++firstWord;
    if (before >= 1 && !delim(before))
        markAt(before - 1);
    else if (p == firstWord && p <= n)
        mark();
}

void TCustomZOVedu::ShowCodeTemplates()
{
    TCustomMemoSource* s = GetSource();
    if (s->TemplatesType == "None") return;
    FreePopupListBox();
    const TPoint px = GetCurentPosinPixels();
    MarkWordOnTemplate();
    std::string prefix;
    const TMemoRect r = s->GetSelectionRect();
    if (s->GetSelectionType() != stNotSelected && r.Top == r.Bottom) {
        const TMemoString line = s->GetLine(r.Top);
        const int32_t a = std::clamp<int32_t>(r.Left, 0, int32_t(line.size()));
        const int32_t b = std::clamp<int32_t>(r.Right, a, int32_t(line.size()));
        prefix = QString::fromStdU32String(line.substr(size_t(a), size_t(b - a))).trimmed().toStdString();
    }
    int found = GetCodeTemplates()->ConvertCodeTemplates(templateList_, prefix);
    // The only match is inserted at once, as an exact one is.
    if (found == -1 && templateList_->Count() == 1) found = 0;
    if (found == -1) {
        // No templates at all: as if the list had been closed without a choice.
        if (templateList_->Count() == 0) return s->ClearSelection();
        popupList_ = PopupListbox(this, templateList_, px.X, px.Y + GetAveLineHeight(),
                                  {taLeftJustify, taRightJustify}, templateFont_,
                                  TPopupListBoxCallback(this, &TCustomZOVedu::CodeTemplCallBack), 0);
    } else {
        CodeTemplCallBack(this, found);
    }
}

void TCustomZOVedu::TemplateInsert(TMemoLines& Strings)
{
    if (OnTemplateInsert) OnTemplateInsert(this, Strings);
}

void TCustomZOVedu::CodeTemplCallBack(TObject*, int Index)
{
    TCustomMemoSource* s = GetSource();
    const bool valid = Index >= 0 && Index < templateList_->Count();
    const intptr_t ti = valid ? reinterpret_cast<intptr_t>(templateList_->Objects(Index)) : -1;
    if (!valid || ti < 0 || ti >= GetCodeTemplates()->Count()) {
        s->ClearSelection();
        return;
    }
    s->BeginUpdate(51);
    try {
        s->DeleteBlock();
        TMemoLines lines;
        TStrings* code = GetCodeTemplates()->GetItem(int(ti))->GetCode();
        for (int i = 0; i < code->Count(); ++i)
            lines.push_back(QString::fromStdString(code->Strings(i)).toStdU32String());
        if (lines.empty()) lines.emplace_back();
        TemplateInsert(lines);
        const TMemoPoint p = s->GetCaretPoint();
        for (size_t i = 1; i < lines.size(); ++i) lines[i].insert(0, size_t(std::max(0, p.X)), U' ');
        TMemoPoint target = p;
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t at = lines[i].find(U'|');
            if (at == TMemoString::npos) continue;
            lines[i].erase(at, 1);
            target = i == 0 ? TMemoPoint{p.X + int32_t(at), p.Y} : TMemoPoint{int32_t(at), p.Y + int32_t(i)};
            break;
        }
        s->InsertStrings(lines, false);
        s->ClearSelection();
        s->JumpTo(target.X, target.Y);
    } catch (...) {
        s->EndUpdate();
        throw;
    }
    s->EndUpdate();
}
