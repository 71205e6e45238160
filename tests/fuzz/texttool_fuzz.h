#pragma once

// What the text-tool fuzz targets share: a job whose document is read from the fuzz input,
// the tool job run on it (any answer but 0 is a fault), and the output compared with the
// document line by line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/validateargs.h"
#include "engine_api/jobclass.h"
#include "engine_api/resultclass.h"
#include "engine_api/texttools.h"

// Reads the bytes into the job's document as a document file is read; false when they do
// not make one.
inline bool loadFuzzDocument(JobClass& job, const uint8_t* data, size_t size)
{
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    return file && job.document.loadFile(file, 1) == 1;
}

// Runs the job, as set up, into the result.
inline void runToolJobOrAbort(JobClass& job, ResultClass& result, ConfigClass* config = nullptr)
{
    ArgsClass run;
    run.config = config;
    run.job = &job;
    run.result = &result;
    if (qorapi::runToolJob(&run, 0) != 0) std::abort();
}

// The output must have one line per document line; each document line is handed to `check`
// with its output line.
template <class Check>
void checkLinePairs(const JobClass& job, const ResultClass& result, Check check)
{
    const int lines = job.document.getNumberOfLines();
    if (result.rawFirstText().getNumberOfLines() != lines) std::abort();
    for (int i = 0; i < lines; ++i) check(job.document.getLineText(i), result.rawFirstText().getLineText(i));
}

// The length of a document line as the tools write it: a line's own final CR is dropped when
// it is added to the output.
inline size_t lengthWithoutFinalCr(const char* line)
{
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\r') --n;
    return n;
}
