// libFuzzer target for the tag-case tool (job types 1 and 2). The first byte picks lower or
// upper case, the rest is a document file. Whatever the bytes, the tool must answer 0 and
// give one output line per document line, of the same length, differing only in ASCII
// letters turned to the chosen case.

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
    if (size < 2)
        return 0;
    const int type = (data[0] & 1) ? JobTypeUpperCase : JobTypeLowerCase;
    FILE *file = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
    if (!file)
        return 0;
    JobClass job;
    ResultClass result;
    if (job.document.loadFile(file, 1) != 1)
        return 0;
    job.jobType = type;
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
        // A line's own final CR is dropped when it is added to the output.
        size_t n = std::strlen(in);
        if (n > 0 && in[n - 1] == '\r')
            --n;
        if (std::strlen(out) != n)
            std::abort();
        for (size_t k = 0; k < n; ++k) {
            if (in[k] == out[k])
                continue;
            const char expected = type == JobTypeUpperCase
                                      ? ((in[k] >= 'a' && in[k] <= 'z') ? in[k] - 32 : in[k])
                                      : ((in[k] >= 'A' && in[k] <= 'Z') ? in[k] + 32 : in[k]);
            if (out[k] != expected)
                std::abort();
        }
    }
    return 0;
}
