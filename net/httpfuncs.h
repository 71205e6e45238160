// URL and HTTP text functions: taking URLs apart, relative references, document names,
// dates for "If-Modified-Since", Base64 and uuencode lines, URL query encoding.
// Stateless; texts are 8-bit.
#pragma once

#include <cstdint>
#include <string>

enum THttpEncoding { encUUEncode = 0, encBase64 = 1, encMime = 2 };

// Splits a URL into its parts. Path's value on entry is the base for "./" and "../"
// references. Callers supply their defaults for empty parts.
void ParseURL(const std::string& URL, std::string& Proto, std::string& User, std::string& Pass,
              std::string& Host, std::string& Port, std::string& Path);
// 1-based position of the N-th occurrence of What in Where (from the right for negative N);
// 0 when there are fewer for a negative N, a position past the end for a positive one.
int Posn(const std::string& What, const std::string& Where, int N);
// "Ddd, DD Mon YYYY HH:MM:SS" of a class-library date-time (days since 30 December 1899),
// unconverted; the caller appends the zone.
std::string RFC1123_Date(double D);
// A local class-library date-time as the same moment in UTC.
double LocalDateTimeToUTC(double D);
std::string EncodeLine(THttpEncoding Encoding, const void* Data, int32_t Len);
std::string EncodeStr(THttpEncoding Encoding, const std::string& Value);
std::string UrlEncode(const std::string& S);
std::string UrlDecode(const std::string& S);
bool IsDigit(char Ch);
bool IsXDigit(char Ch);
int XDigit(char Ch);
int htoin(const char* Value, int Len);
int htoi2(const char* Value);
void ReplaceExt(std::string& FName, const std::string& NewExt);
// A plain file name for a document path ("document.htm" for a folder).
std::string AdjustDocName(const std::string& DocName);
// The folder part of a request target: up to and including the last "/" or ":" before "?".
std::string UrlDirectory(const std::string& Target);
// The URL with its scheme (the text before "://" when it is made of scheme characters of
// either case) in lower case, so that "HTTP://host/" reads as "http://host/".
std::string LowerUrlScheme(const std::string& URL);
// Whether a text may stand in a request header line: no carriage return, line feed or NUL.
bool IsHeaderSafe(const std::string& Value);
