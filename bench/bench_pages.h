// Generated documents the editor benchmarks share.
#pragma once

#include <string>

// A page of about 10 MB in 200,000 lines: markup, comments, scripts, styles, non-ASCII text.
inline std::string bigPage()
{
    std::string s;
    s.reserve(11 << 20);
    // The literal is cut after \x9F because the next letter, e, is a hex digit and would be read
    // as part of the escape.
    s += "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<title>Gro\xC3\x9F"
         "e Seite</title>\n";
    // Counts the newlines written, four so far; each case must add exactly as many as its text
    // holds.
    int line = 4;
    // The limit is tested only between blocks: four blocks add 15 lines, so the count reaches
    // 199,999, and one last style block takes it to 200,002.
    for (int block = 0; line < 200000; ++block) {
        switch (block % 4) {
            case 0:
                s += "<style>\n  p.c" + std::to_string(block) +
                     " { color: #336699; margin: 0 1em; }\n</style>\n";
                line += 3;
                break;
            case 1:
                s += "<script>\n  var n" + std::to_string(block) +
                     " = \"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\";\n"
                     "  for (var i = 0; i < 10; i++) { total += i * 2; }\n</script>\n";
                line += 4;
                break;
            case 2:
                s += "<!-- section " + std::to_string(block) + ": a comment that\n     spans two lines -->\n";
                line += 2;
                break;
            default:
                // The loop itself advances the line count, so the first paragraph, after 13 lines,
                // reads "number 13".
                for (int k = 0; k < 6; ++k, ++line)
                    s += "<p class=\"c" + std::to_string(k) +
                         "\">Stra\xC3\x9F"
                         "e und Caf\xC3\xA9 number " +
                         std::to_string(line) + " &amp; more text here, and a little more.</p>\n";
        }
    }
    s += "</body>\n</html>\n";
    return s;
}

// A minified page of about 2 MB on one line.
inline std::string minifiedPage()
{
    // No newline may enter this text.
    std::string s = "<!DOCTYPE html><html><head><title>m</title></head><body>";
    while (s.size() < (2u << 20)) s += "<div class=\"a\"><span>text \xC3\xA9t\xC3\xA9 and more</span></div>";
    return s + "</body></html>";
}

// 100,000 lines indented and aligned with tabs.
inline std::string tabHeavyPage()
{
    std::string tabs;
    // Keys run from 4 to 8 characters, so the tab after them varies in width.
    for (int i = 0; i < 100000; ++i) tabs += "\t\tkey" + std::to_string(i) + "\t=\tvalue;\t// note\n";
    return tabs;
}
