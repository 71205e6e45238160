// Drag and drop of shell items: the data a drag offers, the drop source's rules, the effects a
// drop may have, and the drop targets of the shell tree and list with their highlight,
// auto-scroll near the edges and, in the tree, expansion of a folder the pointer rests on.
//
// A drag offers "text/uri-list" for other programs and, under private types, the ID-list array
// block (a 32-bit count n, n + 1 32-bit offsets from the block's start, then the parent's
// absolute list and the n relative lists) and the file-drop block (a 20-byte header, then each
// path with a terminating zero and one more zero at the end).
#pragma once

#include "shell/sxnamespace.h"

#include <QByteArray>
#include <QPoint>
#include <Qt>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QDrag;
class QMimeData;
class TSxCustomShellList;
class TSxCustomShellTree;

inline constexpr const char* SxIdListArrayMime = "application/x-qor-shell-idlist-array";
inline constexpr const char* SxFileDropMime = "application/x-qor-file-drop";

// Drop effects (the attribute bits copy 1, move 2, link 4 are the same bits).
enum : uint32_t {
    SxDropNone = 0,
    SxDropCopy = 1,
    SxDropMove = 2,
    SxDropLink = 4,
    SxDropScroll = 0x80000000u
};
// Key-state bits of a drag.
enum : uint32_t { SxMkLButton = 1, SxMkRButton = 2, SxMkShift = 4, SxMkControl = 8, SxMkMButton = 0x10 };

// Fixed values: the auto-scroll interval and margins, and the hover defaults.
inline constexpr int SxAutoScrollInterval = 100, SxAutoScrollMarginX = 26, SxAutoScrollMarginY = 20;
inline constexpr int SxHoverTime = 400, SxHoverWidth = 2, SxHoverHeight = 2;

QByteArray SxMakeIdListArray(const PItemIDList& Parent, const std::vector<PItemIDList>& Items);
// False for a block whose counts, offsets or lists do not fit in it.
bool SxParseIdListArray(const QByteArray& Block, PItemIDList& Parent, std::vector<PItemIDList>& Items);
QByteArray SxMakeFileDropBlock(const std::vector<std::string>& Paths);

// The data of a drag of Items (relative to the folder with the absolute list Parent): the
// ID-list array first, then the file-drop block and "text/uri-list". Null for no items.
QMimeData* SxMakeDragData(const PItemIDList& Parent, const std::vector<PItemIDList>& Items);

// The drop source: 0 continue, 0x40100 drop, 0x40101 cancel. Escape or another button
// cancels; releasing the drag button drops.
inline constexpr int32_t SxDragContinue = 0, SxDragDrop = 0x40100, SxDragCancel = 0x40101;
int32_t SxQueryContinueDrag(bool EscapePressed, uint32_t KeyState, uint32_t DragButton);

// What a drag's data allows: the attributes its items answer for copy, move and link when it
// carries the ID-list array, all three otherwise.
uint32_t SxSourceEffects(const QMimeData* Data);
// The local files a drag carries (none for text or addresses that are no files).
std::vector<std::string> SxDraggedFiles(const QMimeData* Data);

// What dropping Sources on Target would do with the key state and the allowed effects: none
// onto a file unless it is a ".desktop" application, none into a source itself or a folder
// that cannot be written; Ctrl copies, Shift moves, both link; else a move on the same file
// system and a copy across.
uint32_t SxDropEffect(const std::string& Target, const std::vector<std::string>& Sources, uint32_t KeyState,
                      uint32_t Allowed);
// Carries a drop out: the file operation with its questions, or the application started with
// the files.
void SxPerformDrop(const std::string& Target, const std::vector<std::string>& Sources, uint32_t Effect);

// The clock of auto-scroll and hover expansion, in milliseconds; tests replace it.
extern std::function<int64_t()> SxDragClock;
// Runs the platform's modal drag loop of a drag the controls start; tests replace it.
extern std::function<Qt::DropAction(QDrag* Drag, Qt::DropActions Allowed, Qt::DropAction Default)> SxDragLoop;
// The choice of a right-button drop (copy, move, link or none); tests replace it.
extern std::function<uint32_t(uint32_t Allowed, QPoint Screen)> SxDropMenu;

// Makes the control a drop target (and a drag source) when its options ask for it.
void SxInstallDragDrop(TSxCustomShellList* List);
void SxInstallDragDrop(TSxCustomShellTree* Tree);
