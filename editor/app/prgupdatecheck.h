// What the program keeps of the update check: the day of the last check (stored under the
// product's "Control" key), the engine configuration's version and the network settings.
#pragma once

#include "foundation/strstore.h"

class NetworkConfigClass;

inline constexpr char ControlKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Control";

class UpdateCheckState {
public:
    // With flag 1: reads "LastUpdateCheck" (falling back to the default user's value; the
    // value in force is written back). The day, -1 when it cannot be read, 0 without flag 1.
    int ReadLastUpdateCheck(int flags);
    // With flag 0x10: the last check becomes today and is stored. 1, 0 on failure.
    int SaveLastUpdateCheck(int flags);

    // Today's day number: an approximate count of days, good for differences only.
    static int GetDayNumber();
    // The day number of a date (month 1 to 12): it grows by one a day within a month and
    // jumps at month ends.
    static int DayNumber(int year, int month, int day);
    // Tests set the day number GetDayNumber answers (0: the real clock).
    static int TodayOverride;

    int LastCheckDay = 0;
    StrStore ConfigurationVersion;
    NetworkConfigClass* Network = nullptr;
    StrStore TempFolder;
};
