#pragma once

// Identification and placement of start tags (checkTagNesting, collectDisplayTexts,
// isAllowedByPseudoEntry and isCategoryActive are declared with the other checks in
// engine/checks.h). This header adds what the start-tag and attribute checks share with it.

class StrStore;

// 1 when an entry of the tag database counts as active in the current run: its category is
// the built-in "(all)" category or one of the database's active categories. An entry of the
// "(undefined)" category gives note 101 (kind 0, tags and attributes) or 106 (kind 1,
// entities) naming it.
int isEntryActive(int category, const char* name, int kind);

// Joins items into text: ", " between them, the last one preceded by " or " (style 0) or
// " and " (style 1) when there are two, by ", or " or ", and " when there are more.
void joinItems(StrStore& text, const StrStore* items, int count, int style);
