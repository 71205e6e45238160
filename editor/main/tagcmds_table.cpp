// The Tags menu as data: every command with its caption, shortcut, hint and texts.
#include "editor/main/tagcmds_table.h"

namespace {

// The virtual-key codes of the shortcuts that are not letters or digits (the table stays
// free of window code, so the file writer links it alone).
constexpr uint16_t VK_RETURN = 0x0D, VK_OEM_COMMA = 0xBC, VK_OEM_PERIOD = 0xBE, VK_OEM_7 = 0xDE;

// The rows and TagSubmenus share these constants, so the caption that ties a command to its
// submenu is spelled once. The DECL rows here carry flags 3, which is 1 (Enter) plus 2 (keep the
// case). The WML prologue is written out by hand because it fills "then": the XML declaration goes
// in first with flags 3, then the DOCTYPE with the same flags, which makes two lines.
constexpr const char* Decl = "&Declarations";
// The rows under this caption all come from ENTITY, so they share the Alt+Shift modifiers and have
// no hint.
constexpr const char* Ent = "&Entities";
// Plain pairs here use PAIR. "form" and "input" are spelled out because their caret belongs inside
// the first attribute: the start text ends in an open quote and the end text begins with the
// closing one, as in <form action=" before the caret and "></form> behind it.
constexpr const char* Forms = "&Forms";
// The mark stands before "r" because "&Forms" already has F. Among the submenu captions and the
// marked commands of the Tags menu itself no letter is used twice, and a new caption has to keep
// to that for its letter to pick one item.
constexpr const char* Frames = "F&rames";
// Heading rows use Alt with the digit of their level, and the same digit is the accelerator inside
// the submenu: "h&3" goes with Alt+3 and the tag h3.
constexpr const char* Head = "&Headings";
// The list elements typed most in a row, ol, ul and li, have Ctrl+Alt shortcuts; dd, dt and menu
// have key 0 and are reached through the menu.
constexpr const char* Lists = "&Lists";
// Elements without an end tag, such as img and bgsound, can't use PAIR. Their end text closes the
// tag instead: ">" in HTML with flags 0, " />" in XHTML with flags 2. The img row also puts an
// empty alt attribute behind the caret, so the attribute is there even if only src is filled in.
constexpr const char* Media = "&Media Embedding";
// Meta rows end the line after the insertion, so their flags are 1 in HTML and 1 + 2 = 3 in XHTML.
// The two style sheet rows hold a complete element in the start text and an empty end text, since
// nothing is left to type. The PICS-Label row quotes its content with apostrophes, which lets the
// label itself contain double quotes.
constexpr const char* Meta = "Meta Ta&gs";
// Every row here is a PAIR without a shortcut; the caption row's caret stands between its two tags
// as for the cells.
constexpr const char* Tables = "&Tables";
// "x" is marked because "&Tables" has T. The font row is not a PAIR: its start text stops after
// "<font " so that the caret stands where the attributes go.
constexpr const char* Text = "Te&xt Formatting";
// Marks the commands that stand directly in the Tags menu. TagSubmenus has no row for it, so code
// that looks up a row's menu among the submenus must treat this caption apart.
constexpr const char* Top = "";

// Short names that keep the keyMods column narrow. They combine with |, so C | A is 2 | 1 = 3 and
// A | S is 1 | 4 = 5. The result is an int, and it fits the uint8_t field without a narrowing
// error because all parts are constants. A key may recur with other modifiers: Ctrl+B is bold,
// Alt+B is br, and the period key gives the end tag with Alt but &gt; with Alt+Shift. The pair of
// key and modifiers must stay unique.
constexpr uint8_t A = TagKeyAlt, C = TagKeyCtrl, S = TagKeyShift;
// Fills the xhtml field of rows whose text is the same in both languages: declarations, entities,
// comments and the bare start and end tags. The null start is the mark, so a reader must test it
// before touching end, which is null too. The 0 is no flag word of its own; the html flags apply,
// for example 2 for an entity.
constexpr TagInsertion Same{nullptr, nullptr, 0};

}  // namespace

// An element pair whose XHTML form only keeps its lower case.
#define PAIR(name, menu, caption, key, mods, tag, hint) \
    {name, menu, caption, key, mods, {"<" tag ">", "</" tag ">", 0}, {"<" tag ">", "</" tag ">", 2}, nullptr, hint}
