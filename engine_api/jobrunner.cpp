// Running a job: QorRunJob checks its handles, makes the result and runs the job under the run
// semaphore.
#include "engine_api/jobrunner.h"

#include "engine_api/runjob.h"

namespace qorapi {

int QorRunJob(int window, int configuration, int job, int reserved)
{
    return runJob(window, configuration, job, reserved);
}

}  // namespace qorapi
