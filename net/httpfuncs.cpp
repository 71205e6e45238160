// URL and HTTP text functions.
#include "net/httpfuncs.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Only lowercase letters pass, so a scheme has to be lowercased before it is tested, as
// LowerUrlScheme does.
bool isSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The base's folder: up to and including its last "/"; "/" when it has none.
std::string baseDir(const std::string& base)
{
    size_t p = base.rfind('/');
    return p == std::string::npos ? std::string("/") : base.substr(0, p + 1);
}

const char base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Zero becomes a backquote instead of the space that 32 + 0 would give; 1 to 63 map to '!' up to
// '_'.
char uuChar(unsigned v) { return v == 0 ? '`' : char(32 + v); }

// Days since 1970-01-01 to a civil date.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    // Moves day 0 to 1 March of year 0. With years starting in March the leap day comes last, so
    // month lengths need no leap-year case. Day 0 becomes 719468: era 4, day 135080 of the era,
    // year 369 of it, day 306 of that year, which comes out as 1 January 1970.
    z += 719468;
    // An era is 400 years, always 146097 days. The subtraction makes the division round down for
    // negative days too, so doe stays within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days passed so far, so that what remains divides evenly into years of 365
    // days.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Any five months in a row from March or from August have 153 days, which gives the month (0
    // is March) without a table.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so the civil year is one higher.
    if (m <= 2) ++y;
}

// The inverse of civilFromDays, with the same March-based years and eras: 1970, 1, 1 gives 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

const int64_t daysTo1970 = 25569;  // from 30 December 1899

}  // namespace

void ParseURL(const std::string& URL, std::string& Proto, std::string& User, std::string& Pass,
              std::string& Host, std::string& Port, std::string& Path)
{
    // Path is input as well as output: it brings the base document's path for "./" and "../", so
    // it is saved before the results are cleared.
    const std::string base = Path;
    Proto.clear();
    User.clear();
    Pass.clear();
    Host.clear();
    Port.clear();
    Path.clear();
    if (URL.empty()) return;

    if (URL.compare(0, 2, "./") == 0) {
        Path = baseDir(base) + URL.substr(2);
        return;
    }
    // Each "../" drops one more folder from the base's, and the root stays the root. With base
    // "/a/b/c.htm", "../d.htm" gives "/a/d.htm". Only Path is set for relative URLs.
    if (URL.compare(0, 3, "../") == 0) {
        std::string dir = baseDir(base), rest = URL.substr(3);
        while (true) {
            if (!dir.empty() && dir.back() == '/') dir.pop_back();
            size_t p = dir.rfind('/');
            dir = p == std::string::npos ? std::string("/") : dir.substr(0, p + 1);
            if (rest.compare(0, 3, "../") != 0) break;
            rest.erase(0, 3);
        }
        Path = dir + rest;
        return;
    }

    std::string rest;
    size_t sep = URL.find("://");
    bool scheme = sep != std::string::npos;
    for (size_t i = 0; scheme && i < sep; ++i)
        if (!isSchemeChar(URL[i])) scheme = false;
    if (scheme) {
        Proto = URL.substr(0, sep);
        rest = URL.substr(sep + 3);
    } else if (URL[0] == '/') {
        Proto = "http";
        if (URL.size() > 1 && URL[1] != '/') {
            Path = URL;
            return;
        }
        // "//host/path": the host and path after the two slashes.
        rest = URL.size() > 1 ? URL.substr(2) : std::string();
    } else if (lowerAscii(URL.substr(0, 5)) == "http:") {
        Proto = "http";
        if (URL.size() > 6 && URL[6] != '/') {
            Path = URL.substr(5);
            return;
        }
        rest = URL.size() > 6 ? URL.substr(6) : std::string();
    } else if (lowerAscii(URL.substr(0, 7)) == "mailto:") {
        Proto = "mailto";
        rest = URL.substr(URL.find(':') + 1);
    } else {
        rest = URL;
    }

    // The path keeps its leading "/" or "?", and stays empty when the URL ends after the host.
    size_t end = rest.find_first_of("/?");
    std::string authority = rest.substr(0, end);
    if (end != std::string::npos) Path = rest.substr(end);

    // The last colon starts a port only when it follows the last "@"; otherwise it is part of the
    // credentials. "u:p@h:8080" gives port 8080 and host "h", while "u:p@h" leaves Port empty. No
    // default port is filled in.
    size_t colon = authority.rfind(':');
    size_t at = authority.rfind('@');
    if (colon == std::string::npos && at == std::string::npos) {
        Host = authority;
    } else if (colon != std::string::npos && (at == std::string::npos || colon > at)) {
        Port = authority.substr(colon + 1);
        size_t hostStart = at == std::string::npos ? 0 : at + 1;
        Host = authority.substr(hostStart, colon - hostStart);
    } else {
        Host = authority.substr(at + 1);
    }
    if (at != std::string::npos) {
        std::string userPart = authority.substr(0, at);
        // Splits at the first colon, so the password may itself contain colons.
        size_t c = userPart.find(':');
        if (c != std::string::npos) {
            User = userPart.substr(0, c);
            Pass = userPart.substr(c + 1);
        } else {
            User = userPart;
        }
    }
}

