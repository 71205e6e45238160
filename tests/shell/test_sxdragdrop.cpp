// Drag and drop of shell items: the blocks a drag carries, the drop source's rule, the effects
// of a drop, and drops made of constructed drag events on the list and the tree, with the
// highlight, auto-scroll and hover expansion on a clock of the test's own.
#include "shell/sxdragdrop.h"

#include "platform/uiservice.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "shell/sxfileops_ui.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"
#include "shell/sxshellutils.h"
#include "tests/shell/shell_command_fixture.h"
#include "tests/when_ready.h"
#include "tests/xserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {

namespace stdfs = std::filesystem;

// Copies the four bytes out because a block gives no promise of alignment, and reads them in the
// machine's own byte order. There is no bounds check: the caller must have settled the block's
// size first.
uint32_t u32(const QByteArray& b, int at)
{
    uint32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

// The caller owns the result. Only a URL list is set, no id-list block, so it looks like a drag
// from another program.
QMimeData* filesData(const std::vector<std::string>& paths)
{
    auto* d = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    d->setUrls(urls);
    return d;
}

// Each test starts with work holding sub and a.txt, and other holding x.txt. The item counts the
// tests wait for, two in work and one in other, rest on exactly this set.
class DragDropTest : public ShellCommandTest {
protected:
    void SetUp() override
    {
        ShellCommandTest::SetUp();
        dir = home + "/work";
        other = home + "/other";
        mkdirs(dir + "/sub");
        mkdirs(other);
        touch(dir + "/a.txt", "A");
        touch(other + "/x.txt", "X");
        // The clock is a global hook and the replacement captures this fixture, so the old one is
        // kept to be put back before the fixture goes away.
        oldClock = SxDragClock;
        SxDragClock = [this] { return now; };
    }
    void TearDown() override
    {
        SxDragClock = oldClock;
        ShellCommandTest::TearDown();
    }
    // Plays enter, move and (when asked) drop at a viewport point; answers the move's action.
    Qt::DropAction drag(QWidget* viewport, QPoint at, QMimeData* data, Qt::KeyboardModifiers mods,
                        Qt::MouseButtons buttons = Qt::LeftButton, bool dropIt = true)
    {
        // Events go straight to the viewport, so no real drag runs. The enter must be accepted
        // even where the point or the data will be refused: that refusal is expected from the
        // move.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, buttons, mods);
        QApplication::sendEvent(viewport, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, buttons, mods);
        QApplication::sendEvent(viewport, &move);
        // The action of a move that was not accepted means nothing, so it is reported as
        // IgnoreAction.
        const Qt::DropAction shown = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
        if (dropIt) {
            // The drop carries no button, as after a real release, so the receiver must remember
            // from the enter or move which button began the drag. It is sent even after a refused
            // move, which tests the drop handler's own refusal too.
            QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::NoButton, mods);
            QApplication::sendEvent(viewport, &drop);
        } else {
            // Ends the drag without a drop, so that no highlight or hover state is left for the
            // next one.
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
        }
        return shown;
    }

    std::function<int64_t()> oldClock;
    // Milliseconds. Time stands still unless a test adds to it, so the limits can be tested to the
    // millisecond.
    int64_t now = 1000;
    std::string dir, other;
};

}  // namespace

