#pragma once

#include "platform/datetimeformat.h"

#include <cstdint>

// Today's date in the given picture (null: the long date form). The text lives in one
// static buffer, valid until the next call; a failure leaves
// "error getting date or in date format" there.
const char* getDateText(const char* format);
// The current time in the given picture (null: the default time form), in its own static
// buffer; a failure leaves "error getting time or in time format" there.
const char* getTimeText(const char* format);

// The last-write date (long form) and time, in local time, of an open file descriptor.
// 1, or 0 with "[error getting file date]" and "[error getting file time]" as the texts.
// Each text lives in a static buffer of its own; null out pointers are allowed.
int getFileDateTime(int fd, const char** dateText, const char** timeText);
// The same of a last-write time a file's status told.
int getFileDateTime(const struct timespec& written, const char** dateText, const char** timeText);

// Fills the local time in and returns the out pointer.
SYSTEMTIME* getLocalTimeNow(SYSTEMTIME* out);
// second - first in seconds (100-nanosecond resolution); -1 when a time is not valid.
double getElapsedSeconds(SYSTEMTIME first, SYSTEMTIME second);
int fileTimeToInt64(FILETIME fileTime, int64_t* out);

// 1 when a regular file can be read at the name (a folder, a pipe or a device is no file,
// and another user's link is not followed), else 0.
int fileExists(const char* fileName);

// Copies the whole text when it is shorter than size (1); otherwise its first size - 2
// characters, ended by a NUL at size - 2 and at size - 1 (0).
int copyBounded(char* destination, const char* text, int size);

const char* yesNo(int flag);
