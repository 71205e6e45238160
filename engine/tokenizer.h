#pragma once

// The document tokenizer: turns the job's document lines into tokens, one per call. A token
// is either a run of text between tags or the inside of one tag (everything between '<' and
// its closing '>', without the brackets), joined across line ends by one blank. Every
// character of the token keeps its line and column in the run's token; tokenStart is the
// location of the first character after '<'. While scanning it reports what only the raw
// text shows: quotation marks and ampersands in text, stray '<' and '>', unterminated
// quotes, '<' and '>' inside comments, and a tag left open at the end of the document.

class FileStore;
class ValidateArgsClass;

// reset != 0: empties the token, forgets the current line and moves the job's line cursor
// back to the first line; 1. reset == 0: reads the next token into the run's token (its flags value 0 is 1
// for a text token, 0 for a tag token); 1 when a token was read, 0 at the end of the document or when the
// token could not be stored.
int readNextToken(ValidateArgsClass* run, int reset);
// readNextToken(run, 0) for a caller that holds a run: the next token, without the tests of
// the run and of a reset.
int readTokenOfRun(ValidateArgsClass* run);
// readTokenOfRun for the validation loop, given the document the tokenizer reads, as
// tokenizerDocument gave it for the run (a loop over the tokens of one job asks once): a start
// tag that lies on one line, outside Miva macros, ignored sections and marks, is handed out as
// a view of its line (run->tokenPending 1, pendingTagText and pendingTagLength; tokenStart as
// always) with the token left empty. Whoever needs the token itself calls makePendingToken
// first.
int readDeferredTokenOf(ValidateArgsClass* run, FileStore* document);
// readDeferredTokenOf that hands out a plain closing tag (run->tokenPlainClosing) outside
// ignored sections, and a text that lies on one line (run->tokenIsText 1; its first character
// at its own column of the current line), as a view of its line too.
int readDeferredTagOf(ValidateArgsClass* run, FileStore* document);
// The document readTokenOfRun reads for the run: the one of its reset while the run's job is
// the same, else the run's own; null when there is none.
FileStore* tokenizerDocument(ValidateArgsClass* run);
// Makes the token of a tag or text handed out as a view, as readTokenOfRun would have made it,
// and clears tokenPending. 1 (also when nothing was pending), or 0 when the token could not
// be stored (the run's tokenizer failure is then TokenizerStoreFailed).
int makePendingToken(ValidateArgsClass* run);

// Why readNextToken last answered 0 for the run: TokenizerEndOfDocument, or a failure that
// should end the run.
const int TokenizerEndOfDocument = 0;
const int TokenizerStoreFailed = 1;   // the token could not be stored (memory)
const int TokenizerEntityFailed = 2;  // a valid entity could not be recorded (memory)
int lastTokenizerFailure(const ValidateArgsClass* run);

// What a tag token holds, as the tokenizer saw it while reading it (ValidateArgsClass::
// tokenMarks, for the last tag token handed out): the characters the server-section collapse
// looks for.
const int TokenMarkLessThan = 0x1;  // a '<'
const int TokenMarkHash = 0x2;      // a '#'
