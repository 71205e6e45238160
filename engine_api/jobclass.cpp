// One job behind a job handle.
#include "engine_api/jobclass.h"

#include "engine/configclass.h"
#include "engine_api/resultclass.h"

// Sets up a job's defaults and answers what a run asks of it: line-end text, result file name and
// line count. A result still reading the job's document stands in borrower and is served before
// those lines go. The free functions accept a null job or configuration.
JobClass::JobClass()
    : jobType(JobTypeNone),
      source(JobSourceFromLines),
      flags(DefaultJobFlags),
      lineEndKind(DefaultJobLineEndKind),
      callerValue(-1),
      totalLines(-1),
      progressBar(nullptr),
      borrower(nullptr)
{
    objectType = ObjectTypeJob;
}

JobClass::~JobClass()
{
    // Must happen in this body, since the document member is destroyed right after it.
    if (borrower) borrower->takeLentDocument(this);
    borrower = nullptr;
}

void JobClass::settleBorrower()
{
    if (borrower) borrower->makePendingTexts();
}

const char* jobLineEndText(const JobClass* job, const ConfigClass* config)
{
    const int kind = job ? job->lineEndKind : DefaultJobLineEndKind;
    switch (kind) {
        case 1: return "\r\n";
        case 2: return "\n";
        case 3: return "\r";
        case 5: return config ? config->Tools.GetLineEndText() : "\r\n";
        default: return "\r\n";
    }
}

int useValFiles(const JobClass* job, ConfigClass* config)
{
    if (!job || !config) return -1;
    // With only the override flag set the answer is 0, even when the General option is on.
    if (job->flags & JobFlagOverrideUseValFiles) return (job->flags & JobFlagUseValFiles) ? 1 : 0;
    return (config->General.Flags40 & GeneralBits::UseVALFiles) ? 1 : 0;
}

StrStore getResultFileName(JobClass* job, ConfigClass* config, int flags)
{
    StrStore name;
    if (!job || !config) return name;
    // Any type number between these two counts as a tool.
    const bool toolJob = job->jobType >= JobTypeLowerCase && job->jobType <= JobTypeCopyText;
    if (toolJob) {
        name = job->inputName;
    } else if (useValFiles(job, config) == 1) {
        name = job->inputName;
        name << ".val";
    } else {
        name = config->General.OutputFile;
    }
    if (flags & 1) {
        // With flags 3 an output name already set stays, yet the computed name is still returned,
        // so the two can differ.
        if (!(flags & 2) || job->outputName.getStringLength() == 0)
            job->outputName.setString(name.getString());
    }
    return name;
}

int setTotalLines(JobClass* job, int flags)
{
    // An empty document gives 0, which updateJobProgressBar rejects before dividing by the total.
    if (job && (flags & 1)) job->totalLines = job->document.getNumberOfLines();
    return 0;
}
