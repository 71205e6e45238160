// The start's look at saves that did not finish (the program ended while it saved): each that
// may hold the only copy of a text, or left a document damaged, is put before the person.
#pragma once

#include <cstdint>
#include <string>

// The caption of the question about one unfinished save.
inline constexpr char UnfinishedSaveCaption[] = "ZEVE Rezevazev: Save Did Not Finish";

// Asks about every unfinished save in turn: Yes puts the saved text in place, No keeps the
// files for the person to look at (and forgets the save), Cancel asks again at the next start.
// Saves that left nothing to recover are cleaned without a word. Where the document refuses the
// text now (another user's link at its name or on the way, no regular file, another file or
// folder in its place), the box says what stands there and writes nothing: OK forgets the save
// and keeps the files, Cancel asks again at the next start.
void AskAboutUnfinishedSaves(uint32_t ownerWindow);
