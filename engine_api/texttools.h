#pragma once

// The text tools a job of type 1 to 5 runs over its document: tag and attribute names to
// lower or upper case, stripping of tags and comments, the template tool and a plain copy
// of the text (its line ends change when the output is written). Each tool reads the job's
// document lines and builds its output as the result's first text; the document itself is
// never changed.
//
// The tag-case and strip tools keep their scanning state from one line to the next (a tag,
// quoted value, comment or server block may span lines); that state is process-wide and is
// reset when a job of that type starts. Jobs never overlap: the job runner holds the run
// lock for the whole of a job.

class ArgsClass;
class FileStore;
class SymbolValueStore;

namespace qorapi {

// Runs the tool of the job in the run's head: types 1 and 2 the tag-case tool (lower,
// upper), 3 the strip tool, 4 the template tool, 5 the copy. Clears the result's
// "tool did not complete" flag first; a template tool that stops after a box sets it.
// 0; -1 when a line cannot be converted or stored, -2 without a run (or without its job or
// result), -3 for a job type other than 1 to 5.
int runToolJob(ArgsClass* run, int reserved);

// With reset: clears the tag-case state and answers 0. Otherwise converts the tag and
// attribute names of the NUL-terminated line in place (jobType 2 upper case, any other
// lower case), leaving text, comments, declarations, quoted values and server blocks
// ("<?" ... "?>", "<%" ... "%>") alone; 0, or -1 for no line.
int convertTagCase(char* line, int reset, int jobType);

// With reset: clears the strip state. Otherwise removes the tags and comments of the
// NUL-terminated line in place; a tag or comment still open at the end of the line is cut
// there and goes on being removed on the next line. The line only gets shorter; callers
// holding its length recompute it. 0.
int stripTags(char* line, int reset);

// The template tool: copies the document to the output, replacing each region between a
// symbol list ("<!-- TEMPLATESTART" ... "-->") and its "<!-- TEMPLATEEND -->" line by the
// expansion of the template file the symbol TEMPLATE names. 1 done (also when the document
// holds no template region), 0 stopped after a box owned by the window.
int processTemplate(int window, FileStore* document, FileStore* output, const char* documentName);

// Defines one symbol from a line of a symbol list: "NAME=text" (the text as it stands) or
// "NAME:=expression" (evaluated by the engine's interpreter). A blank line is accepted and
// defines nothing. 1, or 0 for a line of another form (and, for an expression that fails,
// after the box "ZEVE Rezevazev: Template Tool Function Error" owned by the window).
int parseSymbolLine(int window, const char* line, SymbolValueStore* symbols);

}  // namespace qorapi
