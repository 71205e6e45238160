// The buffer as a plain string list (the platform's TStrings, UTF-8 texts), for code that
// treats a document as lines. Every change made through it is outside the undo history: it
// runs in a safe update (selection and caret come back) and clears the undo lists.
#pragma once

#include "components/editor/buffer/zcstring.h"
#include "platform/classes/lists.h"

class TExternalStrings : public TStrings {
    QOR_CLASS(TExternalStrings)
public:
    explicit TExternalStrings(TCustomMemoSource* Source) : source_(Source) {}

    // The tab-expanded text of a line.
    std::string Get(int Index) const override;
    int GetCount() const override { return source_->GetStrCount(); }
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void Put(int Index, const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    void SetUpdateState(bool Updating) override;
    // The stored text with real tabs, lines joined by LF, no final line end.
    std::string GetTextStr() const override;
    void SetTextStr(const std::string& Value) override;
    void Assign(TPersistent* Source) override;

private:
    TMemoString prepare(const std::string& S) const;
    void finish();
    TCustomMemoSource* source_;
};

// The selection as a string list: one entry per selected line, its selected part as the line
// store delivers it (tab-expanded unless tabs are kept). Clearing deletes the selection; lines
// are neither inserted nor deleted through it.
class TSelectionStrings : public TStrings {
    QOR_CLASS(TSelectionStrings)
public:
    explicit TSelectionStrings(TCustomMemoSource* Source) : source_(Source) {}

    std::string Get(int Index) const override;
    int GetCount() const override { return source_->SelectionLineCount(); }
    void Put(int, const std::string&) override {}
    void Insert(int, const std::string&) override {}
    void Delete(int) override {}
    void Clear() override { source_->DeleteBlock(); }
    void Exchange(int, int) override {}

private:
    TCustomMemoSource* source_;
};
