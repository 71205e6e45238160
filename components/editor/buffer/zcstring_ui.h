// What the text buffer needs of the window side, cut into small interfaces so that the buffer
// runs and is tested without a window. The editor view and the dialogs implement them; tests
// install fakes.
//
//   * The clipboard (TMemoClipboard): plain text in and out, emptying, whether it holds text and
//     whether this program put it there (a column block is pasted as a column only when this
//     program copied it). The view installs a Qt clipboard with SetMemoClipboard; until then the
//     buffer uses a process-local one, so copy and paste work between buffers of one process.
//
//   * The buffer UI (TMemoSourceUI): the prompts and the busy cursor of search, replace and
//     go-to-line, and the dialog factories:
//       - ShowInfo(text): the information box of a failed or refused search (one OK button);
//       - AskReplace(text): the "replace this occurrence" question, answered mrYes, mrNo,
//         mrCancel or mrAll;
//       - AskSaveChanges(text): Yes / No / Cancel before a modified document is dropped;
//       - BeginWait / EndWait: the hourglass around long searches and replace loops;
//       - CreateSearchDialog / CreateReplaceDialog / CreateNotModalSearchDialog: the find,
//         replace and modeless find/replace/go-to dialogs for a buffer (null: no dialog);
//       - ReadInteger(caption, prompt, value): the input-line dialog (ReadIntegerDialog also
//         hands its form to a hook before showing it);
//       - CreateOpenFileDialog / CreateSaveFileDialog: the file choosers of the colour-style
//         files (TMemoFileDialog; null: no chooser, the same as cancelling).
//     A dialog (TMemoDialog) shows itself modally and answers a modal result; it writes the
//     person's choices into the shared search options before it closes. The modeless one is
//     kept by the UI and turned to a page (0 find, 1 replace, 2 go to line).
//     The default UI (no window) answers every question with its default (mrCancel for
//     AskReplace, Cancel for AskSaveChanges), shows boxes through the platform's UI service
//     and makes no dialogs.
//
//     Watch / Unwatch / NotifyChanged: the clipboard tells watchers when its contents change
//     (the clipboard-watching buffer collects every new text).
//
//   * The view hooks live on the buffer itself: RegisterNotifier (the change method, called
//     with the changed line range at the end of every outermost update), ActiveMemo,
//     OnGetNavigation (the active view adjusts caret moves and answers GetMemoIndent),
//     OnGetLineHeight (measures a line after it is coloured), OnCreateDialog.
#pragma once

#include "platform/classes/modalresult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class TCustomMemoSource;
class TObject;

// Modal results of dialogs and questions: the program's one set.
using TMemoModalResult = TModalResult;

class TMemoClipboard {
public:
    virtual ~TMemoClipboard() = default;
    // Watchers of clipboard changes (the clipboard-watching buffer): an implementation calls
    // NotifyChanged whenever the contents change, from whichever program.
    int Watch(std::function<void()> OnChanged)
    {
        watchers_[++lastWatch_] = std::move(OnChanged);
        return lastWatch_;
    }
    void Unwatch(int Id) { watchers_.erase(Id); }
    void NotifyChanged()
    {
        const auto copy = watchers_;
        for (auto& [id, w] : copy)
            if (watchers_.count(id)) w();
    }
    virtual bool HasText() = 0;
    // The text as UTF-8.
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& Text) = 0;
    virtual void Empty() = 0;
    // True when the current contents were put there by this program.
    virtual bool OwnedByThisProgram() = 0;

private:
    std::map<int, std::function<void()>> watchers_;
    int lastWatch_ = 0;
};

