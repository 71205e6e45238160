// The small value types of the tree view: node states, row parts, node types, check states,
// attach modes and the sort settings, with the type information the node stream and property
// registration use.
//
// TCheckBoxState, TNodeAttachMode and TSortType are the class library's (ctrltypes.h: a header
// of plain values, no windows).
#pragma once

#include "platform/classes/typinfo.h"
#include "platform/visual/ctrltypes.h"

#include <cstdint>

// Node state flags, kept as a 16-bit set (bit n = value n).
enum TNodeStateItem : uint8_t {
    nsAllowGrayed = 0,
    nsCut = 1,
    nsDeleting = 2,
    nsDropTarget = 3,
    nsExpanded = 4,
    nsFocused = 5,
    nsHasChildren = 6,
    nsReadOnly = 7,
    nsSelected = 8,
    nsWidthCalculated = 9,
    nsHeightCalculated = 10,
    nsParentColor = 11,
    nsParentFont = 12,
};
using TNodeStates = uint16_t;
constexpr TNodeStates NodeStateBit(TNodeStateItem s) { return TNodeStates(1u << s); }

// The six horizontal parts of a node row, in drawing order; TNodeParts is a set of them.
enum TNodePart : uint8_t { npLines, npButton, npCheckBox, npStateImage, npImage, npText };
using TNodeParts = uint8_t;
constexpr TNodeParts NodePartBit(TNodePart p) { return TNodeParts(1u << p); }
// The parts from p to the text part (what changes when a width to the left of them changes).
constexpr TNodeParts NodePartsFrom(TNodePart p) { return TNodeParts((0x3Fu >> p) << p); }

enum TZcNodeType : uint8_t { ntNone, ntCheckBox, ntRadioButton };
enum TZcSortOrder : uint8_t { soAscending, soDescending };
enum TZcCheckBoxesType : uint8_t { ctNone, ctAll };

// The system colour "window background", the default colour of a node's text background.
inline constexpr int32_t clTreeWindow = int32_t(0x80000005u);

extern const TTypeInfo TypeInfoTZcNodeType;
extern const TTypeInfo TypeInfoTCheckBoxState;
extern const TTypeInfo TypeInfoTZcTreeColor;  // an integer type named "TColor"

class TZcTreeNode;

// What lies at a point of the tree view: the hit tests (a set of TZcHitTestItem) and the node.
enum TZcHitTestItem : uint8_t {
    dhtNowhere,
    dhtAbove,
    dhtBelow,
    dhtToLeft,
    dhtToRight,
    dhtOnItem,
    dhtOnIndent,
    dhtOnButton,
    dhtOnCheckBox,
    dhtOnStateIcon,
    dhtOnIcon,
    dhtOnLabel,
    dhtOnRight,
};
using TZcHitTests = uint16_t;
constexpr TZcHitTests HitBit(TZcHitTestItem i) { return TZcHitTests(1u << i); }
struct TZcHitInfo {
    TZcHitTests HitTests = 0;
    TZcTreeNode* Node = nullptr;
};
