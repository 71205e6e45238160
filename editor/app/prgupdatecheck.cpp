// What the program keeps of the update check: the day of the last one.
#include "editor/app/prgupdatecheck.h"

#include <ctime>

#include "foundation/tolvregistryex.h"

// Keeps the day of the last update check in the registry as an approximate day number, which
// saving takes from the local date unless a test overrides it.
int UpdateCheckState::TodayOverride = 0;

int UpdateCheckState::ReadLastUpdateCheck(int flags)
{
    if (!(flags & 1)) return 0;
    TolvRegistryEx reg(TolvRegistryEx::OptionMirror);
    if (!reg.OpenKeyEx(ControlKey, true) || !reg.HasCurrentKey()) return -1;
    if (!reg.ReadIntegerEx("LastUpdateCheck", LastCheckDay)) return -1;
    return LastCheckDay;
}

int UpdateCheckState::SaveLastUpdateCheck(int flags)
{
    if (!(flags & 0x10)) return 1;
    LastCheckDay = GetDayNumber();
    TolvRegistryEx reg(0);
    if (reg.OpenKeyEx(ControlKey, true)) reg.WriteIntegerEx("LastUpdateCheck", LastCheckDay);
    return 1;
}

int UpdateCheckState::GetDayNumber()
{
    if (TodayOverride) return TodayOverride;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0.
    return DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int UpdateCheckState::DayNumber(int year, int month, int day)
{
    // Adding 0.5 before the cut rounds to the nearest day: 28 February 2023 gives 738969 and 1
    // March 738973, while 31 March and 1 April both give 739003.
    return static_cast<int>(static_cast<double>(year) * 365.24 + static_cast<double>(month) * 30.44 + day +
                            0.5);
}
