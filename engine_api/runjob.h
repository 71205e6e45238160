#pragma once

// Running a job: the work behind QorRunJob. A run makes a new result, takes the run lock
// for the whole job, runs the job's text tool or its validation, writes the result file
// when asked, offers the output viewer after a validated file, and answers the new result
// handle (or a negative code, after freeing the result).
//
// Files are never written in place: the new text goes to a temporary file in the same
// folder, which is renamed over the old name only once it is complete. So a failed write
// leaves the old file as it was, and an in-place result (a tool's output replacing its
// document) keeps the old text as "<name>.bak" until the new one stands.

class ArgsClass;

namespace qorapi {

// The whole of QorRunJob (window, configuration handle, job handle). The new result
// handle, or:
//   -1 bad job handle (error box)            -2 bad configuration handle (error box)
//   -4 no result could be made               -6 the new result cannot be looked up
//   -11 the document file could not be loaded
//   -5 the tool failed                       -8 no run state could be made
//   -7 the validation failed, or its Initialize or Uninitialize (error box)
//   -19 the tag database holds no user-defined tag names ("Cannot Validate" box)
//   -3 a job type other than 1 to 6 (error box)
// A result file that cannot be written does not fail the run: the result gets flag 4.
int runJob(int window, int configuration, int job, int reserved);

// Writes the result's first text, with the job's line ends, to the job's output name (8001).
// Kind 1 replaces an existing file and keeps the old one as "<name>.bak" (deleted afterwards
// unless the Tools option "leave .bak files" is on); kind 2 writes the file whether or not it
// exists. 0; -1 the backup could not be made or the file not opened (after a box owned by
// the run's window), -2 writing failed (the old file is back in place), -3 no run, -4 no job,
// -5 the output file could not be opened (after its box).
int writeResultFile(ArgsClass* run, int kind);

// Puts a backup back under its original name, replacing what stands there. 1, or 0 when
// the rename failed.
int restoreBackup(const char* name, const char* backupName);

// With flag 1, the end of a validated file's run: the completion box or the question
// whether to open the viewer, the viewer itself, and the removal of a clean result file that
// nobody will look at. 0.
int offerViewer(ArgsClass* run, int flags);

// Starts the viewer program on the file, with the file as its one argument (no shell). The
// maximized option (bit 1) is a wish the desktop may ignore. 1, or -1 after the box
// "ZEVE Rezevazev: Error Starting Application" owned by the window.
int startViewer(int window, int showFlags, const char* file, const char* viewer, int options);

}  // namespace qorapi