// A clipboard inside the process: what the buffer uses until a window system installs one.
class TLocalMemoClipboard : public TMemoClipboard {
public:
    bool HasText() override { return hasText_; }
    std::string GetText() override { return text_; }
    void SetText(const std::string& Text) override
    {
        text_ = Text;
        hasText_ = true;
        ownText_ = true;
        NotifyChanged();
    }
    void Empty() override
    {
        text_.clear();
        hasText_ = false;
        ownText_ = true;
        NotifyChanged();
    }
    bool OwnedByThisProgram() override { return ownText_; }
    // Text put there by another program.
    void SetForeignText(const std::string& Text)
    {
        text_ = Text;
        hasText_ = true;
        ownText_ = false;
        NotifyChanged();
    }
    // Contents without text (a picture from elsewhere).
    void SetForeignNonText()
    {
        text_.clear();
        hasText_ = false;
        ownText_ = false;
        NotifyChanged();
    }

private:
    std::string text_;
    bool hasText_ = false;
    bool ownText_ = false;
};

// The clipboard in force; SetMemoClipboard(nullptr) returns to the process-local one. The
// caller keeps ownership.
TMemoClipboard& MemoClipboard();
TMemoClipboard* SetMemoClipboard(TMemoClipboard* Clipboard);

class TMemoDialog {
public:
    virtual ~TMemoDialog() = default;
    virtual int ShowModal() = 0;
};

// A file chooser: shown by Execute, which answers true with FileName when the person confirms.
// Filter is the "Description|Pattern|..." form; HideReadOnly asks for no read-only check box.
class TMemoFileDialog {
public:
    virtual ~TMemoFileDialog() = default;
    virtual bool Execute() = 0;
    std::string Title;
    std::string Filter;
    std::string FileName;
    bool HideReadOnly = false;
};

class TMemoSourceUI {
public:
    virtual ~TMemoSourceUI() = default;
    virtual void ShowInfo(const std::string& Text);
    virtual int AskReplace(const std::string& Text)
    {
        (void)Text;
        return mrCancel;
    }
    virtual int AskSaveChanges(const std::string& Text)
    {
        (void)Text;
        return mrCancel;
    }
    virtual void BeginWait() {}
    virtual void EndWait() {}
    virtual TMemoDialog* CreateSearchDialog(TCustomMemoSource* Source)
    {
        (void)Source;
        return nullptr;
    }
    virtual TMemoDialog* CreateReplaceDialog(TCustomMemoSource* Source)
    {
        (void)Source;
        return nullptr;
    }
    // The shared modeless dialog, made once; Show turns it to Page for Source.
    virtual TMemoDialog* CreateNotModalSearchDialog(TCustomMemoSource* Source)
    {
        (void)Source;
        return nullptr;
    }
    virtual void ShowNotModalSearchDialog(TMemoDialog* Dialog, TCustomMemoSource* Source, int Page,
                                          int32_t Line)
    {
        (void)Dialog;
        (void)Source;
        (void)Page;
        (void)Line;
    }
    // The modeless dialog's buffer goes away: the dialog drops it and closes.
    virtual void SourceDestroyed(TCustomMemoSource* Source) { (void)Source; }
    virtual bool ReadInteger(const std::string& Caption, const std::string& Prompt, int32_t& Value)
    {
        (void)Caption;
        (void)Prompt;
        (void)Value;
        return false;
    }
    // The same question; OnCreate, when set, gets the dialog's form before it is shown (the view
    // hands it to its OnCreateDialog). A UI without forms asks through ReadInteger.
    virtual bool ReadIntegerDialog(const std::string& Caption, const std::string& Prompt,
                                   const std::function<void(TObject* Form)>& OnCreate, int32_t& Value)
    {
        (void)OnCreate;
        return ReadInteger(Caption, Prompt, Value);
    }
    virtual std::unique_ptr<TMemoFileDialog> CreateOpenFileDialog() { return nullptr; }
    virtual std::unique_ptr<TMemoFileDialog> CreateSaveFileDialog() { return nullptr; }
};

// The UI in force; SetMemoSourceUI(nullptr) returns to the default. The caller keeps ownership.
TMemoSourceUI& MemoSourceUI();
TMemoSourceUI* SetMemoSourceUI(TMemoSourceUI* UI);
