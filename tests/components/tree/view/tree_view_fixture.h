// The window tests' tree: a form holding one tree view, shown and focused, with helpers to
// build nodes and to drive the mouse and keys on its widget.
#pragma once

#include "visual_app.h"

#include "components/tree/view/zcntree_view.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"

#include <QTest>

#include <string>
#include <vector>

struct TreeViewTest : VisualTest {
    TForm* form = nullptr;
    TZcTree* tree = nullptr;

    void SetUp() override
    {
        VisualTest::SetUp();
        form = new TForm(nullptr);
        form->SetClientWidth(260);
        form->SetClientHeight(180);
        tree = new TZcTree(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 260, 180);
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        tree->SetFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        form->Free();
        QApplication::processEvents();
    }

    QWidget* W() { return tree->Widget(); }
    TZcTreeNodes* Items() { return tree->Items(); }
    TZcTreeNode* Add(TZcTreeNode* Parent, const std::string& Text) { return Items()->AddChild(Parent, Text); }
    // Top-level nodes "n0".."n<count-1>".
    std::vector<TZcTreeNode*> Flat(int Count, const std::string& Prefix = "n")
    {
        std::vector<TZcTreeNode*> v;
        for (int i = 0; i < Count; ++i) v.push_back(Add(nullptr, Prefix + std::to_string(i)));
        return v;
    }
    int RowH(TZcTreeNode* N) { return tree->NodeRowHeight(N); }
    // The middle of a node's text part.
    QPoint TextPoint(TZcTreeNode* N)
    {
        TRect r = tree->DisplayRect(N, true);
        return QPoint(r.Left + 4, (r.Top + r.Bottom) / 2);
    }
    void Click(QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier)
    {
        QTest::mouseClick(W(), Qt::LeftButton, M, P);
        QApplication::processEvents();
    }
    void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier)
    {
        QTest::keyClick(W(), K, M);
        QApplication::processEvents();
    }
    void Paint()
    {
        W()->repaint();
        QApplication::processEvents();
    }
};
