// libFuzzer target for the text-file format conversion (job type 5) and the writing of its
// output. The first byte picks the job's line-end kind and the Tools option's kind, the rest
// is a document file. The written bytes must be exactly the document's lines, NUL bytes
// included, each followed by the chosen line end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "texttool_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    static ConfigClass* config = new ConfigClass(CompareAttributeIdOrder);
    config->Tools.LineEndKind = 1 + (data[0] >> 4) % 3;
    JobClass job;
    ResultClass result;
    if (!loadFuzzDocument(job, data + 1, size - 1)) return 0;
    job.jobType = JobTypeCopyText;
    job.lineEndKind = 1 + (data[0] & 7) % 6;
    runToolJobOrAbort(job, result, config);

    const char* lineEnd = jobLineEndText(&job, config);
    std::string expected;
    const int lines = job.document.getNumberOfLines();
    // Each NUL byte of the document, read as a blank, is written back as the NUL it was.
    int nul = 0;
    for (int i = 0; i < lines; ++i) {
        const char* line = job.document.getLineText(i);
        std::string text(line, lengthWithoutFinalCr(line));
        int nulLine = 0;
        int nulColumn = 0;
        for (; job.document.getNulPlace(nul, &nulLine, &nulColumn) && nulLine == i + 1; ++nul)
            if (static_cast<size_t>(nulColumn) <= text.size()) text[static_cast<size_t>(nulColumn) - 1] = '\0';
        expected += text;
        expected += lineEnd;
    }

    char* written = nullptr;
    size_t writtenSize = 0;
    FILE* out = open_memstream(&written, &writtenSize);
    if (!out) return 0;
    const int answer = result.rawFirstText().writeFile(out, lineEnd);
    std::fclose(out);
    if (answer != 0 || std::string(written, writtenSize) != expected) std::abort();
    std::free(written);
    return 0;
}
