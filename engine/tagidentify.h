#pragma once

#include <string>

// Identification and placement of start tags (checkTagNesting, collectDisplayTexts,
// isAllowedByPseudoEntry and isCategoryActive are declared with the other checks in
// engine/checks.h). This header adds what the start-tag and attribute checks share with it.

#include "engine/structurestore.h"
#include "engine/validateargs.h"

class StrStore;

// checkTagNesting(run, structure, mode) that also gives where the name the structure is to be
// given the tag under is kept as the structure looked it up, for
// StructureStore::addStartTagNamed: *startName, good until the next tag is checked, or null
// when the name is not kept for the run.
int checkTagNesting(ValidateArgsClass* run, StructureStore* structure, int mode,
                    StructureStore::StartName** startName);
// The same for a run that has a tag database and a structure (the caller has made sure).
int checkTagNestingOfRun(ValidateArgsClass* run, StructureStore* structure, int mode,
                         StructureStore::StartName** startName);

// Tag-name property 7 of the tag database: 1 when a page may leave out the element's start
// tag (html, head, body and tbody in HTML), so that the element can be open without one.
constexpr int TagPropertyOmissibleStart = 7;

// 1 when an entry of the tag database counts as active in the current run: its category is
// the built-in "(all)" category or one of the database's active categories. An entry of the
// "(undefined)" category gives note 101 (kind 0, tags and attributes) or 106 (kind 1,
// entities) naming it.
int isEntryActive(int category, const char* name, int kind);

// Joins items into text: ", " between them, the last one preceded by " or " (style 0) or
// " and " (style 1) when there are two, by ", or " or ", and " when there are more.
void joinItems(StrStore& text, const StrStore* items, int count, int style);
// What joinItems puts before item i of count.
void joinItemSeparator(std::string& text, int i, int count, int style);

// A closing tag whose name has no open start tag: whether the element is open all the same
// because the page left out its start tag, as HTML (not XHTML) lets it for the elements whose
// database entry says so. `lookup` is what the open-tag lookup gave for the name: -1 when the
// first-tag assumption took it to be open, which the closing tag then closes. Otherwise the
// element is open by implication when, among the tags since its most recent open container
// (elements closed by their own end tags passed over whole), something it may contain stands,
// with no start or closing tag of its own name (nor one checked here earlier against the same
// container) and no later tag that may stand in that container but not in the element (which
// would have ended it). The index of the component after which the element counts as open,
// where the nesting check of its closing tag starts (-1: from the document's start), or -2
// when it is not open.
int findOmittedStartTag(const char* name, int lookup);
// The most recent open container of the tag's valid range (list 0 of its active entries), as
// placement finds it: its component index (-1 for one taken to be open), -2 when none is open;
// its name in *found.
int latestOpenContainer(ValidateArgsClass* run, const char* name, const char** found);
// Whether the tag's valid range (list 0 of its active entries) names the container.
bool tagMayStandIn(ValidateArgsClass* run, const char* name, const char* container);
// A start tag of the name comes while the element at `latest` (its name latestName) is the
// latest open one: when the tag's entries neither allow nor keep it out there, the element is
// marked (StructureValueChildNotListed). false when the mark could not be stored.
bool noteStartTagInLatest(ValidateArgsClass* run, StructureStore* structure, int latest,
                          const char* latestName, const char* name);
// The open start tag at `open`, of an element whose end tag may be left out (HTML, not XHTML),
// that a start tag came after: whether a later tag ended the element, so that a closing tag of
// its name now is stray. Among the tags since it (elements closed by their own end tags passed
// over whole), one that may not stand in the element but may stand in its container (the
// latest open container of its valid range that opened before it) ended it. (The closing-tag
// check asks it only when the element may have been ended: see StructureValueChildNotListed.)
bool endedByLaterTagWalk(ValidateArgsClass* run, StructureStore* structure, int open);
// The structure gave up every component after `index`: what findOmittedStartTag kept of the
// closing tags it looked at among them is forgotten.
void forgetOmittedEndsAfter(ValidateArgsClass* run, const StructureStore* structure, int index);

// A number that changes whenever a new run begins (by its serial number), or the run's tag
// database is another one, or has another number of tag entries or of active categories: what
// a check keeps of the tag database for the run stays good while the number stays the same.
// 0 without a run or tag database.
unsigned tagDatabaseRunGeneration(ValidateArgsClass* run);
// What tagDatabaseRunGeneration gave last, without looking at the run and database again: for
// the checks of a start tag after its identification (checkTagNesting), which brought the number
// up to date. (Asked for every start tag and attribute: answered inline.)
inline unsigned lastTagDatabaseRunGeneration(const ValidateArgsClass* run)
{
    return run->caches.tagDatabaseGeneration;
}
inline unsigned lastTagDatabaseRunGeneration()
{
    const ValidateArgsClass* run = getCurrentRun();
    return run ? lastTagDatabaseRunGeneration(run) : 0;
}
