// libFuzzer target for the tag-case tool (job types 1 and 2). The first byte picks lower or
// upper case, the rest is a document file. Whatever the bytes, the tool must answer 0 and
// give one output line per document line, of the same length, differing only in ASCII
// letters turned to the chosen case.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "texttool_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const int type = (data[0] & 1) ? JobTypeUpperCase : JobTypeLowerCase;
    JobClass job;
    ResultClass result;
    if (!loadFuzzDocument(job, data + 1, size - 1)) return 0;
    job.jobType = type;
    runToolJobOrAbort(job, result);

    checkLinePairs(job, result, [type](const char* in, const char* out) {
        const size_t n = lengthWithoutFinalCr(in);
        if (std::strlen(out) != n) std::abort();
        for (size_t k = 0; k < n; ++k) {
            if (in[k] == out[k]) continue;
            const char expected = type == JobTypeUpperCase
                                      ? ((in[k] >= 'a' && in[k] <= 'z') ? in[k] - 32 : in[k])
                                      : ((in[k] >= 'A' && in[k] <= 'Z') ? in[k] + 32 : in[k]);
            if (out[k] != expected) std::abort();
        }
    });
    return 0;
}
