#include "engine_api/jobrunner.h"

#include "engine/configoptions.h"
#include "engine_api/errorreport.h"
#include "engine_api/handletable.h"
#include "engine_api/qorvalidator.h"

namespace qorapi {

int QorRunJob(int /*window*/, int configuration, int job, int /*reserved*/) {
    if (!GetObjectByHandle(job, ObjectTypeJob)) return QorError(-1, "QorRunJob", ReasonBadHandle);
    if (!GetObjectByHandle(configuration, ObjectTypeConfiguration))
        return QorError(-2, "QorRunJob", ReasonBadHandle);
    return QOR_RUNJOB_NOT_AVAILABLE;
}

}  // namespace qorapi
