// One editor view as a top-level window, focused and shown offscreen, and helpers to drive it.
#pragma once

#include "visual_app.h"

#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zcstring_ui.h"
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "components/editor/view/zovedu_filedialog.h"
#include "components/editor/view/zovedu_session.h"
#include "platform/visual/screenshot.h"

#include <QApplication>
#include <QTest>

// Each test has a session of its own: the buffer UI, the dialog hooks, the search options and
// the clipboard's block kind it sets go with it.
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
    TMemoSession session;
    TCustomZOVedu* view = nullptr;
};

// How long a wait for a timer's event may take on a busy machine before the test gives up.
inline constexpr int TimerGiveUpMs = 10000;

inline constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
inline constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
inline constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
inline constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
