// The windows of a file operation run for a person: the question when a target exists, the
// progress window that appears when an operation takes longer than about a second, and the
// closing report when something went wrong or the person stopped it.
#pragma once

#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"
#include "shell/sxfileops.h"

#include <chrono>
#include <functional>
#include <memory>

// Answers what to do with an existing target: Replace, Skip, Keep Both or Cancel, with
// "Apply to all" for the rest of the run.
class TSxConflictForm : public TForm {
    QOR_CLASS(TSxConflictForm)
public:
    explicit TSxConflictForm(TComponent* AOwner);
    void SetQuestion(const TSxConflictQuestion& Q);
    TSxConflictReply Reply() const;

    TLabel* QuestionLabel;
    TLabel* DetailLabel;
    TCheckBox* ApplyToAllBox;
    TButton *ReplaceBtn, *SkipBtn, *KeepBothBtn, *CancelBtn;
};

// Shows the window for an operation that runs long; Cancel asks the run to stop between files.
class TSxProgressForm : public TForm {
    QOR_CLASS(TSxProgressForm)
public:
    explicit TSxProgressForm(TComponent* AOwner);
    void ShowProgress(const TSxFileOpProgress& P, TSxFileOpKind Kind);
    bool Cancelled() const { return cancelled_; }

    TLabel* ActionLabel;
    TLabel* CountLabel;
    TProgressBar* Bar;
    TButton* CancelBtn;

private:
    void CancelClick(TObject*);
    bool cancelled_ = false;
};

// Keeps the progress window of one run: nothing for the first DelayMs, then the window.
class TSxProgressWatch {
public:
    explicit TSxProgressWatch(TSxFileOpKind Kind, int DelayMs = 1000);
    ~TSxProgressWatch();
    bool Step(const TSxFileOpProgress& P);
    TSxProgressForm* Form() const { return form_.get(); }

private:
    TSxFileOpKind kind_;
    std::chrono::steady_clock::time_point start_;
    int delayMs_;
    std::unique_ptr<TSxProgressForm> form_;
};

// The question asked when a target exists; tests replace it.
extern std::function<TSxConflictReply(const TSxConflictQuestion&)> SxAskConflict;

// What a person is told after a run that failed or was stopped; empty after a clean run.
std::string SxFileOpReportText(const TSxFileOpReport& Report, int Total);

// Runs the operation with the question, the progress window and the closing report.
TSxFileOpReport SxRunFileOperation(TSxFileOperation& Op);
