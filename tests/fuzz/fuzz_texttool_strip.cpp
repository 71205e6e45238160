// libFuzzer target for the strip tool (job type 3). The input is a document file. Whatever
// the bytes, the tool must answer 0 and give one output line per document line, each made
// of characters of its document line in their order (the tool only removes), with the
// stored lengths matching the texts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "texttool_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    JobClass job;
    ResultClass result;
    if (!loadFuzzDocument(job, data, size)) return 0;
    job.jobType = JobTypeStripTags;
    runToolJobOrAbort(job, result);

    checkLinePairs(job, result, [](const char* in, const char* out) {
        // out must be a subsequence of in.
        const char* p = in;
        for (const char* q = out; *q; ++q) {
            while (*p && *p != *q) ++p;
            if (!*p) std::abort();
            ++p;
        }
    });
    return 0;
}
