// The engine's built-in texts and the message catalogs.
#include "engine/messagecatalog.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/configclass.h"
#include "engine/msgstore.h"
#include "foundation/allocation.h"
#include "foundation/specificlocation.h"
#include "foundation/strstore.h"

namespace {

// Turns a message number and its arguments into a finished message in the store of the current
// run. A row of catalogEntries says where the message goes, how its arguments fill the text and
// which hints precede it; findEntry reaches that row through an index made at compile time. The
// emit functions share one course: find the row, emit its hints, ask the store whether it would
// merely count the message, and otherwise format the text into the run's buffer, create the
// message, fill it and hand it over. The run's messageText buffer and currentMessage slot are
// shared by these steps and overwritten by each message, so hints must be finished before the
// message they belong to is formatted. Texts come from a table built on first use, indexed by
// catalog row or by named entry, with one column per language.
enum Catalog : unsigned char { CatalogError, CatalogNote, CatalogHint, CatalogDatabase };

// Where a message is placed.
enum Place : unsigned char {
    AtGivenPlace,       // the caller's location, else the current position
    AtCurrentPosition,  // the current position, whatever the caller passed
    AtTagLine,          // only the line of the current tag
    AtTagStart,         // the start of the current tag
    AtNoPlace,          // hints: no location at all
};

// Which arguments fill a text's placeholders, in placeholder order.
enum Args : unsigned char {
    ArgsNone,
    ArgsT1,
    ArgsT2,
    ArgsT1T2,
    ArgsT1T1,
    ArgsT1T1T1,
    ArgsT1N,
    ArgsT1NT2,
    ArgsT2NT1,
    ArgsNMinus1,
    ArgsT1ShortT2,              // (t1, t2); t2 left out when it has 2049 characters or more
    ArgsT1Whole,                // t1 is the text; too long for the buffer: the length notice
    ArgsT1Copy,                 // t1 is the text
    ArgsStrictCommentsVariant,  // the text depends on the strict-comments option
    ArgsT1XhtmlReason,          // (t1, the XHTML reason or nothing)
    ArgsCaseVariant,            // (t1, t2) into the XHTML or the plain case text
    ArgsPrependSymbolT1,        // (the run's prefix symbol or nothing, t1)
};

// One row of a message catalog. The row's position matters as well as its content: it is also the
// row's index in the text table, and the compile-time index stores it, so both follow along when
// rows are inserted or moved.
struct CatalogEntry {
    // Looked up together with the catalog, so the same number could appear in two catalogs. Within
    // one catalog the first row with a number is the one that is found.
    short number;
    unsigned char catalog;
    // Read by emitDatabaseMessage. The error and note emitters derive the severity from the place,
    // and hints use SeverityComment.
    unsigned char severity;
    unsigned char place;
    // Must agree with the number and order of the placeholders in the text. A placeholder without
    // an argument comes out as nothing or 0 instead of failing, so a mismatch shows up only in the
    // wording.
    unsigned char args;
    // Looked at by emitNoteMessage alone, and it takes effect only when t1 is neither null nor
    // empty.
    unsigned char oncePerName;  // a warning naming t1 is given once per name
    // Numbers of rows in the hint catalog, emitted in this order. Error 300, for example, brings
    // up hint 218 and then hint 219, each subject to its own option and to not having been given
    // before.
    short hints[2];             // emitted before the message; 0: none
    // Passed to numberedOptionOn. Hint 201, for example, appears only while option 511 is on.
    short option;               // a hint's numbered option; 0: always on
    const char* text;           // English; its text-table entry is the row's index
};

// Every message the catalogs know. Numbers that none of the engine's checks emits and whose
// text the engine does not carry are left out: asking for one gives the internal-error text.
// clang-format off
constexpr CatalogEntry catalogEntries[] = {
    {50, CatalogError, 0, AtCurrentPosition, ArgsNone, 0, {210, 0}, 0,
     "Terminating validation due to too many errors! Please correct the previous errors and "
     "recheck the document."},
    {52, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "Found the character '<' while looking for '>'. The character '>' must appear before "
     "another '<'. If you actually want to use this character in the text portion of your "
     "document, you should use the character entity \"&lt;\"."},
    {53, CatalogError, 0, AtCurrentPosition, ArgsStrictCommentsVariant, 0, {0, 0}, 0,
     "Reached the end of the document before the closing '>', '-->', '?>', '##>', or '%>'."},
    {55, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The \"%s\" tag is in quotation marks. It cannot be in quotation marks."},
    {56, CatalogError, 1, AtTagLine, ArgsNone, 0, {0, 0}, 0,
     "Missing quote in tag and its attributes. Each quotation mark must have a matching "
     "quotation mark."},
    {57, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "A quoted string cannot be immediately followed by text. It must be followed by a space or "
     "the end of the tag."},
    {59, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The expected attribute \"%s\" is in quotation marks. Attributes cannot be enclosed in "
     "quotation marks."},
    {60, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "Cannot get the attribute value for the \"%s\" attribute."},
    {62, CatalogError, 0, AtCurrentPosition, ArgsNone, 0, {201, 0}, 0,
     "This line contains part of a quoted string that spans more than one line (not recommended) "
     "or a quoted string (like an attribute value) that is missing the beginning or closing "
     "quotation mark. You should check this line for improperly quoted attribute values that may "
     "be missing an opening or closing quotation mark. As currently configured, ZEVE Rezevazev "
     "requires that all quoted strings be contained on one line and have beginning and end "
     "quotes. Note that because of inconsistent handling by user agents, it is not recommended "
     "that attribute values contain line breaks."},
    {63, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "Quotation mark found in text string where it shouldn't be."},
    {64, CatalogError, 1, AtTagLine, ArgsNMinus1, 0, {0, 0}, 0,
     "Too many attributes! Cannot check past first %d attributes."},
    {65, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The \"%s\" element is not a recognized element. Did you misspell it?"},
    {66, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The \"%s\" element was found in the configuration, but its category is not active (have "
     "you deactivated the category?). Because the element's category is not active, an error "
     "occurs when the element is used. You can control which categories are active using the "
     "Configuration Editor. This could also mean that the element is not valid for this document "
     "type. For example, using an HTML element in a RealText, SMIL, or WML document."},
    {67, CatalogError, 0, AtGivenPlace, ArgsT1ShortT2, 0, {0, 0}, 0,
     "The \"%s\" tag was found, but it is not valid due to where it is used.%s"},
    {69, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The \"%s\" tag must be closed but the closing tag was not found."},
    {72, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The closing tag <%s> has extra text. Closing tags may only contain a slash followed by a "
     "tag."},
    {73, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The '/' in the closing tag <%s> is followed by one or more spaces."},
    {74, CatalogError, 0, AtGivenPlace, ArgsT2NT1, 0, {200, 0}, 0,
     "The \"%s\" tag (opened in line %d) should be closed before the \"%s\" tag is closed "
     "(nesting error)."},
    {75, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The closing tag for \"%s\" was found, but the tag was never opened, has been closed too "
     "many times, or cannot have an end tag."},
    {77, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The \"%s\" tag has a misplaced or invalid equal sign ('='). Cannot check the rest of the "
     "tag."},
    {78, CatalogError, 0, AtGivenPlace, ArgsT1T1, 0, {0, 0}, 0,
     "The closing tag for \"%s\" was found, but %s cannot have an end tag."},
    {79, CatalogError, 0, AtGivenPlace, ArgsT1T2, 0, {0, 0}, 0,
     "The \"%s\" tag is missing the required attribute \"%s\"."},
    {81, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The \"%s\" attribute was found but its category is not active. Because the attribute's "
     "category is not active, an error occurs when the attribute is used. You can control which "
     "categories are active using the Configuration Editor."},
    {82, CatalogError, 0, AtGivenPlace, ArgsT1T2, 0, {218, 0}, 0,
     "The attribute value \"%s\" for the \"%s\" attribute was not enclosed in double quotation "
     "marks when it must be. In HTML 4.01, attribute values containing characters other than "
     "A-Z, a-z, 0-9, hyphens, periods, underscores, and colons must be quoted. In XHTML/XML, all "
     "attribute values must be quoted. Quotes are recommended even if they are not required."},
    {83, CatalogError, 0, AtGivenPlace, ArgsT1T2, 0, {218, 0}, 0,
     "The attribute value \"%s\" for the \"%s\" attribute was enclosed in quotation marks when "
     "it cannot be."},
    {84, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The attribute value \"%s\" is not valid because it is case sensitive."},
    {85, CatalogError, 0, AtGivenPlace, ArgsT1Whole, 0, {0, 0}, 0, nullptr},
    {86, CatalogError, 0, AtGivenPlace, ArgsT1Whole, 0, {0, 0}, 0, nullptr},
    {87, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {203, 0}, 0,
     "Comments must begin with '<!--' and end with '-->'."},
    {88, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "Missing closing tag."},
    {89, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The \"%s\" attribute needs a value."},
    {90, CatalogError, 0, AtCurrentPosition, ArgsNone, 0, {211, 0}, 0,
     "Terminating validation due to too many warnings! Please correct the previous warnings and "
     "recheck the document."},
    {91, CatalogError, 0, AtCurrentPosition, ArgsT1N, 0, {0, 0}, 0,
     "Reached the end of the document before finding the closing tag for \"%s\" in line %d. All "
     "text after this tag was ignored."},
    {92, CatalogError, 0, AtCurrentPosition, ArgsNone, 0, {205, 0}, 0,
     "Reached the end of the document before a closing quotation mark. This may be caused by an "
     "improperly quoted attribute value somewhere in the document. For example, the beginning or "
     "end quote of a quoted attribute value may me missing."},
    {94, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {209, 0}, 0,
     "A quotation mark was found that is not within a tag. The character entity &quot; should be "
     "used instead of the quotation character."},
    {95, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {207, 0}, 0,
     "Found an ampersand '&' but could not find a following semicolon for a properly formed "
     "character entity. If you want to actually display an ampersand, such as in \"Recreation & "
     "Sports\", then you should use the character entity \"&amp;\" as in \"Recreation &amp; "
     "Sports\" (see comment)."},
    {96, CatalogError, 0, AtCurrentPosition, ArgsT1, 0, {0, 0}, 0,
     "The character entity \"&%s;\" is not a recognized entity. Did you misspell it? Did you "
     "forget to end the entity with a semicolon?"},
    {97, CatalogError, 0, AtCurrentPosition, ArgsT1, 0, {0, 0}, 0,
     "The character entity \"&%s;\" was found in the configuration, but its category was not "
     "active and its case may not have matched. Character entities are case sensitive."},
    {98, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "Found an extra and/or out of place document type declaration (<!DOCTYPE ... >). Every HTML "
     "and XHTML document should have one and only one document type declaration, and it should "
     "normally be the first line of the document. An exception is for XML documents where the "
     "first line is normally the XML declaration (<?xml ... >) and the second line is the "
     "document type declaration."},
    {103, CatalogError, 0, AtGivenPlace, ArgsT1NT2, 0, {0, 0}, 0,
     "The \"%s\" attribute appears %d times in the \"%s\" tag."},
    {300, CatalogError, 0, AtGivenPlace, ArgsT1T2, 0, {218, 219}, 0,
     "The attribute value \"%s\" for the \"%s\" attribute was not enclosed in single quotation "
     "marks when it must be. In HTML 4.01, attribute values containing characters other than "
     "A-Z, a-z, 0-9, hyphens, periods, underscores, and colons must be quoted. In XHTML/XML, all "
     "attribute values must be quoted. Quotes are recommended even if they are not required."},
    {301, CatalogError, 0, AtGivenPlace, ArgsT1T2, 0, {218, 219}, 0,
     "The attribute value \"%s\" for the \"%s\" attribute was enclosed in single quotation marks "
     "when it must be either be enclosed in double quotations marks or not enclosed in any "
     "quotation marks. In HTML 4.01, attribute values containing characters other than A-Z, a-z, "
     "0-9, hyphens, periods, underscores, and colons must be quoted. In XHTML/XML, all attribute "
     "values must be quoted. Quotes are recommended even if they are not required."},
    {302, CatalogError, 0, AtGivenPlace, ArgsT1T2, 0, {218, 0}, 0,
     "The attribute value \"%s\" for the \"%s\" attribute was not enclosed in single or double "
     "quotation marks when it must be. In HTML 4.01, attribute values containing characters "
     "other than A-Z, a-z, 0-9, hyphens, periods, underscores, and colons must be quoted. In "
     "XHTML/XML, all attribute values must be quoted. Quotes are recommended even if they are "
     "not required."},
    {303, CatalogError, 0, AtCurrentPosition, ArgsT1T2, 0, {0, 0}, 0,
     "The character entity \"&%s;\" was found in the configuration, but its case did not match. "
     "Character entities are case sensitive. Perhaps you meant \"&%s;\"?"},
    {304, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "An empty < > block was found where a tag should probably be. You should remove this block, "
     "insert a tag, or use the character entities \"&lt;\" and \"&gt;\" if you want to actually "
     "use these characters in the text portion of your HTML document."},
    {311, CatalogError, 0, AtGivenPlace, ArgsT1T1, 0, {0, 0}, 0,
     "The \"%s\" tag must be closed by adding a slash to the end of the tag (<%s ... />)."},
    {312, CatalogError, 0, AtGivenPlace, ArgsT1T1T1, 0, {0, 0}, 0,
     "The \"%s\" tag must be closed by adding a slash to the end of the tag (<%s ... />) or by a "
     "separate closing tag (</%s>)."},
    {313, CatalogError, 0, AtGivenPlace, ArgsT1T1, 0, {0, 0}, 0,
     "Cannot use the format <%s/> for an end tag. You should simply use <%s>."},
    {314, CatalogError, 0, AtGivenPlace, ArgsT1Copy, 0, {0, 0}, 0, nullptr},
    {315, CatalogError, 0, AtGivenPlace, ArgsT1XhtmlReason, 0, {0, 0}, 0,
     "\"%s\" contains uppercase characters. All open tags, end tags, and tag attributes must be "
     "in lowercase%s."},
    {316, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "Found an extra and/or out of place XML declaration (<?xml ... >). It is recommended that "
     "every XML based document have one and only one XML declaration, and it should be the first "
     "line of an XML based document."},
    {318, CatalogError, 0, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The attribute \"%s\" does not have a value. All attributes must have a value. This is "
     "required for XHTML/XML documents or if the option to require attribute values is enabled."},
    {319, CatalogError, 0, AtGivenPlace, ArgsT2, 0, {0, 0}, 0,
     "The hexadecimal color value for the \"%s\" attribute is missing the '#' character."},
    {320, CatalogError, 0, AtGivenPlace, ArgsT2, 0, {0, 0}, 0,
     "The letter 'O' has been used instead of the number zero in the hexadecimal color value for "
     "the \"%s\" attribute."},
    {416, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "Spaces found after the character '<'. Text should immediately follow the character '<'. "
     "Some browsers will not interpret tags with these spaces and will render the tag as it "
     "appears in the source document. This will cause source HTML to be displayed to the user "
     "instead of it being correctly rendered."},
    {441, CatalogError, 0, AtCurrentPosition, ArgsNone, 0, {201, 0}, 0,
     "Reached the end of the line before the end of a Miva macro. As currently configured, ZEVE "
     "Rezevazev requires that all quoted strings (and Miva macros) be contained on one line."},
    {444, CatalogError, 0, AtGivenPlace, ArgsCaseVariant, 0, {0, 0}, 0, nullptr},
    // A NUL byte of a document file: the file reader reads it as a space and keeps its place.
    {450, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "Found a NUL character (a byte of value 0), which an HTML document cannot contain. It was "
     "read as a space, so that the rest of the line is checked."},
    // The cut last unit of a UTF-16 or UTF-32 page: read as U+FFFD at the end of the page.
    {451, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "The page ends in bytes that are no whole character of its encoding (a UTF-16 page of an "
     "odd number of bytes, or a UTF-32 page cut short). They were read as the replacement "
     "character U+FFFD; the end of the file is probably missing."},
    // A unit of a UTF-16 or UTF-32 page that is no character: read as U+FFFD in its place.
    {452, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "Found an invalid UTF-16 unit (half of a surrogate pair without its other half), which is "
     "no character. It was read as the replacement character U+FFFD."},
    {453, CatalogError, 0, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "Found an invalid UTF-32 unit (a value above U+10FFFF or in the surrogate range), which is "
     "no character. It was read as the replacement character U+FFFD."},
    {61, CatalogNote, 3, AtGivenPlace, ArgsNone, 0, {202, 0}, 0,
     "Spaces found around the character '='."},
    {76, CatalogNote, 3, AtGivenPlace, ArgsNone, 0, {221, 0}, 0,
     "Spaces found before the character '>'. Text should immediately end with the character '>'. "
     "Note that these spaces are valid according to the official specification but not as Qor "
     "ZEVE Rezevazev is currently configured (see comment)."},
    {93, CatalogNote, 3, AtGivenPlace, ArgsNone, 0, {206, 0}, 0,
     "High ASCII characters were found. You may want to replace high ASCII characters with "
     "character entities, but this is not technically necessary."},
    {100, CatalogNote, 4, AtTagStart, ArgsT1, 1, {0, 0}, 0,
     "The \"%s\" element is entered more than once in the configuration with different closing "
     "tag requirements. Therefore this element will be treated as having an optional closing tag."},
    {101, CatalogNote, 4, AtTagStart, ArgsT1, 1, {0, 0}, 0,
     "\"%s\" is assigned to an undefined category in the configuration and is being treated as "
     "inactive."},
    {102, CatalogNote, 3, AtGivenPlace, ArgsNone, 0, {208, 0}, 0,
     "Found the character '>' in a '<!--' comment. Comments beginning with '<!--' must end with "
     "'-->', not '>'. If '>' indicates the end of the comment, this is an error, otherwise it is "
     "not, but it may be dangerous with some browsers to use the character '>' in a strict "
     "comment."},
    {104, CatalogNote, 3, AtGivenPlace, ArgsNone, 0, {208, 0}, 0,
     "Found the character '<' in a '<!--' comment. If '<' indicates the start of another tag, "
     "this is an error, otherwise it is not, but it may be dangerous with some browsers to use "
     "the character '<' in a strict comment."},
    {105, CatalogNote, 4, AtTagStart, ArgsT1, 1, {0, 0}, 0,
     "The \"%s\" element is entered more than once in the configuration with different ignore to "
     "closing tag options. Therefore the text to the closing tag will NOT be ignored."},
    {106, CatalogNote, 3, AtCurrentPosition, ArgsT1, 1, {0, 0}, 0,
     "The character entity \"&%s;\" is assigned to an undefined category in the configuration "
     "and is being treated as inactive."},
    {107, CatalogNote, 3, AtGivenPlace, ArgsT1T2, 0, {215, 0}, 0,
     "The \"%s\" tag is missing the  \"%s\" attribute. You should probably include this "
     "attribute."},
    {108, CatalogNote, 3, AtGivenPlace, ArgsT1, 0, {0, 0}, 0,
     "The \"%s\" tag has no attributes. You should probably use attributes with this tag."},
    {109, CatalogNote, 3, AtGivenPlace, ArgsNone, 0, {0, 0}, 0,
     "You should add a space character before the '/' character. In HTML type documents, this "
     "increases backward compatibility."},
    {110, CatalogNote, 3, AtGivenPlace, ArgsT1Copy, 0, {0, 0}, 0, nullptr},
    {111, CatalogNote, 3, AtGivenPlace, ArgsT1Copy, 0, {0, 0}, 0, nullptr},
    {112, CatalogNote, 3, AtGivenPlace, ArgsPrependSymbolT1, 0, {0, 0}, 0,
     "%sAn invalid entity was found in the value for the \"%s\" attribute. Often this is because "
     "the ampersand character was not properly encoded as the entity \"&amp;\". Example 1: "
     "href=\"script.cgi?var1=value&var2=value\" should be "
     "href=\"script.cgi?var1=value&amp;var2=value\", example 2: alt=\"For him & her\" should be "
     "alt=\"For him &amp; her\". Note that the ampersand in the values was encoded as \"&amp;\"."},
    {200, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 510,
     "You can ignore the nesting errors by turning off the option to check HTML tag nesting. "
     "However, it is recommended that you leave this feature enabled. This option is in Qor ZEVE "
     "Rezevazev's Validator Engine Options. "},
    {201, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 511,
     "You can allow a quoted string to exist on more than one line by turning on the option to "
     "allow multi-line quotes. However, allowing multi-line quotes may make it more difficult to "
     "find problems caused by incorrect quoting. This option is in Qor ZEVE Rezevazev's "
     "Validator Engine Options."},
    {202, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 512,
     "You can allow spaces to surround equal signs by turning on the option to allow spaces "
     "around '='. This option is in Qor ZEVE Rezevazev's Validator Engine Options. If allowed, "
     "attributes such as ALIGN =CENTER and ALIGN = CENTER will not generate error messages."},
    {203, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 513,
     "You should have comments in the '<!-- ... -->' format. However, most browsers will accept "
     "'<! ... >' as a comment. If you do not want to use only '<!-- ... -->' comments, then you "
     "should turn off strict comments. This option is in Qor ZEVE Rezevazev's Validator Engine "
     "Options."},
    {205, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 515,
     "Errors such as reaching the end of a document before a closing quotation mark usually "
     "indicate that an attribute value (or other string) was not correctly enclosed in quotation "
     "marks because of a missing opening or closing quotation mark. In addition, this error "
     "usually causes many more errors due to ZEVE Rezevazev believing that following tags are "
     "not tags but part of the quoted string. You may be able to find where the problem is by "
     "not allowing multi-line quotes. This option is in Qor ZEVE Rezevazev's Validator Engine "
     "Options."},
    {206, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 514,
     "You may want to turn off high ASCII character checking. It is normally not technically "
     "necessary to not use high ASCII characters in your documents. Furthermore, it is a common "
     "misconception that you MUST use character entities instead of high ASCII characters in "
     "HTML documents. It is technically acceptable to use high ASCII characters instead of their "
     "equivalent character entities if your editor allows it. This option is in Qor ZEVE "
     "Rezevazev's Validator Engine Options."},
    {207, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 506,
     "The ampersand '&' is an escape character in HTML. If you want to actually use the "
     "ampersand in your HTML document, you should use the character entity '&amp;' instead of "
     "the actual ampersand character by itself."},
    {208, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 505,
     "If you do not want ZEVE Rezevazev to generate warnings about '<' and '>' characters in "
     "strict comments, you can disable these warning messages by unchecking 'Show comment "
     "warnings'. This option is in Qor ZEVE Rezevazev's Validator Engine Options."},
    {209, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 504,
     "If you want to use the actual double quote character in the text of your HTML documents "
     "and do not want ZEVE Rezevazev to generate errors about using double quotes, you can allow "
     "double quotes in the text of your HTML documents by turning on the option to allow them. "
     "This option is in Qor ZEVE Rezevazev's Validator Engine Options."},
    {210, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 516,
     "You can change the maximum number of error messages to display before the validation is "
     "terminated. This option is in Qor ZEVE Rezevazev's Validator Engine Options."},
    {211, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 517,
     "You can change the maximum number of warning messages to display before the validation is "
     "terminated. This option is in Qor ZEVE Rezevazev's Validator Engine Options."},
    {213, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 507,
     "If you want to use hexadecimal numeric character entities, you should check the option to "
     "allow hexadecimal numeric entities. This option is in Qor ZEVE Rezevazev's Validator "
     "Engine Options."},
    {214, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 508,
     "If you want to use Unicode numeric character entities, you should check the option to "
     "include Unicode in the numeric entities. This option is in Qor ZEVE Rezevazev's Validator "
     "Engine Options."},
    {215, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 521,
     "You can disable all the warning messages for missing attributes. This option is in Qor "
     "ZEVE Rezevazev's Validator Engine Options. However, it is recommended that you leave this "
     "feature enabled."},
    {216, CatalogHint, 5, AtNoPlace, ArgsT1T1, 0, {0, 0}, 503,
     "The first tag in the document was out of range. The document has been checked with the "
     "assumption that you are validating a block of HTML that belongs in a <%s> ... </%s> "
     "section."},
    {218, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 501,
     "You can disable all the error messages for improperly quoted attribute values by having "
     "ZEVE Rezevazev ignore and disregard the quotation mark requirements for attribute values. "
     "This option is in Qor ZEVE Rezevazev's Validator Engine Options. However, it is "
     "recommended that you leave these error messages enabled and that you properly enclose "
     "attribute values in quotation marks."},
    {219, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 500,
     "You can have ZEVE Rezevazev treat double and single quotes as equivalent when used for "
     "enclosing attribute values. You may want to enable this option if you are creating HTML "
     "documents for 'modern' browsers. This option is in Qor ZEVE Rezevazev's Validator Engine "
     "Options."},
    {220, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 520,
     "At least one <? ... ?> block within a tag has been collapsed to 'PHP'. This feature is for "
     "minimizing the number of errors that ZEVE Rezevazev generates due to using <? ... ?> "
     "blocks in tags."},
    {221, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 522,
     "You can allow spaces before a '>' character in tags. This option is in Qor ZEVE "
     "Rezevazev's Validator Engine Options. However, it is recommended that you eliminate these "
     "spaces for good style and to avoid possible problems."},
    {222, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 523,
     "You can make elements that have (first tag) in their valid range be valid anywhere. This "
     "is useful if you want to disregard the requirement that an element be the first tag in the "
     "document. This option is in Qor ZEVE Rezevazev's Validator Engine Options."},
    {224, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 519,
     "At least one &[...] Htmlscript/Miva macro within a tag has been collapsed to 'MIVA'. This "
     "feature is for minimizing the number of errors that ZEVE Rezevazev generates due to using "
     "macros in tags."},
    {226, CatalogHint, 5, AtNoPlace, ArgsT1, 0, {0, 0}, 0,
     "%s"},
    {227, CatalogHint, 5, AtNoPlace, ArgsNone, 0, {0, 0}, 525,
     "If you are trying to use quick close tags (such as in <img src=\"picture.gif\"/>, you "
     "should enable XML compatibility. This option is in Qor ZEVE Rezevazev's Validator Options."},
    {-1, CatalogDatabase, 6, AtTagStart, ArgsNone, 0, {0, 0}, 0, nullptr},
};
// clang-format on

constexpr int CatalogEntryCount = static_cast<int>(sizeof(catalogEntries) / sizeof(catalogEntries[0]));
// Catalog rows take the entries from 0 up in the text table. One row too many would have its text
// overwritten by a named text, so the build stops here instead.
static_assert(sizeof(catalogEntries) / sizeof(catalogEntries[0]) <= MessageTableFirstNamed,
              "catalog texts must fit below the named entries");
// buildMessageTextTable stores the named texts without a bounds check and relies on this.
static_assert(MsgTextNamedEnd <= MessageTableSize, "named texts must fit in the table");

// A text that is fetched by a fixed entry constant and not through a message number.
struct NamedText {
    int entry;
    const char* text;
};

// The order of these lines has no effect, since each text is stored at the entry it names. Not all
// of them suit formatBounded: it knows only %s, %d and %%, so a text with %.2f or %4.1f would keep
// those characters as they stand.
const NamedText namedTexts[] = {
    {MsgTextErrorNotSet, "Error message not set."},
    {MsgTextInternalError, "Internal error for error number %d. No case statement for error number."},
    {MsgTextInternalWarning, "Internal error for warning number %d. No case statement for error number."},
    {MsgTextExceedsMaximumLength, "[MESSAGE EXCEEDS MAXIMUM LENGTH]"},
    {MsgTextEndOfDocumentLoose,
     "Reached the end of the document before the closing '>', '?>', '##>', or '%>'."},
    {MsgTextXhtmlReason, " because this is an XHTML document"},
    {MsgTextCaseXhtml,
     "In XHTML, enumerated attribute values are case sensitive and must be lowercase. Instead of "
     "\"%s\", use \"%s\". This is in contrast to HTML, where values are normally "
     "case-insensitive."},
    {MsgTextCaseOther, "The attribute value \"%s\" is not in the correct case. Try using \"%s\" instead."},
    {MsgTextTryValue, " Try using the following value: "},
    {MsgTextTryValues, " Try using one of the following values: "},
    {MsgTextNoAttributesAllowed, " This tag cannot have any attributes."},
    {MsgTextOnlyValidAttribute, " The only valid attribute for this element is "},
    {MsgTextValidAttributes, " The valid attributes for this element are: "},
    {MsgTextMayBeContainedIn, " This element may be contained in "},
    {MsgTextMayNotBeContainedIn, " This element may not be contained in "},
    {MsgTextInForbiddenContainer,
     " The tag is currently contained within an element that may not contain it."},
    {MsgTextNotInAllowingContainer, " The tag is currently not contained in an element that allows its use."},
    {MsgTextAnd, "and"},
    {MsgTextOr, "or"},
    {MsgTextNegativeInteger, "a negative integer"},
    {MsgTextPercent, "a percent"},
    {MsgTextZero, "\"0\" (zero)"},
    {MsgTextIntegerOffset, "an integer offset"},
    {MsgTextPositiveInteger, "a positive integer"},
    {MsgTextSixDigitHex, "a six digit hexadecimal number in the form #HHHHHH"},
    {MsgTextString, "a string"},
    {MsgTextNoValue, "no value"},
    {MsgTextNullString, "a null (empty) string"},
    {MsgTextAlphanumericString, "an alphanumeric string"},
    {MsgTextOffsetSixRange, "an integer offset from -6 to +6"},
    {MsgTextBasicColorName, "one of the 16 basic color names"},
    {MsgTextIntegerOneToSeven, "an integer from 1 to 7"},
    {MsgTextX11ColorName, "an X11 color name"},
    {MsgTextSingleCharacter, "a single character"},
    {MsgTextSingleAlphanumeric, "a single alphanumeric character"},
    {MsgTextRelativeWidth, "a relative width in the form i*"},
    {MsgTextUnopenedGreaterThan,
     "Found the character '>' with no previous character '<' to open the tag. The character '<' "
     "must appear before each '>' to open a tag. If you actually want to use this character in "
     "the text portion of your document, then you should use the character entity \"&gt;\". "
     "Note, however, that using this entity is not technically necessary according to the "
     "HTML specification (but it is highly recommended that you use it)."},
    {MsgTextInvalidAttributeValue, "The \"%s\" attribute has an invalid attribute value \"%s\"."},
    {MsgTextAttributeNotValid, "The \"%s\" attribute is not valid for the \"%s\" element."},
    {MsgTextNewerConfiguration,
     "The configuration file that you are using is for a newer version of Qor ZEVE Rezevazev. It "
     "contains references to built-in attribute values that do not exist in this version. You "
     "should upgrade to the latest version of Qor ZEVE Rezevazev."},
    {MsgTextNewerConfigurationCaption, "ZEVE Rezevazev: Need To Update Executable"},
    {MsgTextSeparator, "\n--------------------------------------------------\n"},
    {MsgTextReportTitle, "Qor ZEVE Rezevazev Lite v"},
    {MsgTextChecking, "Checking \"%s\" (%d bytes)."},
    {MsgTextFileDate, "File date is %s at %s."},
    {MsgTextFileChecked, "File checked on %s at %s."},
    {MsgTextNoErrorsOrWarnings, "[Qor] No errors or warnings were detected!\n\n"},
    {MsgTextLinesChecked, "     Number of lines checked: %d in %.2f seconds"},
    {MsgTextProgramsRun, "      Number of programs run: %d"},
    {MsgTextLinesInDocument, " Number of lines in document: %d"},
    {MsgTextPercentLinesChecked, " (%4.1f%% of lines checked)\n"},
    {MsgTextLinesIgnored, "     Number of lines ignored: %d\n"},
    {MsgTextCharacterEntities, "Number of character entities: %d\n"},
    {MsgTextTags, "              Number of tags: %d\n"},
    {MsgTextClosingTags, "      Number of closing tags: %d"},
    {MsgTextPercentTagsClosed, " (%4.1f%% of tags closed)\n"},
    {MsgTextServerSections, "Number of <%% ... %%> sections: %d\n"},
    {MsgTextHtmlComments, "     Number of HTML comments: %d\n\n"},
    {MsgTextValidatorComments, "Number of validator comments: %d\n"},
    {MsgTextMessages, "          Number of messages: %d\n"},
    {MsgTextErrors, "            Number of errors: %d"},
    {MsgTextFirstInLine, " (first in line %d)"},
    {MsgTextWarnings, "\n          Number of warnings: %d"},
    {MsgTextHeadingError, "[Qor] Error number %d in line %s:"},
    {MsgTextHeadingErrorNoLine, "[Qor] Error number %d:"},
    {MsgTextHeadingTagError, "[Qor] Error number %d for the tag beginning in line %s:"},
    {MsgTextHeadingWarning, "[Qor] Warning number %d in line %s:"},
    {MsgTextHeadingWarningNoLine, "[Qor] Warning number %d:"},
    {MsgTextHeadingTagWarning, "[Qor] Warning number %d for the tag beginning in line %s:"},
    {MsgTextHeadingComment, "[Qor] Comment number %d:"},
    {MsgTextHeadingMessage, "[Qor] Message number %d for the tag beginning in line %s:"},
    {MsgTextHeadingMessageNoLine, "[Qor] Message number %d:"},
    {MsgTextLogHasProblems, "*** This document contains errors and/or warnings. ***\n\n"},
    {MsgTextLogValDate, "Val Date: %s"},
    {MsgTextLogValTime, "Val Time: %s"},
    {MsgTextLogDocument, "Document: %s"},
    {MsgTextLogDocDateTime, "Doc Date: %s\nDoc Time: %s"},
    {MsgTextLogOutput, "  Output: %s"},
    {MsgTextLogLines, "   Lines: %d"},
    {MsgTextLogErrors, "  Errors: %d"},
    {MsgTextLogWarnings, "Warnings: %d"},
    {MsgTextLogComments, "Comments: %d"},
    {MsgTextLogMessages, "Messages: %d"},
    {MsgTextLogWriteFailed,
     "An error occurred while attempting to write to the log file. The log entries will not be "
     "written."},
    {MsgTextLogWriteFailedCaption, "ZEVE Rezevazev: Error Opening Log File"},
    {MsgTextAfterPageEnded,
     " The tag comes after the end of the page's body or frameset, where no other element may follow."},
    {MsgTextSecondOfItsKind, " The page has one already, and may have only one."},
    {MsgTextBegunWithoutTag,
     " The content before it began the page's head or body without a start tag, and a page has only "
     "one of each."},
};

// Column 0 holds English and column 1 French.
const int LanguageCount = 2;
// Holds pointers to string literals, so nothing in it is ever freed. An entry stays null where no
// text was given, as for rows whose text is t1 itself.
const char* messageTable[MessageTableSize][LanguageCount];
// Until this is set, getMessageTableText answers null for every entry.
bool messageTableBuilt = false;

// Called by activeRun, so the emitters find the table filled before they fetch their first text.
void ensureMessageTable()
{
    if (!messageTableBuilt) buildMessageTextTable();
}

// Plain scan from the first row, giving the row or -1. It serves the numbers that lie outside the
// compile-time index, which keeps findEntry correct should a row with such a number be added.
int searchEntry(int catalog, int number)
{
    for (int i = 0; i < CatalogEntryCount; ++i)
        if (catalogEntries[i].catalog == catalog && catalogEntries[i].number == number) return i;
    return -1;
}

// The row of every catalog and number, made when the library is compiled: a check may emit
// the same message for every character of a long line, and a table made at run time would
// cost every start of the library a search per cell. The first row of a number wins, as in
// the search.
struct EntryIndex {
    // Relies on CatalogDatabase being the last value of Catalog; a catalog added after it would
    // fall outside the index and be served by the scan.
    static constexpr int CatalogCount = CatalogDatabase + 1;
    // The column is the number plus one, so that the database row's -1 has a place: -1 goes to
    // column 0 and 510 to column 511, the last.
    static constexpr int Numbers = 512;  // -1 .. Numbers - 2
    // A row of catalogEntries, or -1 where the catalog has no such number.
    short rows[CatalogCount][Numbers];
};

// Fills the index in two passes: first every cell is marked as having no row, then each catalog
// row writes its position into its own cell.
constexpr EntryIndex makeEntryIndex()
{
    // The braces are needed, because a constant expression may not read uninitialized storage and
    // C++ before C++20 does not allow an uninitialized variable here. They leave zeros, which
    // would mean row 0, hence the loop that follows.
    EntryIndex index{};
    for (int c = 0; c < EntryIndex::CatalogCount; ++c)
        for (int n = 0; n < EntryIndex::Numbers; ++n) index.rows[c][n] = -1;
    // Goes from the last row to the first so that, when a number occurs twice in a catalog, the
    // earlier row is written last and stays. Going forwards would make the index disagree with
    // searchEntry.
    for (int i = CatalogEntryCount - 1; i >= 0; --i) {
        const CatalogEntry& entry = catalogEntries[i];
        // A row that does not fit the index is passed over; findEntry reaches it through the scan,
        // because it tests the same limits.
        if (entry.catalog < EntryIndex::CatalogCount && entry.number >= -1 &&
            entry.number <= EntryIndex::Numbers - 2)
            index.rows[entry.catalog][entry.number + 1] = static_cast<short>(i);
    }
    return index;
}

// Being constexpr forces the work into the compiler, and an index out of bounds in makeEntryIndex
// would be a compile error.
constexpr EntryIndex entryIndex = makeEntryIndex();

// Gives the row of a message, or -1 when the catalog does not know the number. Number 64 in the
// error catalog is read from column 65 and gives row 10; the same number in the note catalog gives
// -1.
int findEntry(int catalog, int number)
{
    // These limits must stay the same as those in makeEntryIndex. A number such as 511 would be
    // read past the end of the column range if it were not sent to the scan.
    if (catalog < 0 || catalog >= EntryIndex::CatalogCount || number < -1 || number > EntryIndex::Numbers - 2)
        return searchEntry(catalog, number);
    return entryIndex.rows[catalog][number + 1];
}

// The text of an entry in the program's language, with an empty string in place of null, so that
// callers can use the result as a format without testing it.
const char* tableText(int entry)
{
    const char* text = getMessageTableText(entry);
    return text ? text : "";
}

// ---- Bounded formatting -------------------------------------------------------------------

struct FormatArgument {
    // This pointer is also what tells the two kinds of argument apart, so a text argument must
    // never be null.
    const char* text;  // a text argument, or null for a number
    int number;
};

// A null text becomes an empty one here; left null it would be taken for the number 0.
FormatArgument textArgument(const char* text) { return FormatArgument{text ? text : "", 0}; }
FormatArgument numberArgument(int number) { return FormatArgument{nullptr, number}; }

// Writes into a buffer of a fixed size; whatever does not fit is cut off, and the buffer is
// always terminated.
class BoundedWriter {
public:
    // Writes the terminator at once, so the buffer must have room for at least one character.
    // Whatever text it held before is gone from this moment.
    BoundedWriter(char* buffer, int bufferSize) : out(buffer), size(bufferSize), length(0) { out[0] = '\0'; }
    void put(char c)
    {
        // One place is kept for the terminator: a buffer of 8 takes at most 7 characters. Further
        // characters are dropped without any sign to the caller.
        if (length < size - 1) {
            out[length++] = c;
            out[length] = '\0';
        }
    }
    // Copies as much of the text as still fits, in one block. The text must not lie in the buffer
    // being written.
    void putText(const char* text)
    {
        // Once the buffer is full this is 0, and the early return then also keeps a negative value
        // from turning into a huge size_t.
        const int room = size - 1 - length;
        if (room <= 0 || !text) return;
        // Looks no further than the room left, so a very long argument costs no more than the part
        // of it that is copied.
        const size_t count = strnlen(text, static_cast<size_t>(room));
        std::memcpy(out + length, text, count);
        length += static_cast<int>(count);
        out[length] = '\0';
    }
    // Collects the digits from the lowest up and then puts them out in reverse. For -205 it puts
    // '-', gathers 5, 0, 2 and writes 205 after the sign.
    void putNumber(int value)
    {
        // An int of 32 bits has at most 10 digits, and the sign does not pass through this array.
        char digits[16];
        int n = 0;
        // Widened before the sign is changed, because the lowest int has no positive counterpart
        // of its own type: -2147483648 becomes 2147483648 only in the wider type.
        long long v = value;
        if (v < 0) {
            put('-');
            v = -v;
        }
        // The test comes after the first digit so that the value 0 gives "0" and not an empty
        // text.
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (n > 0) put(digits[--n]);
    }

private:
    // Belongs to the caller and must outlive the writer.
    char* out;
    int size;
    // Characters written so far, without the terminator. It never exceeds size - 1, and
    // out[length] is always the terminator.
    int length;
};

// Formats a catalog text: "%s" and "%d" take the next argument (a missing one counts as
// empty or 0), "%%" gives '%', and any other '%' stands for itself. Argument texts are copied
// as they are, never read as formats.
void formatBounded(char* buffer, int size, const char* format, const FormatArgument* arguments, int count)
{
    // This empties the buffer before any argument is read. An argument that points into the same
    // buffer would therefore be lost, which is why none of the texts handed in may be the run's
    // own messageText.
    BoundedWriter writer(buffer, size);
    int next = 0;
    // A null format is read as an empty one and leaves an empty buffer.
    for (const char* p = format ? format : ""; *p; ++p) {
        // Looking at p[1] is within bounds even for a '%' at the very end, where it is the
        // terminator; that '%' is then written like any other character.
        if (*p != '%' || (p[1] != 's' && p[1] != 'd' && p[1] != '%')) {
            writer.put(*p);
            continue;
        }
        // Moves on to the letter after '%'; the loop's own step then passes the letter.
        ++p;
        if (*p == '%') {
            writer.put('%');
            continue;
        }
        // Arguments are taken strictly in order, and running out of them gives null here, not a
        // read past the list.
        const FormatArgument* argument = next < count ? &arguments[next] : nullptr;
        ++next;
        // The letter and the kind of argument have to agree. A %s that meets a number writes
        // nothing, and a %d that meets a text writes 0.
        if (*p == 's')
            writer.putText(argument && argument->text ? argument->text : "");
        else
            writer.putNumber(argument && !argument->text ? argument->number : 0);
    }
}

// Formats into the run's one message buffer, replacing its content. The argument list lives only
// for the duration of the call, which is enough because the texts are copied into the buffer at
// once.
void formatInto(MessageRunContext* run, const char* format, std::initializer_list<FormatArgument> arguments)
{
    formatBounded(run->messageText, MessageTextBufferSize, format, arguments.begin(),
                  static_cast<int>(arguments.size()));
}

// Tells whether an option bit is set in the run's configuration. Without a configuration the
// answer is 0, as for an option that is off.
int testFlag(MessageRunContext* run, int word, uint32_t mask)
{
    ConfigClass* options = run->getRunConfig();
    return options && options->TestFlag(word, mask) == 1;
}

// Tells whether a numbered option is on. The configuration translates the number into a word and a
// bit position; without a configuration, or when it gives no usable position, the option counts as
// off.
int numberedOptionOn(MessageRunContext* run, int option)
{
    ConfigClass* options = run->getRunConfig();
    if (!options) return 0;
    // Starting at -1 means that a lookup which leaves the position alone ends in "off".
    int bit = -1;
    const uint32_t* word = options->GetNumberedOptionWord(option, &bit);
    // The range test comes before the shift, because shifting a 32-bit word by a negative count or
    // by 32 or more is undefined.
    return word && bit >= 0 && bit < 32 && ((*word >> bit) & 1u);
}

// Formats the text of a catalog row into the run's message buffer.
void formatEntry(MessageRunContext* run, int row, const char* t1, const char* t2, int n)
{
    // Not checked here: callers must have ruled out the -1 that findEntry gives for an unknown
    // number.
    const CatalogEntry& entry = catalogEntries[row];
    const char* format = tableText(row);
    // Some of the cases below pass t1 or t2 straight to strlen or StrStore, so null has to become
    // an empty text before the switch.
    if (!t1) t1 = "";
    if (!t2) t2 = "";
    const FormatArgument a1 = textArgument(t1);
    const FormatArgument a2 = textArgument(t2);
    const FormatArgument an = numberArgument(n);
    // Used by the rows that add the XHTML reason and by the case rows; the other rows ignore it.
    const bool xhtml = (run->getDocTypeFlags() & 0x20) != 0;
    switch (entry.args) {
        case ArgsNone: formatInto(run, format, {}); break;
        case ArgsT1: formatInto(run, format, {a1}); break;
        case ArgsT2: formatInto(run, format, {a2}); break;
        case ArgsT1T2: formatInto(run, format, {a1, a2}); break;
        case ArgsT1T1: formatInto(run, format, {a1, a1}); break;
        case ArgsT1T1T1: formatInto(run, format, {a1, a1, a1}); break;
        case ArgsT1N: formatInto(run, format, {a1, an}); break;
        case ArgsT1NT2: formatInto(run, format, {a1, an, a2}); break;
        case ArgsT2NT1: formatInto(run, format, {a2, an, a1}); break;
        // The caller passes the number of the first attribute beyond the limit: n = 51 gives
        // "Cannot check past first 50 attributes." The lowest int is left as it is, since
        // subtracting 1 from it would overflow.
        case ArgsNMinus1: formatInto(run, format, {numberArgument(n == INT32_MIN ? n : n - 1)}); break;
        case ArgsT1ShortT2:
            // A t2 of 2048 characters is still added in full, and one of 2049 is left out
            // altogether. Only t2 is measured here; the message as a whole is bounded by the
            // buffer.
            formatInto(run, format, {a1, textArgument(std::strlen(t2) >= 2049 ? "" : t2)});
            break;
        case ArgsT1Whole:
            // A text of exactly MessageTextBufferSize characters is already too long, because the
            // terminator needs a place as well. The reader then gets the notice in place of a text
            // cut off in the middle.
            if (std::strlen(t1) >= static_cast<size_t>(MessageTextBufferSize))
                formatInto(run, tableText(MsgTextExceedsMaximumLength), {});
            else
                formatInto(run, "%s", {a1});
            break;
        // Goes through "%s" because t1 may contain '%', which must not be read as a placeholder.
        // Unlike the case above, a text that is too long is simply cut.
        case ArgsT1Copy: formatInto(run, "%s", {a1}); break;
        case ArgsStrictCommentsVariant:
            // The row's own text lists '-->' among the possible endings; the loose one leaves it
            // out, for documents checked without strict comments.
            if (!testFlag(run, OptionWordValidator, ValidatorBits::StrictComments))
                format = tableText(MsgTextEndOfDocumentLoose);
            formatInto(run, format, {});
            break;
        case ArgsT1XhtmlReason:
            // Outside XHTML the second argument is empty, so the sentence closes directly after
            // "in lowercase" with its full stop.
            formatInto(run, format, {a1, textArgument(xhtml ? tableText(MsgTextXhtmlReason) : "")});
            break;
        case ArgsCaseVariant: {
            // Works on a copy, since t2 belongs to the caller and has to be printed unchanged.
            StrStore lower(t2);
            lower.toLowerCase();
            // True when the suggested value t2 has no uppercase letters. The XHTML text claims
            // that values must be lowercase, so it is chosen only if the suggestion bears that
            // out: "left" in an XHTML page gets it, while "Left" gets the plain text, as does any
            // value in other documents.
            const bool lowerCase = std::strcmp(lower.getString(), t2) == 0;
            formatInto(run, tableText(lowerCase && xhtml ? MsgTextCaseXhtml : MsgTextCaseOther), {a1, a2});
            break;
        }
        case ArgsPrependSymbolT1:
            // The symbol's value is placed before the sentence. If the run gives null for it,
            // textArgument makes it empty and the message starts with its own first word.
            formatInto(run, format, {textArgument(run->getRunSymbolValue("checkentinattvalprepend")), a1});
            break;
        // A row whose args value has no case above still gives its text, with its placeholders
        // filled by nothing or 0.
        default: formatInto(run, format, {}); break;
    }
}

// A new message of the run's store, made the run's current message; null without memory.
SingleMsgStore* newMessage(MessageRunContext* run)
{
    // The message is created with the run's store and is not yet part of it. Until addToStore has
    // run, the caller is responsible for it.
    SingleMsgStore* message = qor::memory::create<SingleMsgStore>(run->getRunMessages());
    // Has to be set before any finish function is called, because they find the message through
    // this slot and not through a parameter. Without memory the slot becomes null, so no earlier
    // message can be filled by mistake.
    run->currentMessage = message;
    return message;
}

// Hands the message to the run's store. A message the store could not take is deleted here,
// so that nothing is lost track of.
int addToStore(MessageRunContext* run, SingleMsgStore* message)
{
    // From this call on the message is no longer the caller's, whatever the result, so everything
    // that has to be set on it must be set before. The emitters do not touch it afterwards.
    MsgStore* store = run->getRunMessages();
    if (store && store->add(message)) return 1;
    // Cleared before the message is deleted, so that the slot does not point to freed memory.
    if (run->currentMessage == message) run->currentMessage = nullptr;
    delete message;
    return 0;
}

// A message that the store would only count and drop, no longer holding it, is not built
// (nor its text formatted): the store counts it as if it had been added, and the run's
// current-message slot is left empty, as adding it would have left it.
bool droppedUnbuilt(MessageRunContext* run, int severity, int number, int flags)
{
    // The severity, number and flags given here must be those the built message would get;
    // otherwise the store would count it under the wrong heading. Without a store the answer is
    // false, which means the caller should go on and build.
    MsgStore* store = run->getRunMessages();
    if (!store || !store->dropsUnbuilt(severity, number, flags)) return false;
    run->currentMessage = nullptr;
    return true;
}

// The run in progress when it has a message store (the table built), else null.
MessageRunContext* activeRun()
{
    // The common entrance of the emitters: a null result means that there is nowhere to put a
    // message, and they return without doing anything. A run that is returned has a store, so
    // callers use getRunMessages without testing it again.
    MessageRunContext* run = getCurrentMessageRun();
    if (!run || !run->getRunMessages()) return nullptr;
    ensureMessageTable();
    return run;
}

// Gives the hints that go with a row. Each of them can replace the run's message buffer and its
// current message, so this must come before the row's own text is formatted.
void emitHints(const CatalogEntry& entry)
{
    // An unused place in the row holds 0 and is passed over.
    for (short hint : entry.hints)
        if (hint) emitHintMessage(hint, nullptr);
}

}  // namespace

// ---- Text table ---------------------------------------------------------------------------

void buildMessageTextTable()
{
    // Everything is cleared first, so that a null in the French column below reliably means that
    // no text was given.
    for (auto& entry : messageTable)
        for (const char*& text : entry) text = nullptr;
    // Row i goes to entry i, which is what lets formatEntry fetch its text with the row number.
    for (int i = 0; i < CatalogEntryCount; ++i) messageTable[i][0] = catalogEntries[i].text;
    for (const NamedText& named : namedTexts) messageTable[named.entry][0] = named.text;
    // No French text is built in: each French entry reads as its English one.
    for (auto& entry : messageTable)
        if (!entry[1]) entry[1] = entry[0];
    // Set last, since the flag promises that both columns are filled.
    messageTableBuilt = true;
}

// Returns null for an entry or language out of range, for an entry without a text, and as long as
// the table has not been built. It does not build the table itself; activeRun or a direct call to
// buildMessageTextTable does that.
const char* getMessageTableText(int entry, int language)
{
    if (!messageTableBuilt || entry < 0 || entry >= MessageTableSize || language < 0 ||
        language >= LanguageCount)
        return nullptr;
    return messageTable[entry][language];
}

// The text in the language of the program's configuration, which is read anew on each call, so a
// change of language applies from the next text on.
const char* getMessageTableText(int entry)
{
    const int language = getProgramConfig()->LanguageIndex;
    // An index other than 1 is read as English, so an unexpected value in the configuration still
    // gives a text.
    return getMessageTableText(entry, language == 1 ? 1 : 0);
}

// ---- Finishers ----------------------------------------------------------------------------

namespace {

// Completes the run's current message with the text now in the run's buffer, which must therefore
// have been formatted already. Returns 0 when there is no current message.
int finish(const SpecificLocation* place, int runningNumber, int severity)
{
    MessageRunContext* run = getCurrentMessageRun();
    if (!run || !run->currentMessage) return 0;
    SingleMsgStore* message = run->currentMessage;
    // Passes the message's own number back to it, so the number is not decided here; the emitters
    // set it after this step.
    return message->fillText(place, runningNumber, message->messageNumber, severity, run->messageText);
}

// The store of the run in progress, or null. A result other than null also proves that there is a
// run, and the finish functions rely on that when they ask it for a position.
MsgStore* currentStore()
{
    MessageRunContext* run = getCurrentMessageRun();
    return run ? run->getRunMessages() : nullptr;
}

}  // namespace

// Places the current message as an error at the given location, or at the current position when
// location is null.
int finishErrorMessage(const SpecificLocation* location)
{
    MsgStore* store = currentStore();
    if (!store) return 0;
    const SpecificLocation place = location ? *location : getCurrentMessageRun()->getCurrentPosition();
    // The running number is one more than the errors already in the store: after 3 errors this one
    // becomes number 4. It has to be taken before the message is added, or it would count itself.
    return finish(&place, store->getErrorCount() + 1, SeverityPlaceError);
}

// Finishes the current message as an error tied to a tag and known only by its line, which the
// caller supplies.
int finishTagLineError(int line)
{
    MsgStore* store = currentStore();
    if (!store) return 0;
    SpecificLocation place;
    place.setLines(line, -1);
    return finish(&place, store->getErrorCount() + 1, SeverityTagError);
}

// Finishes the current message as a warning about the current tag. The place is where the tag
// starts, not where the check stands now, and it is numbered among the warnings.
int finishTagWarning()
{
    MsgStore* store = currentStore();
    if (!store) return 0;
    const SpecificLocation place = getCurrentMessageRun()->getTagStart();
    return finish(&place, store->getWarningCount() + 1, SeverityTagWarning);
}

// The counterpart of finishErrorMessage for warnings: the same choice of place, but numbered by
// the count of warnings.
int finishWarningMessage(const SpecificLocation* location)
{
    MsgStore* store = currentStore();
    if (!store) return 0;
    const SpecificLocation place = location ? *location : getCurrentMessageRun()->getCurrentPosition();
    return finish(&place, store->getWarningCount() + 1, SeverityPlaceWarning);
}

// ---- Catalogs -----------------------------------------------------------------------------

int emitErrorMessage(int number, const SpecificLocation* location, const char* t1, const char* t2, int n)
{
    MessageRunContext* run = activeRun();
    if (!run) return 0;
    // Leaves a defined text in the buffer for the case where the message is not built.
    // dropUnbuiltErrors puts the same text there, so both ways end alike.
    formatInto(run, tableText(MsgTextErrorNotSet), {});
    const int row = findEntry(CatalogError, number);
    // Hints come first, so in the store they precede the error they explain. An unknown number has
    // no row and so no hints.
    if (row >= 0) emitHints(catalogEntries[row]);

    // An unknown number gives 0 although an internal-error message is still emitted for it; the
    // result tells whether the catalog knows the number, not whether something was stored.
    const int result = row < 0 ? 0 : 1;
    const int place = row < 0 ? static_cast<int>(AtCurrentPosition) : catalogEntries[row].place;
    // The severity follows the same rule as the switch below, where a tag line leads to
    // SeverityTagError and the other places to SeverityPlaceError. A change to one has to be made
    // in the other.
    if (droppedUnbuilt(run, place == AtTagLine ? SeverityTagError : SeverityPlaceError, number, 0))
        return result;

    // For an unknown number such as 999 the text reads: Internal error for error number 999. No
    // case statement for error number.
    if (row < 0)
        formatInto(run, tableText(MsgTextInternalError), {numberArgument(number)});
    else
        formatEntry(run, row, t1, t2, n);
    SingleMsgStore* message = newMessage(run);
    if (!message) return 0;
    switch (place) {
        // Only a line is passed on, so the caller's location plays no part for these errors.
        case AtTagLine: finishTagLineError(run->getTagStart().getSecondLine()); break;
        case AtCurrentPosition: finishErrorMessage(nullptr); break;
        default: finishErrorMessage(location); break;
    }
    // Set after the finish call, which hands the message's former number through; set here, the
    // catalog number is the one the store receives.
    message->messageNumber = number;
    addToStore(run, message);
    return result;
}

// Counts several identical errors in one step, for a check that would otherwise emit the same
// number again and again. It returns 1 when all of them were counted, and 0 when nothing was done
// and they have to be emitted singly.
int dropUnbuiltErrors(int number, int count)
{
    MessageRunContext* run = activeRun();
    // Without a run, with a count of 0 or less, or for an unknown number the row is -1. An unknown
    // number needs its internal-error text, which only emitErrorMessage provides.
    const int row = run && count > 0 ? findEntry(CatalogError, number) : -1;
    if (row < 0) return 0;
    const CatalogEntry& entry = catalogEntries[row];
    // A row with hints is left to emitErrorMessage, because its hints might still have to be
    // given.
    for (short hint : entry.hints)
        if (hint) return 0;
    const int severity = entry.place == AtTagLine ? SeverityTagError : SeverityPlaceError;
    // If the store refuses, the function returns with the run's slot and buffer untouched.
    if (!run->getRunMessages()->dropsUnbuilt(severity, number, 0, count)) return 0;
    // As emitting the last of them leaves the run.
    run->currentMessage = nullptr;
    // The buffer ends up holding what emitErrorMessage leaves when a message without hints is
    // dropped.
    formatInto(run, tableText(MsgTextErrorNotSet), {});
    return 1;
}

// The emitter for warnings. It differs from emitErrorMessage in remembering a name, in giving some
// warnings only once per name, and in the flags the caller may pass. Returns 1 when a known
// warning was counted or handed to the store, and 0 for an unknown number, a repeated name, no run
// or no memory.
int emitNoteMessage(int flags, int number, const SpecificLocation* location, const char* t1, const char* t2)
{
    MessageRunContext* run = activeRun();
    if (!run) return 0;
    const int row = findEntry(CatalogNote, number);
    // Tested before the hints, so a repeated warning brings up no hints either. Warning 100 for
    // "font" is given once, but is given again for "table"; with an empty or null name it is not
    // held back.
    if (row >= 0 && catalogEntries[row].oncePerName && t1 && *t1 &&
        run->getRunMessages()->hasNamedWarning(number, t1, 1))
        return 0;
    if (row >= 0) emitHints(catalogEntries[row]);

    const int result = row < 0 ? 0 : 1;
    // Only the lowest bit of the caller's flags is used; the others are ignored.
    const int messageFlags = (flags & 1) ? MessageFlagExempt : 0;
    // Must agree with the finish function chosen below: a tag start leads to finishTagWarning, an
    // unknown number to finishErrorMessage, and the rest to finishWarningMessage.
    int severity = SeverityPlaceWarning;
    if (row < 0)
        severity = SeverityPlaceError;
    else if (catalogEntries[row].place == AtTagStart)
        severity = SeverityTagWarning;
    if (droppedUnbuilt(run, severity, number, messageFlags)) return result;

    if (row < 0)
        formatInto(run, tableText(MsgTextInternalWarning), {numberArgument(number)});
    else
        formatEntry(run, row, t1, t2, 0);
    SingleMsgStore* message = newMessage(run);
    if (!message) return 0;
    // Done before the message is handed over, so that the store receives it with its name. The
    // name goes to the pool of the message's owner, or to none when it has no owner.
    message->setName(t1, message->owner ? message->owner->textPool() : nullptr);
    // Added to the flags already there instead of replacing them.
    message->flags |= messageFlags;
    // An unknown warning number is reported as an error at the current position, in keeping with
    // the severity chosen above.
    if (row < 0) {
        finishErrorMessage(nullptr);
    } else {
        switch (catalogEntries[row].place) {
            case AtTagStart: finishTagWarning(); break;
            case AtCurrentPosition: finishWarningMessage(nullptr); break;
            default: finishWarningMessage(location); break;
        }
    }
    // The catalog number is set last, also for an unknown number, so that the stored message shows
    // which number was asked for.
    message->messageNumber = number;
    addToStore(run, message);
    return result;
}

// A warning with no flags, so it is never marked as exempt.
int emitNote(int number, const SpecificLocation* location, const char* t1, const char* t2)
{
    return emitNoteMessage(0, number, location, t1, t2);
}

// Emits a hint if it has not been given yet and its option is on. It returns 1 on every path, so
// the result does not tell whether a hint was added.
int emitHintMessage(int number, const char* text)
{
    MessageRunContext* run = activeRun();
    if (!run) return 1;
    MsgStore* store = run->getRunMessages();
    // A hint is given once per store, however many messages ask for it. Number 226 is excepted
    // because its whole text comes from the caller, so two of them may say different things.
    if (number != 226 && store->hasComment(number, 1)) return 1;
    const int row = findEntry(CatalogHint, number);
    if (row < 0) return 1;
    const int option = catalogEntries[row].option;
    // Option 0 skips the lookup, so such a hint does not depend on the configuration.
    if (option && !numberedOptionOn(run, option)) return 1;
    if (droppedUnbuilt(run, SeverityComment, number, 0)) return 1;

    // The text goes in as t1. Hint 216 uses it twice: with "body" it ends in "belongs in a <body>
    // ... </body> section." Hints without placeholders ignore it.
    formatEntry(run, row, text, nullptr, 0);
    SingleMsgStore* message = newMessage(run);
    if (!message) return 1;
    // Fills the message directly and not through a finish function, because a hint has no place
    // and is numbered among the comments.
    message->fillText(nullptr, store->getCommentCount() + 1, number, SeverityComment, run->messageText);
    addToStore(run, message);
    return 1;
}

// Emits the text that already stands in the run's buffer, so the caller must have written it there
// beforehand. Nothing is formatted here, and no hints are emitted, since either would overwrite
// that text.
int emitDatabaseMessage()
{
    MessageRunContext* run = activeRun();
    if (!run) return 0;
    // The result of the search is used unchecked, so the row with number -1 in the database
    // catalog must stay in the table.
    const CatalogEntry& entry = catalogEntries[findEntry(CatalogDatabase, -1)];
    // Here the severity comes from the row itself, and it is the same value that fillText receives
    // below.
    if (droppedUnbuilt(run, entry.severity, entry.number, 0)) return 1;
    SingleMsgStore* message = newMessage(run);
    if (!message) return 1;
    const SpecificLocation place = run->getTagStart();
    // Numbered by the count of messages, a series separate from those of errors, warnings and
    // comments. The place is the start of the current tag.
    message->fillText(&place, run->getRunMessages()->getMessageCount() + 1, entry.number, entry.severity,
                      run->messageText);
    addToStore(run, message);
    return 1;
}