// Finds the N-th occurrence, counted from the end when N is negative, as a position starting at 1.
// For "/" in "a/b/c", N = 2 and N = -1 give 4. A missing occurrence gives the length plus 1 (here
// 6) for positive N, but 0 for negative N. Overlapping occurrences count.
int Posn(const std::string& What, const std::string& Where, int N)
{
    if (N == 0 || What.empty()) return 0;
    if (N < 0) {
        size_t from = std::string::npos;
        for (int k = 0; k < -N; ++k) {
            if (from == std::string::npos && k > 0) return 0;
            size_t p = Where.rfind(What, from);
            if (p == std::string::npos) return 0;
            if (k == -N - 1) return int(p) + 1;
            // Nothing can come before position 0, and p - 1 would wrap round to npos and restart
            // the search from the end.
            if (p == 0) return 0;
            from = p - 1;
        }
        return 0;
    }
    size_t from = 0;
    for (int k = 0; k < N; ++k) {
        size_t p = Where.find(What, from);
        if (p == std::string::npos) return int(Where.size()) + 1;
        if (k == N - 1) return int(p) + 1;
        from = p + 1;
    }
    return int(Where.size()) + 1;
}

// Formats D as it stands, without converting the time zone or adding a zone name. The names come
// from fixed tables, so the locale has no effect. A D that is not finite is taken as 0.
std::string RFC1123_Date(double D)
{
    static const char days[] = "MonTueWedThuFriSatSun";
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (!std::isfinite(D)) D = 0;
    double whole = std::trunc(D);
    int64_t secs = int64_t(std::llround(std::fabs(D - whole) * 86400.0));
    int64_t day = int64_t(whole);
    // A time within half a second of midnight rounds to 86400 seconds; without this carry the hour
    // would print as 24. 1.999999 becomes day 2 at 00:00:00.
    if (secs >= 86400) {
        secs -= 86400;
        day += D < 0 ? -1 : 1;
    }
    // Day 2 is 1 January 1900, a Monday, hence index 0. The second modulo keeps the index within 0
    // to 6 for earlier dates.
    int dow = int(((day - 2) % 7 + 7) % 7);
    int64_t y;
    unsigned m, d;
    civilFromDays(day - daysTo1970, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3s, %2.2u %.3s %4.4lld %2.2d:%2.2d:%2.2d", days + dow * 3, d,
                  months + (m - 1) * 3, static_cast<long long>(y), int(secs / 3600), int(secs / 60 % 60),
                  int(secs % 60));
    return buf;
}

// Goes through the C library's time zone rules, to the whole second. A D that is not finite, or
// that the library cannot convert, comes back unchanged.
double LocalDateTimeToUTC(double D)
{
    if (!std::isfinite(D)) return D;
    double whole = std::floor(D);
    int64_t secs = int64_t(std::llround((D - whole) * 86400.0));
    int64_t y;
    unsigned m, d;
    civilFromDays(int64_t(whole) - daysTo1970, y, m, d);
    std::tm t{};
    t.tm_year = int(y - 1900);
    t.tm_mon = int(m) - 1;
    t.tm_mday = int(d);
    t.tm_hour = int(secs / 3600);
    t.tm_min = int(secs / 60 % 60);
    t.tm_sec = int(secs % 60);
    // Lets mktime decide whether daylight saving applied on that date; 0 would force standard
    // time.
    t.tm_isdst = -1;
    std::time_t tt = std::mktime(&t);
    if (tt == std::time_t(-1)) return D;
    std::tm g{};
    if (!gmtime_r(&tt, &g)) return D;
    int64_t days = daysFromCivil(int64_t(g.tm_year) + 1900, unsigned(g.tm_mon + 1), unsigned(g.tm_mday));
    return double(days + daysTo1970) + (g.tm_hour * 3600 + g.tm_min * 60 + g.tm_sec) / 86400.0;
}