TEST_F(DragDropTest, BlocksInTheirByteLayout)
{
    const PItemIDList parent = MakeFileSystemItem("home", true) + MakeFileSystemItem("w", true);
    const PItemIDList a = MakeFileSystemItem("a.txt", false), b = MakeFileSystemItem("sub", true);
    const QByteArray block = SxMakeIdListArray(parent, {a, b});
    // The header has one count, one offset for the parent and one for each item, four bytes
    // apiece: for two items 4 * (2 + 2) = 16 bytes. The lists follow without gaps, parent first.
    ASSERT_EQ(size_t(block.size()), 4 * (2 + 2) + parent.Size() + a.Size() + b.Size());
    EXPECT_EQ(u32(block, 0), 2u);
    EXPECT_EQ(u32(block, 4), 16u);
    EXPECT_EQ(u32(block, 8), 16u + parent.Size());
    EXPECT_EQ(u32(block, 12), 16u + parent.Size() + a.Size());
    PItemIDList p;
    std::vector<PItemIDList> items;
    ASSERT_TRUE(SxParseIdListArray(block, p, items));
    EXPECT_EQ(p, parent);
    EXPECT_EQ(items, (std::vector<PItemIDList>{a, b}));
    // p and items still hold the previous result here, so this also shows that parsing replaces
    // what was in them.
    ASSERT_TRUE(SxParseIdListArray(SxMakeIdListArray(PItemIDList(), {a}), p, items));
    EXPECT_EQ(p, PItemIDList::Empty());  // an absent parent is the empty list

    // Blocks from outside that do not hold together.
    QByteArray huge = block, past = block, open = block;
    // Four times 0x40000000 is 2^32, which wraps to 0 in 32 bits, so a size check done in that
    // width would let this count through. The other value equals the block's size, the first
    // offset that lies outside it.
    const uint32_t big = 0x40000000u, far = uint32_t(block.size());
    std::memcpy(huge.data(), &big, 4);
    // Byte 12 holds the offset of the second item, the last entry of the header.
    std::memcpy(past.data() + 12, &far, 4);
    // Without its final byte the last list is cut short, although every offset still points inside
    // the block.
    open.chop(1);
    for (const QByteArray& bad : {QByteArray(), QByteArray("\1\0\0", 3), huge, past, open})
        EXPECT_FALSE(SxParseIdListArray(bad, p, items)) << bad.toHex().toStdString();

    // The file-drop block: sized by the real paths, however long.
    const std::string longPath = "/" + std::string(400, 'n');
    const QByteArray drop = SxMakeFileDropBlock({"/a b", longPath});
    // 20 bytes of header, "/a b" with its terminator (5), the long path of 401 characters with its
    // own (1), and one more zero that closes the list: 428 in all.
    ASSERT_EQ(drop.size(), qsizetype(20 + 5 + longPath.size() + 1 + 1));
    EXPECT_EQ(u32(drop, 0), 20u);
    for (int at : {4, 8, 12, 16}) EXPECT_EQ(u32(drop, at), 0u);
    // Building a string from the pointer stops at the first zero, so this checks the terminator as
    // well as the text. The second path starts at 20 + 5 = 25.
    EXPECT_EQ(std::string(drop.constData() + 20), "/a b");
    EXPECT_EQ(std::string(drop.constData() + 25), longPath);
    EXPECT_EQ(drop.back(), '\0');
}

TEST_F(DragDropTest, DragDataOffersTheIdListArrayFirst)
{
    PItemIDList folder;
    ASSERT_TRUE(SUCCEEDED(ShellIdListOfPath(dir, folder)));
    std::unique_ptr<QMimeData> data(SxMakeDragData(folder, {MakeFileSystemItem("a.txt", false)}));
    ASSERT_TRUE(data);
    const QStringList formats = data->formats();
    ASSERT_GE(formats.size(), 3);
    // The order is part of the contract: a receiver that takes the first format it knows must meet
    // the id-list array before the plain file formats.
    EXPECT_EQ(formats[0].toStdString(), SxIdListArrayMime);
    EXPECT_EQ(formats[1].toStdString(), SxFileDropMime);
    EXPECT_TRUE(formats.contains("text/uri-list"));
    EXPECT_EQ(SxDraggedFiles(data.get()), std::vector<std::string>{dir + "/a.txt"});
    EXPECT_EQ(SxSourceEffects(data.get()), SxDropCopy | SxDropMove | SxDropLink);
    // With no items there is nothing to drag, and the answer is null, not an empty data object.
    EXPECT_EQ(SxMakeDragData(folder, {}), nullptr);

    // Data from another program: all three effects; a broken block: none.
    std::unique_ptr<QMimeData> outside(filesData({other + "/x.txt"}));
    EXPECT_EQ(SxSourceEffects(outside.get()), SxDropCopy | SxDropMove | SxDropLink);
    // The URL list is still there and still good, but a block that does not parse decides the
    // answer: no effect is allowed.
    outside->setData(SxIdListArrayMime, "junk");
    EXPECT_EQ(SxSourceEffects(outside.get()), SxDropNone);
}

