// Value types of the standard controls that code without windows also uses (the tree's node
// model stores check states and attach modes): no Qt, nothing to link.
#pragma once

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
// Where a tree node goes relative to another.
enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };
// How a tree sorts its nodes.
enum TSortType { stNone, stData, stText, stBoth };
