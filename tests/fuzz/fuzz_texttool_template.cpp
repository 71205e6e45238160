// libFuzzer target for the template tool (job type 4). The input is the document; a template
// file with symbol references lies in the document's folder, a fresh one in the temporary
// folder, removed at exit. Inputs with a '/' that mention the template symbol or FileContents
// are skipped, so that every file the document can name lies in that folder; all others (the
// corpus pages among them) are taken.
// The tool must answer 1 without a box, or 0 after at least one box, and never crash or hang.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/folders.h"
#include "platform/uiservice.h"
#include "texttool_fuzz.h"

namespace {

std::string folderMade;

void removeFolder()
{
    std::remove((folderMade + "/t.tpl").c_str());
    rmdir(folderMade.c_str());
}

std::string makeFolder()
{
    std::string pattern = qor::platform::tempDir() + "/qor-fuzz-template-XXXXXX";
    const char* folder = mkdtemp(pattern.data());
    if (!folder) std::abort();
    folderMade = folder;
    std::atexit(removeFolder);
    const std::string name = std::string(folder) + "/t.tpl";
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) std::abort();
    std::fputs("<h1>$\"TITLE\"</h1> $$ $\"CURRENTFILE\"\n$\"A\"$\"B\" $ \"x\"\n\n$\"CURRENTDATE\"\n", file);
    std::fclose(file);
    // Readable by others, so that the tool reads it without asking whatever the umask: the
    // expansion is what is fuzzed.
    chmod(name.c_str(), 0644);
    return folder;
}

// Whether the document could name a file outside the folder: a '/' in a document that
// mentions the template symbol or the FileContents call, in any case.
bool namesAFolder(const uint8_t* data, size_t size)
{
    if (!std::memchr(data, '/', size)) return false;
    std::string lower(reinterpret_cast<const char*>(data), size);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("template") != std::string::npos || lower.find("filecontents") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || namesAFolder(data, size)) return 0;
    static const std::string folder = makeFolder();
    static qor::platform::ScriptedUiService* ui = [] {
        auto* service = new qor::platform::ScriptedUiService();
        qor::platform::setUiService(service);
        return service;
    }();
    ui->clear();

    JobClass job;
    ResultClass result;
    if (!loadFuzzDocument(job, data, size)) return 0;
    job.jobType = JobTypeTemplate;
    job.inputName = (folder + "/doc.htm").c_str();
    runToolJobOrAbort(job, result);

    const bool stopped = (result.flags & ResultFlagToolIncomplete) != 0;
    if (stopped != (ui->callCount() > 0)) std::abort();
    return 0;
}