// A declaration: inserted as written, then the line is ended.
#define DECL(name, caption, text, hint) {name, Decl, caption, 0, 0, {text, "", 3}, Same, nullptr, hint}
// Flag 2 matters here because entity names are case-sensitive: &nbsp; turned into upper case would
// no longer name the character. The end text is empty, so the caret ends up behind the entity.
// Letter and digit keys are given as characters, since their virtual-key codes equal the
// upper-case ASCII codes: '7' with A | S is Alt+Shift+7.
#define ENTITY(name, caption, key, text) {name, Ent, caption, key, A | S, {text, "", 2}, Same, nullptr, nullptr}
// A meta element whose content the caret stands in: XHTML closes it with " />".
#define META(name, caption, start, hint) \
    {name, Meta, caption, 0, 0, {start, "\">", 1}, {start, "\" />", 3}, nullptr, hint}
// The null name is what makes a row a separator, so code that makes components or looks commands
// up by name must skip these rows. The menu argument is still needed: it says which menu the line
// falls in, and the row's place in the table says where. The insertion holds empty texts rather
// than null ones.
#define SEPARATOR(menu) {nullptr, menu, "-", 0, 0, {"", "", 0}, Same, nullptr, nullptr}

// Each caption constant except Top has one row here. A new submenu needs its constant, a row at
// the wanted place in this array and command rows that use the constant; a command whose caption
// is missing here has no submenu to go to.
const TagSubmenu TagSubmenus[] = {
    {"TagsDeclarations", Decl, "HTML, XHTML, XML, and other declarations."},
    {"TagsEntities", Ent, nullptr},
    {"TagsForms", Forms, nullptr},
    {"TagsFrames", Frames, nullptr},
    {"TagsHeadings", Head, nullptr},
    {"TagsLists", Lists, nullptr},
    {"TagsMedia", Media, nullptr},
    {"TagsMeta", Meta, nullptr},
    {"TagsTables", Tables, nullptr},
    {"TagsText", Text, nullptr},
};
// The count is taken here because the header declares the array without a size, so sizeof works
// only where the initializer is visible. The header has to stay included: a const at namespace
// scope is local to its file unless an earlier extern declaration gives it external linkage. Here
// ten rows give 10, and the number follows by itself when a row is added.
const int TagSubmenuCount = sizeof(TagSubmenus) / sizeof(TagSubmenus[0]);

