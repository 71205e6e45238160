// libFuzzer target for the ".cfg" reader. Any input must either load into a database whose
// tables are consistent, or fail leaving the database empty; never crash, hang or allocate
// beyond the input's size. A loaded database is then exercised through the operations the
// checks use, which must stay within their tables whatever the lists hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/cfgstore.h"
#include "foundation/errorstore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ErrorStore errors(0);
    CfgStore db(CompareAttributeIdOrder, &errors);
    SetCurrentCfgStore(&db);
    if (!db.ReadBytes(data, static_cast<long long>(size), "fuzz")) {
        for (int t = 0; t < CfgTableCount; ++t) {
            if (db.GetCount(t) != 0) std::abort();
        }
        SetCurrentCfgStore(nullptr);
        return 0;
    }
    if (!db.VerifyTables()) std::abort();

    for (int t = 0; t < CfgTableCount; ++t) {
        for (int i = 0; i < db.GetCount(t); ++i) {
            const char* name = db.GetName(t, CfgByPosition, i);
            if (!name || db.FindByName(t, 1, name) < 0) std::abort();
            db.GetNameWithId(t, CfgByPosition, i);
            for (int l = 0; l < 5; ++l) {
                int n = db.GetListCount(t, CfgByPosition, i, l);
                for (int k = 0; k < n && k < 64; ++k) db.GetListId(t, CfgByPosition, i, l, k, nullptr);
            }
        }
    }
    // Deleting entries follows every reference; the tables must stay consistent.
    for (int t = 0; t < CfgTableCount; ++t) {
        if (db.GetCount(t) > 0) db.DeleteEntry(t, CfgByPosition, 0);
    }
    if (!db.VerifyTables()) std::abort();
    SetCurrentCfgStore(nullptr);
    return 0;
}