// Encodes the data as a single line, without inserting line breaks. Empty input gives a lone
// backquote, the zero count, in UU encoding and an empty string in base64.
std::string EncodeLine(THttpEncoding Encoding, const void* Data, int32_t Len)
{
    const auto* p = static_cast<const unsigned char*>(Data);
    std::string out;
    if (Len <= 0) return Encoding == encUUEncode ? std::string(1, '`') : out;
    if (Encoding == encUUEncode) {
        // The leading character carries the byte count: 45 bytes give 44 + 33 = 77, 'M'. The last
        // group is filled with zero bytes, so a decoder needs this count to drop them.
        out += char(((Len - 1) % 64 + 64) % 64 + 33);
        for (int32_t i = 0; i < Len; i += 3) {
            unsigned b0 = p[i], b1 = i + 1 < Len ? p[i + 1] : 0, b2 = i + 2 < Len ? p[i + 2] : 0;
            out += uuChar(b0 >> 2);
            out += uuChar(((b0 & 3) << 4) | (b1 >> 4));
            out += uuChar(((b1 & 15) << 2) | (b2 >> 6));
            out += uuChar(b2 & 63);
        }
        return out;
    }
    for (int32_t i = 0; i < Len; i += 3) {
        unsigned b0 = p[i], b1 = i + 1 < Len ? p[i + 1] : 0, b2 = i + 2 < Len ? p[i + 2] : 0;
        out += base64Chars[b0 >> 2];
        out += base64Chars[((b0 & 3) << 4) | (b1 >> 4)];
        // "=" marks the places for which the input had no byte: "M" alone becomes "TQ==".
        out += i + 1 < Len ? base64Chars[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        out += i + 2 < Len ? base64Chars[b2 & 63] : '=';
    }
    return out;
}

std::string EncodeStr(THttpEncoding Encoding, const std::string& Value)
{
    return EncodeLine(Encoding, Value.data(), int32_t(Value.size()));
}

std::string UrlEncode(const std::string& S)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte above 127 in a signed char would give a negative index
    // into hex. Everything but ASCII letters and digits is escaped, so a space becomes "%20".
    for (unsigned char c : S) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Decodes one form value, stopping at the "&" that starts the next field: "a%20b+c&d=1" gives "a b
// c". A "%" with fewer than two characters after it is kept as it is.
std::string UrlDecode(const std::string& S)
{
    std::string out;
    for (size_t i = 0; i < S.size() && S[i] != '&'; ++i) {
        char c = S[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < S.size()) {
            out += char(htoi2(S.data() + i + 1));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

bool IsXDigit(char Ch) { return IsDigit(Ch) || (Ch >= 'a' && Ch <= 'f') || (Ch >= 'A' && Ch <= 'F'); }

// Ch must be a hex digit. The low four bits of 'A' and 'a' are both 1, so adding 9 gives 10 for
// either case.
int XDigit(char Ch) { return IsDigit(Ch) ? Ch - '0' : (Ch & 15) + 9; }

// Skips leading spaces, which count towards Len, and stops at the first character that is not a
// hex digit: "1F;" gives 31. Without digits the result is 0.
int htoin(const char* Value, int Len)
{
    int i = 0, v = 0;
    while (i < Len && Value[i] == ' ') ++i;
    for (; i < Len && IsXDigit(Value[i]); ++i) v = v * 16 + XDigit(Value[i]);
    return v;
}

int htoi2(const char* Value) { return htoin(Value, 2); }

// NewExt comes without its dot: "page.html" with "txt" becomes "page.txt", and so does "page".
void ReplaceExt(std::string& FName, const std::string& NewExt)
{
    size_t p = FName.rfind('.');
    if (p == std::string::npos)
        FName += "." + NewExt;
    else
        FName = FName.substr(0, p + 1) + NewExt;
}

std::string AdjustDocName(const std::string& DocName)
{
    // The query goes first, so that a slash inside it is not taken for a folder: "/a/b.htm?x=/y"
    // gives "b.htm".
    std::string name = DocName.substr(0, DocName.find('?'));
    if (name.empty() || name.back() == '/') return "document.htm";
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    name = name.substr(0, 255);
    return name.substr(0, name.find('?'));
}

std::string UrlDirectory(const std::string& Target)
{
    size_t q = Target.find('?');
    std::string head = Target.substr(0, q);
    size_t p = head.find_last_of("/:");
    return p == std::string::npos ? std::string() : head.substr(0, p + 1);
}

std::string LowerUrlScheme(const std::string& URL)
{
    size_t sep = URL.find("://");
    if (sep == std::string::npos || sep == 0) return URL;
    std::string scheme = lowerAscii(URL.substr(0, sep));
    for (char c : scheme)
        if (!isSchemeChar(c)) return URL;
    return scheme + URL.substr(sep);
}

// A line break inside a value would end its header line early and make the rest a line of its own.
// An empty value passes.
bool IsHeaderSafe(const std::string& Value)
{
    for (char c : Value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}