TEST_F(DragDropTest, DropSourceRule)
{
    // keys is the state now, button the one the drag began with. Escape wins over a held button, a
    // second mouse button cancels, and letting go of the first one drops. Modifier keys do not
    // count as buttons, so right button plus Control goes on.
    struct Case {
        bool escape;
        uint32_t keys, button;
        int32_t answer;
    } cases[] = {
        {false, SxMkLButton, SxMkLButton, SxDragContinue},
        {false, 0, SxMkLButton, SxDragDrop},
        {true, SxMkLButton, SxMkLButton, SxDragCancel},
        {false, SxMkLButton | SxMkRButton, SxMkLButton, SxDragCancel},
        {false, SxMkRButton | SxMkMButton, SxMkRButton, SxDragCancel},
        {false, SxMkRButton | SxMkControl, SxMkRButton, SxDragContinue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SxQueryContinueDrag(c.escape, c.keys, c.button), c.answer) << c.keys;
}

TEST_F(DragDropTest, EffectsFromKeysAttributesAndTargets)
{
    // The Exec line makes this file an application that takes files, the one kind of plain file in
    // the table that accepts a drop.
    touch(dir + "/app.desktop", "[Desktop Entry]\nExec=viewer %F\n");
    const uint32_t all = SxDropCopy | SxDropMove | SxDropLink;
    const std::vector<std::string> x = {other + "/x.txt"};
    // allowed is what the source permits. Without keys the rule looks for a possible effect: a
    // move that is barred becomes a copy. With keys the wish is taken literally: Shift where only
    // a copy is allowed gives none, not a copy.
    struct Case {
        std::string target;
        std::vector<std::string> sources;
        uint32_t keys, allowed, effect;
    } cases[] = {
        {dir, x, 0, all, SxDropMove},  // the same file system moves
        {dir, x, SxMkControl, all, SxDropCopy},
        {dir, x, SxMkShift, all, SxDropMove},
        {dir, x, SxMkControl | SxMkShift, all, SxDropLink},
        {dir, x, 0, SxDropCopy | SxDropLink, SxDropCopy},  // the source cannot move
        {dir, x, SxMkShift, SxDropCopy, SxDropNone},
        {dir + "/a.txt", x, 0, all, SxDropNone},        // a file is no target
        {dir + "/app.desktop", x, 0, all, SxDropCopy},  // an application is
        {dir + "/sub", {dir}, 0, all, SxDropNone},      // into itself
        {dir, {dir}, SxMkControl, all, SxDropNone},
        {dir, {dir + "/a.txt"}, 0, all, SxDropCopy},  // its own folder: no move
        {dir, {dir + "/a.txt"}, SxMkShift, all, SxDropNone},
        {dir, {other + "/gone"}, 0, all, SxDropNone},
        {dir, {}, 0, all, SxDropNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SxDropEffect(c.target, c.sources, c.keys, c.allowed), c.effect)
            << c.target << " " << c.keys;
}

TEST_F(DragDropTest, DropsOnTheListByEffect)
{
    TForm form(nullptr);
    form.SetBounds(30, 30, 420, 240);
    auto* list = new TSxShellList(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 420, 240);
    list->SetViewStyle(vsReport);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    list->GetFolder()->SetPathName(dir);
    // The rows for sub and a.txt must both be there before their positions are measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->ItemCount() == 2; }, 5000));
    auto* view = qobject_cast<QAbstractItemView*>(list->Widget());
    ASSERT_TRUE(view);
    QWidget* port = view->viewport();
    // Finds the row by its text, since the order is the list's own business, and answers (-1, -1)
    // when no row has that name.
    auto rowOf = [&](const std::string& name) {
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->GetItemText(list->Item(i), 0) == name)
                return view->visualRect(view->model()->index(i, 0)).center();
        return QPoint(-1, -1);
    };
    // Measured once and used to the end, although y.txt and z.txt join the folder on the way. New
    // rows must therefore not push these two down nor reach the last 10 pixels, which stand for
    // the empty background.
    const QPoint sub = rowOf("sub"), file = rowOf("a.txt"), background(200, port->height() - 10);

    // Onto a folder item: a move; the row is lit meanwhile.
    std::unique_ptr<QMimeData> data(filesData({other + "/x.txt"}));
    // Played without the drop, so x.txt stays where it is for the real move below.
    EXPECT_EQ(drag(port, sub, data.get(), Qt::NoModifier, Qt::LeftButton, false), Qt::MoveAction);
    touch(other + "/y.txt", "Y");
    data.reset(filesData({other + "/y.txt"}));
    {
        // Sent by hand instead of through drag(), because the picture has to be taken between the
        // move and the leave.
        QDragEnterEvent enter(sub, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(port, &enter);
        QDragMoveEvent move(sub, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        SaveScreenshot(&form, "sxdragdrop-list-highlight");
        const QImage shot = form.Widget()->grab().toImage();
        const QPoint probe = port->mapTo(form.Widget(), sub);
        // Compares two pixels of the same column, one in the lit row and one on the background.
        // The 60 pixels to the right keep the probe away from the middle of the item.
        EXPECT_NE(shot.pixelColor(probe.x() + 60, probe.y()),
                  shot.pixelColor(probe.x() + 60, background.y()));
        QDragLeaveEvent leave;
        QApplication::sendEvent(port, &leave);
    }
    data.reset(filesData({other + "/x.txt"}));
    // No keys and the same file system means a move, so the file must be gone from its old place.
    drag(port, sub, data.get(), Qt::NoModifier);
    EXPECT_EQ(readFile(dir + "/sub/x.txt"), "X");
    EXPECT_FALSE(stdfs::exists(other + "/x.txt"));

    // With keys: Ctrl copies, Ctrl+Shift links, each onto the background (the folder).
    data.reset(filesData({other + "/y.txt"}));
    EXPECT_EQ(drag(port, background, data.get(), Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(readFile(dir + "/y.txt"), "Y");
    EXPECT_TRUE(stdfs::exists(other + "/y.txt"));
    touch(other + "/z.txt", "Z");
    data.reset(filesData({other + "/z.txt"}));
    EXPECT_EQ(drag(port, background, data.get(), Qt::ControlModifier | Qt::ShiftModifier), Qt::LinkAction);
    // The link holds the full path of the source, not a relative one.
    EXPECT_EQ(stdfs::read_symlink(dir + "/z.txt"), other + "/z.txt");

    // Onto a file, text, an address: nothing happens.
    touch(other + "/w.txt", "W");
    data.reset(filesData({other + "/w.txt"}));
    EXPECT_EQ(drag(port, file, data.get(), Qt::NoModifier), Qt::IgnoreAction);
    QMimeData text;
    text.setText("just text");
    EXPECT_EQ(drag(port, background, &text, Qt::NoModifier), Qt::IgnoreAction);
    QMimeData web;
    // An address that is not a local file yields no files to drop, so it ends like plain text.
    web.setUrls({QUrl("https://example.org/page")});
    EXPECT_EQ(drag(port, background, &web, Qt::NoModifier), Qt::IgnoreAction);
    EXPECT_TRUE(stdfs::exists(other + "/w.txt"));

    // The right button asks: the menu offers what is possible and its answer is done.
    uint32_t offered = 0;
    auto oldMenu = SxDropMenu;
    // Stands in for the menu, which would wait for a person. It captures locals by reference and
    // so must be taken out again within this test.
    SxDropMenu = [&](uint32_t allowed, QPoint) {
        offered = allowed;
        return uint32_t(SxDropCopy);
    };
    drag(port, sub, data.get(), Qt::NoModifier, Qt::RightButton);
    SxDropMenu = oldMenu;
    // Without keys the plain drop would move. The menu gets every possible effect instead, and its
    // answer wins: w.txt is copied and its source stays.
    EXPECT_EQ(offered, SxDropCopy | SxDropMove | SxDropLink);
    EXPECT_EQ(readFile(dir + "/sub/w.txt"), "W");
    EXPECT_TRUE(stdfs::exists(other + "/w.txt"));

    // With the drop option switched off the list is no target any more.
    list->SetOptions(list->GetOptions() & ~SxListOption(ptsloOleDrop));
    // Here the enter itself is refused, unlike the cases above, where only the move was.
    QDragEnterEvent off(background, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &off);
    EXPECT_FALSE(off.isAccepted());
}

TEST_F(DragDropTest, TreeAutoScrollsAndExpandsOnItsOwnClock)
{
    // Forty folders are far more than 200 pixels can show, so the tree has to scroll. Each has a
    // child, so that whichever one lies under the pointer can be expanded.
    for (int i = 0; i < 40; ++i) mkdirs(dir + "/f" + std::to_string(100 + i) + "/inner");
    TForm form(nullptr);
    form.SetBounds(30, 30, 260, 200);
    auto* tree = new TSxShellTree(&form);
    tree->SetParent(&form);
    tree->SetBounds(0, 0, 260, 200);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    tree->SetSelectedPathName(dir);
    TSxTreeNode* work = tree->GetSelected();
    ASSERT_TRUE(work);
    work->Expand();
    QApplication::processEvents();
    // The control's widget may be the item view itself or only contain it.
    auto* view = qobject_cast<QAbstractItemView*>(tree->Widget());
    if (!view) view = tree->Widget()->findChild<QAbstractItemView*>();
    ASSERT_TRUE(view);
    QWidget* port = view->viewport();
    std::unique_ptr<QMimeData> data(filesData({other + "/x.txt"}));
    auto move = [&](QPoint at) {
        QDragMoveEvent e(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &e);
    };

    // Within 20 pixels of the bottom: one line per step of more than 100 ms.
    const QPoint bottom(100, port->height() - 5);
    QDragEnterEvent enter(bottom, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(port, &enter);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2);
    const int start = bar->value();
    // The enter came at 1000. At 1060 only 60 ms have passed; at 1110 it is 110, so one line
    // scrolls and the count restarts. The move at 1060 did not restart it, or only 50 would have
    // passed.
    now += 60;
    move(bottom);
    EXPECT_EQ(bar->value(), start);
    now += 50;
    move(bottom);
    EXPECT_EQ(bar->value(), start + bar->singleStep());
    // 1210 is exactly 100 ms after the last step and does nothing; 1211 is 101 and scrolls the
    // second line.
    now += 100;
    move(bottom);
    EXPECT_EQ(bar->value(), start + bar->singleStep()) << "exactly 100 ms is not more";
    now += 1;
    move(bottom);
    EXPECT_EQ(bar->value(), start + 2 * bar->singleStep());

    // Resting on a collapsed folder for more than 400 ms opens it; moving on starts again.
    const QPoint middle(60, port->height() / 2);
    // The node lookup takes coordinates of the control, the events those of the viewport, hence
    // the added offset.
    TSxTreeNode* node = tree->GetNodeAtPoint(middle.x() + port->pos().x(), middle.y() + port->pos().y());
    ASSERT_TRUE(node);
    ASSERT_FALSE(node->GetExpanded());
    // The long gap shows that time spent elsewhere does not count: the hover starts with the move
    // at 2211, is 300 ms old at 2511 and opens the folder at 2612, after 401.
    now += 1000;
    move(middle);  // the hover starts here
    now += 300;
    // One pixel aside is still the same node, so the hover goes on and does not start again.
    move(middle + QPoint(1, 1));
    EXPECT_FALSE(node->GetExpanded());
    now += 101;
    move(middle);
    EXPECT_TRUE(node->GetExpanded());
    QDragLeaveEvent leave;
    QApplication::sendEvent(port, &leave);

    // A drop on a folder node with Ctrl copies into that folder.
    const std::string into = TSxCustomShellTree::GetDataFromNode(node)->GetPathName();
    EXPECT_EQ(drag(port, middle, data.get(), Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(readFile(into + "/x.txt"), "X");
    EXPECT_EQ(readFile(other + "/x.txt"), "X");
}

namespace {

// The row of a tree node in viewport coordinates.
QRect rowOf(TSxTreeNode* node, QWidget* port)
{
    const TRect r = node->DisplayRect(false);
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)).translated(-port->pos());
}

TSxTreeNode* childOf(TSxTreeNode* n, const std::string& text)
{
    // A null node is allowed and answers null, so lookups can be chained without a check between
    // them.
    for (int i = 0; n && i < n->Count(); ++i)
        if (n->Item(i)->GetText() == text) return n->Item(i);
    return nullptr;
}

QAbstractItemView* viewIn(QWidget* w)
{
    auto* view = qobject_cast<QAbstractItemView*>(w);
    return view ? view : w->findChild<QAbstractItemView*>();
}

}  // namespace

TEST_F(DragDropTest, OwnDragsHoldChangesBackUntilTheyEnd)
{
    // A child makes sub expandable. It must be open, or a folder added by a refresh could not be
    // told from one never loaded.
    mkdirs(dir + "/sub/keep");
    TForm form(nullptr);
    form.SetBounds(30, 30, 520, 200);
    auto* tree = new TSxShellTree(&form);
    tree->SetParent(&form);
    tree->SetBounds(0, 0, 260, 200);
    tree->GetBaseFolder()->SetPathName(dir);
    auto* list = new TSxShellList(&form);
    list->SetParent(&form);
    list->SetBounds(260, 0, 260, 200);
    list->SetViewStyle(vsReport);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    list->GetFolder()->SetPathName(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->TopCount() > 0 && list->ItemCount() == 1; }, 5000));
    TSxTreeNode* work = tree->GetFirstRootLevelShellNode();
    ASSERT_TRUE(work);
    work->Expand();
    QApplication::processEvents();
    TSxTreeNode* sub = childOf(work, "sub");
    ASSERT_TRUE(sub);
    sub->Expand();
    QApplication::processEvents();
    QWidget* treePort = viewIn(tree->Widget())->viewport();
    QWidget* listPort = viewIn(list->Widget())->viewport();

    auto oldLoop = SxDragLoop;
    int loops = 0;
    // Each drag: the change made meanwhile arrives and its refresh falls due, but nothing is
    // refreshed until the drag ends, cancelled.
    std::function<void()> during;
    // Takes the place of the blocking drag loop. After the test's own step it pushes every way a
    // refresh could come: pending changes, the event loop, and Synchronize on both controls.
    // IgnoreAction reports the drag as cancelled.
    SxDragLoop = [&](QDrag*, Qt::DropActions, Qt::DropAction) {
        ++loops;
        during();
        TSxChangeHandler::ProcessPendingChanges();
        QCoreApplication::processEvents();
        tree->Synchronize(false);
        list->Synchronize(false);
        return Qt::IgnoreAction;
    };
    auto dragFrom = [&](QWidget* port, QPoint at) {
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, at);
        // 40 pixels is well beyond Qt's usual distance for starting a drag.
        QTest::mouseMove(port, at + QPoint(40, 0));
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 0));
    };

    // The tree: the dragged node is lit while the drag runs.
    QColor litColour;
    const QPoint probe = rowOf(sub, treePort).center();
    during = [&] {
        EXPECT_EQ(tree->GetDraggedNode(), sub);
        SaveScreenshot(&form, "sxdragdrop-tree-own-drag");
        litColour = form.Widget()->grab().toImage().pixelColor(treePort->mapTo(form.Widget(), probe));
        mkdirs(dir + "/sub/made");
        TSxChangeHandler::ProcessPendingChanges();
        // The change must be known to have arrived; otherwise the missing child below would prove
        // nothing.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tree->RefreshPending(); }, 5000)) << "no change came";
        tree->Synchronize(false);
        EXPECT_FALSE(childOf(sub, "made")) << "refreshed during the drag";
    };
    dragFrom(treePort, probe);
    // If the loop never ran, the checks inside it never ran either, so the test stops here.
    ASSERT_EQ(loops, 1);
    EXPECT_TRUE(childOf(sub, "made")) << "the held-back refresh ran when the drag ended";
    EXPECT_EQ(tree->GetDraggedNode(), nullptr);
    // The same pixel as during the drag. Only the difference shows that the node was lit and that
    // the light went out.
    const QColor after = form.Widget()->grab().toImage().pixelColor(treePort->mapTo(form.Widget(), probe));
    EXPECT_NE(litColour, after) << "the dragged node was not lit, or stays lit";

    // The list the same.
    const QPoint item = viewIn(list->Widget())->visualRect(viewIn(list->Widget())->model()->index(0, 0)).center();
    during = [&] {
        touch(other + "/y.txt", "Y");
        TSxChangeHandler::ProcessPendingChanges();
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->RefreshPending(); }, 5000)) << "no change came";
        list->Synchronize(false);
        EXPECT_EQ(list->ItemCount(), 1) << "refreshed during the drag";
    };
    dragFrom(listPort, item);
    ASSERT_EQ(loops, 2);
    EXPECT_EQ(list->ItemCount(), 2);
    // The replacement refers to locals of this test, so it must not outlive them.
    SxDragLoop = oldLoop;
}

