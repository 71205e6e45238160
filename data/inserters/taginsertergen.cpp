// Writes the Tag Inserter's configuration file from the Tags menu's table, so that the
// toolbar and the menu offer the same insertions:
//   qor_taginsertergen OUTPUT
// Each command becomes one "tag" line under the caption of its submenu ("Tags" for the items
// of the menu itself). Where the XHTML form of a command only keeps the case, the item carries
// flag 0x20; where it also closes the element with " />", flag 0x40.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/main/tagcmds_table.h"

namespace {

std::string escape(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += *p;
        }
    }
    return out;
}

bool differs(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") != 0; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qor_taginsertergen OUTPUT\n");
        return 2;
    }
    // The reader takes one element per line: every line of the note is a comment of its own.
    std::string out =
        "<!-- The Tag Inserter: the insertions of the Tags menu, one drop-down menu per submenu. -->\n"
        "<!-- Each tag line is one item: menu, caption, hint, inserttext (the text before the -->\n"
        "<!-- caret, a bar, the text behind it), flags (1 Enter afterwards, 2 keep the case, -->\n"
        "<!-- 4 separator, 8 hide the toolbar, 32 keep the case in XHTML documents, 64 close -->\n"
        "<!-- the element with \" />\" in XHTML documents) and command (1 edit this file, -->\n"
        "<!-- 2 reload it). Choose Options, Tag Inserter, Reload Configuration after editing. -->\n"
        "<qortaginserterconfiguration version=\"1\">\n";
    std::string lastMenu;
    bool menuEmpty = true;
    for (int i = 0; i < TagCommandCount; ++i) {
        const TagCommand& c = TagCommands[i];
        const std::string menu = *c.menu ? TagCaptionText(c.menu) : "Tags";
        if (menu != lastMenu) {
            lastMenu = menu;
            menuEmpty = true;
        }
        if (!c.name) {
            if (!menuEmpty) out += "<tag menu=\"" + escape(menu.c_str()) + "\" flags=\"4\" />\n";
            continue;
        }
        menuEmpty = false;
        std::string text = c.html.start;
        if (c.then) text += std::string("\r") + c.then;
        if (*c.html.end) text += std::string("|") + c.html.end;
        int flags = c.html.flags;
        if (c.xhtml.start) {
            if ((c.xhtml.flags & 2) && !(c.html.flags & 2)) flags |= 0x20;
            if (differs(c.xhtml.start, c.html.start) || differs(c.xhtml.end, c.html.end)) flags |= 0x40;
        }
        std::string value = escape(text.c_str());
        // The Enter key between two lines is written as its character reference.
        for (size_t at; (at = value.find('\r')) != std::string::npos;) value.replace(at, 1, "&#13;");
        out += "<tag menu=\"" + escape(menu.c_str()) + "\" caption=\"" + escape(TagCaptionText(c.caption).c_str()) +
               "\" inserttext=\"" + value + "\" flags=\"" + std::to_string(flags) + "\"";
        if (c.hint) out += " hint=\"" + escape(c.hint) + "\"";
        out += " />\n";
    }
    out += "</qortaginserterconfiguration>\n";

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
