#pragma once

// One job behind a job handle: the document to work on (as lines, or the name of a file to
// load), what to do with it (the job type) and how (the job flags), filled by the caller
// through the value identifiers and run by QorRunJob.

#include <cstdint>

#include "engine/configoptions.h"
#include "engine/jobvalues.h"
#include "engine/widedocument.h"
#include "foundation/filestore.h"
#include "foundation/strstore.h"

class ConfigClass;
class ResultClass;
class TProgressBar;

// The job type (value 5001) of a job none was given yet; the others are JobType...
const int JobTypeNone = -1;

const uint32_t DefaultJobFlags = JobFlagShowProgress | JobFlagHideProgressAtEnd;
const int DefaultJobLineEndKind = 4;

class JobClass : public ValidatorBaseClass {
public:
    JobClass();
    // A result still reading the document for its pending texts takes the lines over.
    ~JobClass();
    JobClass(const JobClass&) = delete;
    JobClass& operator=(const JobClass&) = delete;

    // The document for a change of its lines (adding, clearing, loading): a result that still
    // reads it for its pending texts makes them first.
    FileStore& documentToChange()
    {
        if (borrower) settleBorrower();
        return document;
    }
    // The borrowing result, if any, makes its pending texts now.
    void settleBorrower();

    StrStore inputName;   // 8000: the document's file name or display name
    StrStore outputName;  // 8001: the file that receives the job's output
    // 8002, 5003, 10000: the document as lines. Changed only through documentToChange.
    FileStore document;
    int jobType;                // 5001, JobType...
    int source;                 // 5000, JobSource...
    uint32_t flags;             // 2000, JobFlag...
    int lineEndKind;            // 5002: 1 CR LF, 2 LF, 3 CR, 5 the Tools option's kind, else CR LF
    int callerValue;            // 5004: kept for the caller
    int totalLines;             // set by a run for its progress display, -1 none
    TProgressBar* progressBar;  // the progress window's bar while a run shows it; not owned
    // The result whose pending texts read the document (ResultClass::deferTexts), null none.
    ResultClass* borrower;
    // The document file last loaded, or the caller's lines (value 5006), came from a wide page
    // that ends in a cut unit.
    bool documentEndsInCutUnit = false;
    // The encoding of the wide page the document file was last loaded from (its lines hold its
    // UTF-8), None for a file read as its bytes: a tool writes the file back in it.
    WideEncoding documentEncoding = WideEncoding::None;
    // Whether that wide page began with its byte-order mark (a tool writes it back as it came).
    bool documentHasMark = true;
};

// The line-end text a job's output is written with. Kind 5 takes the configuration's Tools
// option (CR LF without a configuration). Note that job kinds 2 and 3 are LF and CR, while
// the Tools option numbers them the other way round.
const char* jobLineEndText(const JobClass* job, const ConfigClass* config);

// 1 when a validated file's results go to "<input name>.val", 0 when they go to the
// configured output file; -1 without a job or configuration. Job flag 512 lets job flag 1024
// decide instead of the General option 1.
int useValFiles(const JobClass* job, ConfigClass* config);

// The name of a job's result file: a tool job's input name (its output replaces the
// document), "<input name>.val", or the configured output file; empty without a job or
// configuration. Flag 1 stores it as the job's output name, flags 1 and 2 only when that is
// still empty.
StrStore getResultFileName(JobClass* job, ConfigClass* config, int flags);

// With flag 1 stores the number of document lines as the job's total line count; 0.
int setTotalLines(JobClass* job, int flags);