TEST_F(DragDropTest, RealTreeDragCancelledWithEscapeRefreshesAfterwards)
{
    QOR_REQUIRE_XSERVER(x);
    mkdirs(dir + "/sub/keep");
    TForm form(nullptr);
    form.SetBounds(30, 30, 300, 220);
    auto* tree = new TSxShellTree(&form);
    tree->SetParent(&form);
    tree->SetBounds(0, 0, 300, 220);
    tree->GetBaseFolder()->SetPathName(dir);
    ASSERT_TRUE(x->Show(form.Widget()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->TopCount() > 0; }, 5000));
    TSxTreeNode* sub = childOf(tree->GetFirstRootLevelShellNode(), "sub");
    ASSERT_TRUE(sub);
    sub->Expand();
    tree->SetFocus();
    x->Settle();
    QWidget* port = viewIn(tree->Widget())->viewport();
    const QPoint from = rowOf(sub, port).center();
    // Still on sub's row, since only x changes.
    const QPoint probe = from - QPoint(20, 0);  // away from the pointer and its drag image
    auto shownAt = [&](QPoint at) {
        const QImage shown = x->Shown(port);
        // The picture is in device pixels: at a ratio of 2, the point (30, 10) is read at (60,
        // 20).
        return shown.pixelColor(at * shown.devicePixelRatio());
    };

    // A person's drag: the button held on the node, the pointer moved away, Escape once a
    // folder made in the node's folder has asked for a refresh. Each step waits for the drag to
    // be in the state it needs; Escape ends the drag whatever came.
    bool started = false, changeCame = false, refreshedDuring = true;
    QColor duringColour;
    // Passed to both waits as their scope. Declared after the flags and the colour they write to,
    // it is destroyed before them.
    QObject scope;
    // Set up before the button goes down, because a real drag runs its own event loop and the test
    // body cannot act until it ends.
    WhenReady([&] { return tree->GetDraggedNode() == sub; },
              [&](bool dragging) {
                  started = dragging;
                  mkdirs(dir + "/sub/made");
                  WhenReady([&] { return tree->RefreshPending(); },
                            [&](bool changed) {
                                changeCame = changed;
                                refreshedDuring = childOf(sub, "made") != nullptr;
                                // Taken before Escape is sent, while the drag still runs.
                                duringColour = shownAt(probe);
                                x->Key("Escape");
                            },
                            5000, &scope);
              },
              5000, &scope);
    x->Press(port, from);
    x->MoveTo(port, from + QPoint(30, 10));
    x->MoveTo(port, from + QPoint(60, 30));
    // The colour is the last thing stored before Escape, so a valid one shows that both steps ran.
    // 15 seconds leaves room for the two waits of 5 seconds each.
    ASSERT_TRUE(QTest::qWaitFor([&] { return duringColour.isValid(); }, 15000)) << "the drag did not run";
    // The button goes up only after Escape was sent, so that letting go does not count as a drop.
    x->Release();
    ASSERT_TRUE(started) << "the drag did not start";
    EXPECT_TRUE(changeCame) << "the made folder was not noticed during the drag";
    EXPECT_EQ(tree->GetDraggedNode(), nullptr);
    EXPECT_FALSE(refreshedDuring) << "refreshed under the drag";
    // The new child appears below sub's row, so the probe compared next still lies on that row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return childOf(sub, "made") != nullptr; }, 5000))
        << "the refresh that fell due did not run when the drag ended";
    EXPECT_NE(duringColour, shownAt(probe)) << "the dragged node was not lit, or stays lit";
    SaveScreenshot(&form, "sxdragdrop-tree-after-cancel");
}