// clang-format off
const TagCommand TagCommands[] = {
    DECL("TagsHTML401Strict", "HTML 4.01 &Strict",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
         "Declaration for HTML documents that don't contain deprecated elements and attributes and do not use frames."),
    DECL("TagsHTML401Transitional", "HTML 4.01 &Transitional",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
         "Declaration for HTML documents that contain deprecated elements and attributes but not frames."),
    DECL("TagsHTML401Frameset", "HTML 4.01 &Frameset",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">",
         "Declaration for everything in the transitional HTML DTD plus frames. Includes deprecated elements and attributes."),
    SEPARATOR(Decl),
    DECL("TagsXHTML10Strict", "XHTML 1.0 Strict",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
         "Declaration for XHTML documents that don't contain deprecated elements and attributes and do not use frames."),
    DECL("TagsXHTML10Transitional", "XHTML 1.0 Transitional",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
         "Declaration for XHTML documents that contain deprecated elements and attributes but not frames."),
    DECL("TagsXHTML10Frameset", "XHTML 1.0 Frameset",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">",
         "Declaration for everything in the transitional XHTML DTD plus frames. Includes deprecated elements and attributes."),
    SEPARATOR(Decl),
    DECL("XHTML111", "XHTML 1.1",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">",
         "Declaration for XHTML 1.1. XHTML 1.1 removes deprecated elements and attributes from XHTML 1.0."),
    SEPARATOR(Decl),
    DECL("TagsXMLDeclaration", "&XML 1.0 Declaration", "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>"),
    SEPARATOR(Decl),
    {"TagsWMLPrologue", Decl, "&WML 1.2 Prologue", 0, 0, {"<?xml version=\"1.0\"?>", "", 3}, Same,
     "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.2//EN\" \"http://www.wapforum.org/DTD/wml12.dtd\">",
     "First two lines of a WML 1.2 document, including the XML declaration."},

    ENTITY("TagsEntitiesSpace", "&Non-breaking Space", 'N', "&nbsp;"),
    ENTITY("TagsEntitiesDoubleQuote", "&Double Quote", VK_OEM_7, "&quot;"),
    ENTITY("TagsEntitiesLessThan", "&Less Than", VK_OEM_COMMA, "&lt;"),
    ENTITY("TagsEntitiesGreaterThan", "&Greater Than", VK_OEM_PERIOD, "&gt;"),
    ENTITY("TagsEntitiesAmpersand", "&Ampersand", '7', "&amp;"),
    ENTITY("TagsEntitiesCopyright", "&Copyright", 'C', "&copy;"),
    ENTITY("TagsEntitiesTrademark", "&Trademark", 'T', "&#153;"),

    {"TagsFormsFORM", Forms, "&form", 0, 0, {"<form action=\"", "\"></form>", 0}, {"<form action=\"", "\"></form>", 2},
     nullptr, "Use to contain an interactive form. HTML 4.01 requires \"action\" attribute."},
    {"TagsFormsINPUT", Forms, "&input", 0, 0, {"<input type=\"", "\">", 0}, {"<input type=\"", "\" />", 2},
     nullptr, "Specify a field (usually in a form), such as a textbox, checkbox, or radio button field."},
    PAIR("TagsFormsOPTION", Forms, "option", 0, 0, "option",
         "Specify a selectable choice in a \"select\" tag. Insert with optional end tag."),
    PAIR("TagsFormsSELECT", Forms, "&select", 0, 0, "select",
         "Option selector. Must contain at least one \"option\" element."),
    PAIR("TagsFormsTEXTAREA", Forms, "&textarea", 0, 0, "textarea", "Multi-line text field."),

    PAIR("TagsFramesFRAMESET", Frames, "&frameset", 0, 0, "frameset",
         "Specify the layout of frames in the main user window in terms of rectangular subspaces."),
    {"TagsFramesFRAME", Frames, "f&rame", 0, 0, {"<frame src=\"", "\">", 0}, {"<frame src=\"", "\" />", 2},
     nullptr, "Define the contents and appearance of a single frame in a frameset."},
    PAIR("TagsFramesIFRAME", Frames, "&iframe", 0, 0, "iframe", "Inline subwindow (floating frame)."),
    PAIR("TagsFramesNOFRAMES", Frames, "&noframes", 'N', A, "noframes",
         "Specify content to display when frames are not used or available."),

    PAIR("TagsHeadingsH1", Head, "h&1", '1', A, "h1", "Heading 1. Most important heading (largest heading font)."),
    PAIR("TagsHeadingsH2", Head, "h&2", '2', A, "h2", "Heading 2."),
    PAIR("TagsHeadingsH3", Head, "h&3", '3', A, "h3", "Heading 3."),
    PAIR("TagsHeadingsH4", Head, "h&4", '4', A, "h4", "Heading 4."),
    PAIR("TagsHeadingsH5", Head, "h&5", '5', A, "h5", "Heading 5."),
    PAIR("TagsHeadingsH6", Head, "h&6", '6', A, "h6", "Heading 6. Least important heading (smallest heading font)."),

    PAIR("TagsListsOL", Lists, "&ol", 'O', C | A, "ol", "Ordered (numbered) list."),
    PAIR("TagsListsUL", Lists, "&ul", 'U', C | A, "ul", "Unordered (bulleted) list."),
    PAIR("TagsListsLI", Lists, "&li", 'L', C | A, "li", "Specify a list item in a list. Insert with optional end tag."),
    PAIR("TagsListsDD", Lists, "&dd", 0, 0, "dd", "Definition description."),
    PAIR("TagsListsDT", Lists, "d&t", 0, 0, "dt", "Definition term."),
    PAIR("TagsListsMENU", Lists, "&menu", 0, 0, "menu",
         "Deprecated in HTML 4.01. You should use a &quot;ul&quot; list instead."),

    PAIR("TagsMediaAPPLET", Media, "&applet", 0, 0, "applet", "Deprecated in HTML 4.01. Insert Java applet."),
    {"TagsMediaBGSOUND", Media, "&bgsound", 0, 0, {"<bgsound src=\"", "\">", 0}, {"<bgsound src=\"", "\" />", 2},
     nullptr, "Play music or sound (Internet Explorer specific)."},
    PAIR("TagsMediaEMBED", Media, "&embed", 0, 0, "embed", "Embed an object (not an HTML 4.01 element)."),
    {"TagsMediaIMG", Media, "&img", 0, 0, {"<img src=\"", "\" alt=\"\">", 0}, {"<img src=\"", "\" alt=\"\" />", 2},
     nullptr, "Embed an image."},
    PAIR("TagsMediaOBJECT", Media, "&object", 0, 0, "object", "Insert a generic embedded object."),

    META("TagsMetaAuthor", "&Author", "<meta name=\"author\" content=\"", "Author metainformation."),
    META("TagsMetaCopyright", "&Copyright", "<meta name=\"copyright\" content=\"", "Copyright metainformation."),
    {"TagsMetaCSS1", Meta, "CSS1", 0, 0,
     {"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">", "", 1},
     {"<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />", "", 3},
     nullptr, "Specify the default style sheet language as text/css."},
    {"TagsMetaCSS2", Meta, "CSS2", 0, 0,
     {"<meta http-equiv=\"Content-Style-Type\" content=\"text/css2\">", "", 1},
     {"<meta http-equiv=\"Content-Style-Type\" content=\"text/css2\" />", "", 3},
     nullptr, "Specify the default style sheet language as text/css2."},
    META("TagsMetaDescription", "&Description", "<meta name=\"description\" content=\"",
         "Description metainformation. Used by many search engines when indexing a site."),
    META("TagsMetaKeywords", "&Keywords", "<meta name=\"keywords\" content=\"",
         "Keyword metainformation. Used by many search engines when indexing a site."),
    {"TagsMetaRSACiRating", Meta, "&RSACi Rating", 0, 0, {"<meta http-equiv=\"PICS-Label\" content='", "'>", 1},
     {"<meta http-equiv=\"PICS-Label\" content='", "' />", 3}, nullptr,
     "Content rating metainformation. Used to rate a document's content (see http://www.icra.org/)"},

    PAIR("TagsTablesTABLE", Tables, "&table", 0, 0, "table", "Insert a table."),
    PAIR("TagsTablesTR", Tables, "t&r", 0, 0, "tr", "Specify a table row to contain table cells."),
    PAIR("TagsTablesTH", Tables, "t&h", 0, 0, "th", "Table header cell. Usually rendered in bold with a center alignment."),
    PAIR("TagsTablesTD", Tables, "t&d", 0, 0, "td", "Table data cell."),
    PAIR("TagsTablesCAPTION", Tables, "&caption", 0, 0, "caption",
         "Describe the nature of a table. Use immediately after the \"table\" start tag."),
    PAIR("TagsTablesTHEAD", Tables, "th&ead", 0, 0, "thead", "Use to contain table header rows."),
    PAIR("TagsTablesTBODY", Tables, "t&body", 0, 0, "tbody", "Use to contain table body rows."),
    PAIR("TagsTablesTFOOT", Tables, "t&foot", 0, 0, "tfoot", "Use to contain table footer rows."),

    PAIR("TagsTextACRONYM", Text, "&acronym", 0, 0, "acronym", "Indicate an acronym (e.g., WAC, radar, etc.)."),
    PAIR("TagsTextBIG", Text, "&big", 0, 0, "big", "Render text in a \"big\" text style."),
    PAIR("TagsTextBLINK", Text, "b&link", 0, 0, "blink", "Blink or flash text (Netscape specific)."),
    PAIR("TagsTextCITE", Text, "&cite", 0, 0, "cite", "Specify a citation or a reference to other sources."),
    PAIR("TagsTextCODE", Text, "c&ode", 0, 0, "code", "Specify a fragment of computer code."),
    PAIR("TagsTextDEL", Text, "&del", 0, 0, "del", "Specify deleted text."),
    PAIR("TagsTextDFN", Text, "df&n", 0, 0, "dfn", "Indicate that this is the defining instance of the enclosed term."),
    PAIR("TagsTextEM", Text, "&em", 0, 0, "em", "Indicate emphasis. Use \"strong\" to indicate stronger emphasis."),
    {"TagsTextFONT", Text, "&font", 0, 0, {"<font ", "></font>", 0}, {"<font ", "></font>", 2}, nullptr,
     "Deprecated in HTML 4.01. Change font."},
    PAIR("TagsTextINS", Text, "&ins", 0, 0, "ins", "Specify inserted text."),
    PAIR("TagsTextKBD", Text, "&kbd", 0, 0, "kbd", "Specify text to be entered by the user."),
    PAIR("TagsTextQ", Text, "&q", 0, 0, "q", "Specify a short inline quotation. Use \"blockquote\" for a long quotation."),
    PAIR("TagsTextS", Text, "&s", 0, 0, "s",
         "Deprecated in HTML 4.01. Render strike-through style text (same as \"strike\")."),
    PAIR("TagsTextSAMP", Text, "samp", 0, 0, "samp", "Specify sample output from programs, scripts, etc."),
    PAIR("TagsTextSMALL", Text, "s&mall", 0, 0, "small", "Render text in a \"small\" text style."),
    PAIR("TagsTextSTRIKE", Text, "strike", 0, 0, "strike",
         "Deprecated in HTML 4.01. Render strike-through style text (same as \"s\")."),
    PAIR("TagsTextSTRONG", Text, "st&rong", 0, 0, "strong",
         "Indicate stronger emphasis. Use \"em\" to indicate weaker emphasis."),
    PAIR("TagsTextSUB", Text, "s&ub", 0, 0, "sub", "Render text as subscript (smaller and slightly lowered)."),
    PAIR("TagsTextSUP", Text, "su&p", 0, 0, "sup", "Render text as superscript (smaller and slightly raised)."),
    PAIR("TagsTextTT", Text, "&tt", 0, 0, "tt",
         "Render as teletype or monospaced font. For example, use for computer output."),
    PAIR("TagsTextVAR", Text, "&var", 0, 0, "var", "Specify an instance of a variable or program argument."),

    SEPARATOR(Top),
    {"TagsEndTag", Top, "E&nd Tag </>", VK_OEM_PERIOD, A, {"</", ">", 0}, Same, nullptr, "Close/end tag."},
    {"TagsStartTag", Top, "&Start Tag <>", VK_OEM_COMMA, A, {"<", ">", 0}, Same, nullptr, "Start tag."},
    SEPARATOR(Top),
    PAIR("TagsBold", Top, "&Bold", 'B', C, "b", "Render as bold text style."),
    PAIR("TagsItalic", Top, "&Italic", 'I', C, "i", "Render as italic text style."),
    PAIR("TagsUnderline", Top, "&Underline", 'U', C, "u", "Deprecated in HTML 4.01. Render underlined text."),
    SEPARATOR(Top),
    {"TagsA", Top, "&a", 'A', C | A, {"<a href=\"", "\"></a>", 0}, {"<a href=\"", "\"></a>", 2}, nullptr, "Anchor."},
    PAIR("TagsBlockquote", Top, "blockquote", 'Q', A, "blockquote",
         "Specify a long block-level quotation. Use \"q\" for a short inline quotation."),
    {"TagsBreak", Top, "br", 'B', A, {"<br>", "", 0}, {"<br />", "", 2}, nullptr,
     "Forcibly break (end) the current line of text."},
    {"TagsBreakAndNewline", Top, "br+Ne&wline", VK_RETURN, C, {"<br>", "", 1}, {"<br />", "", 3}, nullptr,
     "Forcibly break (end) the current line of text."},
    PAIR("TagsCenter", Top, "center", 'C', A, "center", "Deprecated in HTML 4.01. Center text."),
    {"TagsComment", Top, "<!-- -->", 'M', A, {"<!-- ", " -->", 0}, Same, nullptr,
     "Enclose comment text that is not rendered."},
    {"TagsHorizontalRule", Top, "hr", 'R', A, {"<hr>", "", 0}, {"<hr />", "", 2}, nullptr, "Horizontal rule."},
    PAIR("TagsParagraph", Top, "p", 'P', A, "p", "Start a new paragraph. Insert with optional end tag."),
};
// clang-format on
const int TagCommandCount = sizeof(TagCommands) / sizeof(TagCommands[0]);

// Walks the caption once and copies everything but the marks: "F&rames" gives "Frames", "E&nd Tag
// </>" gives "End Tag </>". A null caption gives an empty string.
std::string TagCaptionText(const char* caption)
{
    std::string text;
    for (const char* p = caption ? caption : ""; *p; ++p) {
        // Working on single bytes leaves UTF-8 text whole, because the byte of "&" does not occur
        // inside a multi-byte character.
        if (*p == '&') {
            // At the end of the caption p[1] is the terminating zero, so a last lone "&" is
            // dropped like any other mark and the loop then ends.
            if (p[1] != '&') continue;
            // Moves to the second "&" of the pair, which is the one copied; the loop then goes on
            // behind it. Without this step the second one would be looked at again as the start of
            // a new pair, and "&&&&" would give three marks instead of two.
            ++p;
        }
        text += *p;
    }
    return text;
}
