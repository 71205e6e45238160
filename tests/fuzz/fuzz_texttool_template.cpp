// libFuzzer target for the template tool (job type 4). The input is the document; a template
// file with symbol references lies in the document's folder. Inputs holding '/' are skipped,
// so that every file the document can name (the template, FileContents) lies in that folder.
// The tool must answer 1 without a box, or 0 after at least one box, and never crash or hang.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/uiservice.h"
#include "texttool_fuzz.h"

namespace {

std::string makeFolder()
{
    char pattern[] = "/tmp/qor-fuzz-template-XXXXXX";
    const char *folder = mkdtemp(pattern);
    if (!folder)
        std::abort();
    const std::string name = std::string(folder) + "/t.tpl";
    FILE *file = std::fopen(name.c_str(), "wb");
    if (!file)
        std::abort();
    std::fputs("<h1>$\"TITLE\"</h1> $$ $\"CURRENTFILE\"\n$\"A\"$\"B\" $ \"x\"\n\n$\"CURRENTDATE\"\n", file);
    std::fclose(file);
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || std::memchr(data, '/', size))
        return 0;
    static const std::string folder = makeFolder();
    static qor::platform::ScriptedUiService *ui = [] {
        auto *service = new qor::platform::ScriptedUiService();
        qor::platform::setUiService(service);
        return service;
    }();
    ui->clear();

    JobClass job;
    ResultClass result;
    if (!loadFuzzDocument(job, data, size))
        return 0;
    job.jobType = JobTypeTemplate;
    job.inputName = (folder + "/doc.htm").c_str();
    runToolJobOrAbort(job, result);

    const bool stopped = (result.flags & ResultBits::ToolIncomplete) != 0;
    if (stopped != (ui->callCount() > 0))
        std::abort();
    return 0;
}
