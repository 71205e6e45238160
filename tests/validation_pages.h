#pragma once

// Pages that tests of the editor's validation give to the real engine: one with a few known
// errors and a character outside ASCII, and pages of as many messages as they have lines.

#include <string>

inline const char* const PageWithErrors =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
    "<html><head><title>t</title></head>\n"
    "<body>\n"
    "<p>caf\xc3\xa9 <bogus>x</bogus>\n"
    "<img src=\"a.png\">\n"
    "</body></html>\n";

// A page of Lines unknown elements, one a line: as many messages.
inline std::string bogusPage(int Lines)
{
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>t</title></head><body>\n";
    for (int i = 0; i < Lines; ++i) page += "<bogus>\n";
    return page + "</body></html>\n";
}
