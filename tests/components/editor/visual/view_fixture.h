// One editor view as a top-level window, focused and shown offscreen, and helpers to drive it.
#pragma once

#include "visual_app.h"

#include "components/editor/zcstring_options.h"
#include "components/editor/zcstring_ui.h"
#include "components/editor/zovedu.h"
#include "components/editor/zovedu_dialogs.h"
#include "components/editor/zovedu_filedialog.h"
#include "platform/visual/screenshot.h"

#include <QApplication>
#include <QTest>

// Puts back, when a test ends, the process-wide state a view test may change: the buffer UI, the
// test hooks of the dialogs, the shared search options and modal switch, and the
// block kind of the clipboard. Tests of one program share a process when run by hand, and one
// that fails half-way must not leave the next one a different world.
struct SharedEditorState {
    SharedEditorState()
        : ui(SetMemoSourceUI(nullptr)),
          modal(ModalSearchAndReplace),
          clipKind(TCustomMemoSource::ClipSelType),
          dialogShown(OnDialogShown),
          fileDialogShown(OnFileDialogShown)
    {
        SetMemoSourceUI(ui);
        search.Assign(GetSearchOptions());
    }
    ~SharedEditorState()
    {
        SetMemoSourceUI(ui);
        ModalSearchAndReplace = modal;
        TCustomMemoSource::ClipSelType = clipKind;
        OnDialogShown = dialogShown;
        OnFileDialogShown = fileDialogShown;
        SetSearchOptions(&search);
    }
    SharedEditorState(const SharedEditorState&) = delete;
    SharedEditorState& operator=(const SharedEditorState&) = delete;

    TMemoSourceUI* ui;
    bool modal;
    TClipFormat clipKind;
    std::function<void(TForm*)> dialogShown;
    std::function<void(QFileDialog*)> fileDialogShown;
    TSearchOptions search;
};

struct ViewTest : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        view = new TZOVedu(nullptr);
        view->SetBounds(0, 0, 500, 280);
        view->Widget()->show();
        QApplication::setActiveWindow(view->Widget());
        view->SetFocus();
        QApplication::processEvents();
    }
    void TearDown() override { delete view; }
    TCustomMemoSource* src() { return view->GetSource(); }
    void setText(const std::string& t) { src()->SetTextUtf8(t); }
    std::string text() { return src()->GetTextUtf8(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(view->Widget(), Qt::Key(k), m);
    }
    void keys(std::initializer_list<std::pair<int, Qt::KeyboardModifiers>> ks)
    {
        for (auto& [k, m] : ks) key(k, m);
    }
    TMemoPoint caret() { return src()->GetCaretPoint(); }
    TCustomZOVedu* view = nullptr;
    SharedEditorState shared;
};

inline constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
inline constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
inline constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
inline constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
