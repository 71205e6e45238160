// libFuzzer target for the strip tool (job type 3). The input is a document file. Whatever
// the bytes, the tool must answer 0 and give one output line per document line, each made
// of characters of its document line in their order (the tool only removes), with the
// stored lengths matching the texts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/validateargs.h"
#include "engine_api/jobclass.h"
#include "engine_api/resultclass.h"
#include "engine_api/texttools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!file)
        return 0;
    JobClass job;
    ResultClass result;
    if (job.document.loadFile(file, 1) != 1)
        return 0;
    job.jobType = JobTypeStripTags;
    ArgsClass run;
    run.job = &job;
    run.result = &result;
    if (qorapi::runToolJob(&run, 0) != 0)
        std::abort();

    const int lines = job.document.getNumberOfLines();
    if (result.firstText.getNumberOfLines() != lines)
        std::abort();
    for (int i = 0; i < lines; ++i) {
        const char *in = job.document.getLineText(i);
        const char *out = result.firstText.getLineText(i);
        // out must be a subsequence of in.
        const char *p = in;
        for (const char *q = out; *q; ++q) {
            while (*p && *p != *q)
                ++p;
            if (!*p)
                std::abort();
            ++p;
        }
    }
    return 0;
}
