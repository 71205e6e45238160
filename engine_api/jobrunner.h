#pragma once

// Running a job: QorRunJob checks its handles, makes the result and runs the job's tool or
// validation under the run semaphore.

namespace qorapi {

// The new result handle, or a negative code: -1 (with the box) when the job handle names no
// job, -2 (with the box) when the configuration handle names no configuration; the other
// codes come from the run itself (engine_api/runjob.h).
int QorRunJob(int window, int configuration, int job, int reserved);

}  // namespace qorapi
