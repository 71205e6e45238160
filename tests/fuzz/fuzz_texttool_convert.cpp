// libFuzzer target for the text-file format conversion (job type 5) and the writing of its
// output. The first byte picks the job's line-end kind and the Tools option's kind, the rest
// is a document file. The written bytes must be exactly the document's lines, each followed
// by the chosen line end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/validateargs.h"
#include "engine_api/jobclass.h"
#include "engine_api/resultclass.h"
#include "engine_api/texttools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static ConfigClass *config = new ConfigClass(CompareAttributeIdOrder);
    config->Tools.LineEndKind = 1 + (data[0] >> 4) % 3;
    FILE *file = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
    if (!file)
        return 0;
    JobClass job;
    ResultClass result;
    if (job.document.loadFile(file, 1) != 1)
        return 0;
    job.jobType = JobTypeCopyText;
    job.lineEndKind = 1 + (data[0] & 7) % 6;
    ArgsClass run;
    run.config = config;
    run.job = &job;
    run.result = &result;
    if (qorapi::runToolJob(&run, 0) != 0)
        std::abort();

    const char *lineEnd = jobLineEndText(&job, config);
    std::string expected;
    const int lines = job.document.getNumberOfLines();
    for (int i = 0; i < lines; ++i) {
        std::string line = job.document.getLineText(i);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();  // a line's own final CR is dropped when it is added
        expected += line;
        expected += lineEnd;
    }

    char *written = nullptr;
    size_t writtenSize = 0;
    FILE *out = open_memstream(&written, &writtenSize);
    if (!out)
        return 0;
    const int answer = result.firstText.writeFile(out, lineEnd);
    std::fclose(out);
    // Lines holding a NUL byte end there when written; compare only inputs without one.
    const bool hasNul = std::memchr(data + 1, 0, size - 1) != nullptr;
    if (answer != 0 || (!hasNul && std::string(written, writtenSize) != expected))
        std::abort();
    std::free(written);
    return 0;
}
