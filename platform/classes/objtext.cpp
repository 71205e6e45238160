// Conversions between the binary object image and the object text.
#include "platform/classes/filer.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The four integer tags print as the same plain number, so the text does not record which width
// the stream used.
bool isIntType(TValueType t) { return t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64; }

// Splits at each dot and checks the parts one by one, so "Font.Name" passes, while "Font..Name"
// and "Font." fail because one part is empty. A string without a dot is a single part.
bool isDottedIdent(std::string_view s)
{
    if (s.empty()) return false;
    size_t i = 0;
    while (true) {
        size_t j = s.find('.', i);
        std::string_view part = s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        if (!IsValidIdent(part)) return false;
        if (j == std::string_view::npos) return true;
        i = j + 1;
    }
}

// ---- binary to text ------------------------------------------------------------------------

class BinaryToText {
public:
    BinaryToText(TStream* in, TStream* out) : r_(in), out_(out) {}

    // Reads one root object after the signature. The last flush is needed because put holds text
    // back until more than 64 KB has gathered. If an exception ends the run, whatever is still in
    // the buffer is dropped and the output keeps the earlier flushes.
    void run()
    {
        r_.ReadSignature();
        object(0);
        flush();
    }

private:
    void put(const std::string& s)
    {
        buf_ += s;
        if (buf_.size() > 65536) flush();
    }
    void flush()
    {
        out_->WriteBuffer(buf_.data(), int64_t(buf_.size()));
        buf_.clear();
    }
    void newLine(int indent)
    {
        put("\r\n");
        put(std::string(size_t(indent), ' '));
    }
    // Objects, lists and collections share this one counter, since each of them recurses and a
    // crafted or damaged stream could otherwise exhaust the stack. Callers lower the counter on
    // the way out; an exception skips that, but it also ends the whole conversion.
    void enter()
    {
        if (++depth_ > MaxNesting) throw EReadError("Object stream nested too deeply");
    }

    // Mirrors the stream order: prefix, class, name, a list of properties, then a list of child
    // objects, each list with its own end mark. The text puts the name before the class, so both
    // are read before either is printed. A child at indent 2 may start with "  object Button1:
    // TButton [3]".
    void object(int indent)
    {
        enter();
        uint8_t flags;
        int32_t pos;
        r_.ReadPrefix(flags, pos);
        std::string cls = r_.ReadStr();
        std::string name = r_.ReadStr();
        // Names go into the text without quotes, so one with blanks or symbols in it would change
        // how the text parses. An empty name is allowed and leaves just the class after the
        // keyword.
        if (!IsValidIdent(cls) || (!name.empty() && !IsValidIdent(name)))
            throw EReadError("Invalid stream format");
        put(std::string(size_t(indent), ' '));
        // When both flags are set, "inherited" wins, since the text has room for one keyword.
        put((flags & ffInherited) ? "inherited " : (flags & ffInline) ? "inline " : "object ");
        if (!name.empty()) put(name + ": ");
        put(cls);
        // The position is printed only when the flag says the stream carried one; otherwise pos
        // has no meaning for the text.
        if (flags & ffChildPos) put(" [" + IntToStr(pos) + "]");
        put("\r\n");
        while (!r_.EndOfList()) property(indent + 2);
        r_.ReadListEnd();
        while (!r_.EndOfList()) object(indent + 2);
        r_.ReadListEnd();
        put(std::string(size_t(indent), ' ') + "end\r\n");
        --depth_;
    }

    // Prints "Name = value" on its own line. The name may be dotted, for a property of a
    // sub-object, and is checked because it is written bare.
    void property(int indent)
    {
        std::string name = r_.ReadStr();
        if (!isDottedIdent(name)) throw EReadError("Invalid stream format");
        put(std::string(size_t(indent), ' ') + name + " = ");
        value(indent);
        put("\r\n");
    }

    static std::string floatText(double d)
    {
        if (std::isnan(d)) return "NAN";
        if (std::isinf(d)) return d < 0 ? "-1E9999" : "1E9999";
        std::string s = FloatToStr(d);
        // A whole number would read back as an integer token, so 3 becomes "3.0". Text that
        // already has a point or an exponent, such as "1E20", is left alone.
        if (s.find_first_of(".E") == std::string::npos) s += ".0";
        return s;
    }

    // Control characters and 127 leave the quotes and become #N, and a quote inside the text is
    // doubled. The three characters a, CR, b give 'a'#13'b'. Bytes from 128 up are copied as they
    // are within the quotes, so UTF-8 passes through unchanged.
    void stringValue(const std::string& s)
    {
        if (s.empty()) {
            put("''");
            return;
        }
        std::string t;
        bool quoted = false;
        for (char c : s) {
            unsigned char u = static_cast<unsigned char>(c);
            if (u < 32 || u == 127) {
                if (quoted) t += '\'';
                quoted = false;
                t += "#" + IntToStr(u);
            } else {
                if (!quoted) t += '\'';
                quoted = true;
                t += c;
                if (c == '\'') t += '\'';
            }
        }
        if (quoted) t += '\'';
        put(t);
    }

    // NextValue only looks at the tag. The scalar branches leave it for the matching Read call,
    // while the list, binary, set and collection branches take it themselves with ReadValue before
    // they read what follows.
    void value(int indent)
    {
        TValueType t = r_.NextValue();
        switch (t) {
            case vaList: {
                r_.ReadValue();
                enter();
                put("(");
                while (!r_.EndOfList()) {
                    newLine(indent + 2);
                    value(indent + 2);
                }
                r_.ReadListEnd();
                put(")");
                --depth_;
                break;
            }
            case vaInt8:
            case vaInt16:
            case vaInt32:
            case vaInt64: put(IntToStr(r_.ReadInt64())); break;
            case vaDouble: put(floatText(r_.ReadFloat())); break;
            // The suffix letter keeps the stored type: s for single, c for currency, d for date. A
            // number with a point and no suffix stands for a double.
            case vaSingle: put(floatText(double(r_.ReadSingle())) + "s"); break;
            // Currency is a whole count of ten-thousandths: 123400 in the stream prints as
            // "12.34c".
            case vaCurrency: put(floatText(double(r_.ReadCurrency()) / 10000.0) + "c"); break;
            case vaDate: put(floatText(r_.ReadFloat()) + "d"); break;
            case vaString:
            case vaLString:
            case vaWString: stringValue(r_.ReadString()); break;
            case vaIdent: {
                std::string id = r_.ReadIdent();
                // Identifiers are printed without quotes, so they get the same check as property
                // names; a dotted one is accepted.
                if (!isDottedIdent(id)) throw EReadError("Invalid stream format");
                put(id);
                break;
            }
            case vaFalse:
            case vaTrue:
            case vaNil:
            case vaNull: put(r_.ReadIdent()); break;
            case vaBinary: {
                r_.ReadValue();
                uint8_t bytes[4];
                r_.Read(bytes, 4);
                // The length is four bytes, lowest first, put together by hand so that the result
                // does not depend on the machine's byte order. 10 01 00 00 gives 0x110, which is
                // 272 bytes.
                int64_t n = int64_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                    uint32_t(bytes[3]) << 24);
                // A length beyond what the stream still holds is refused before any of the data is
                // printed.
                if (n > r_.Stream()->Remaining()) throw EReadError("Stream read error");
                put("{");
                static const char hex[] = "0123456789ABCDEF";
                unsigned char chunk[32];
                while (n > 0) {
                    // Lines hold 32 bytes, or 64 hex digits; the last takes what remains. 70 bytes
                    // give lines of 32, 32 and 6.
                    int64_t k = n < 32 ? n : 32;
                    r_.Read(chunk, k);
                    newLine(indent + 2);
                    std::string line;
                    for (int64_t i = 0; i < k; ++i) {
                        line += hex[chunk[i] >> 4];
                        line += hex[chunk[i] & 15];
                    }
                    put(line);
                    n -= k;
                }
                put("}");
                break;
            }
            case vaSet: {
                r_.ReadValue();
                put("[");
                bool first = true;
                // A set has no count: its names follow one another until an empty one, which
                // closes it. A set without members prints as "[]".
                for (std::string n = r_.ReadStr(); !n.empty(); n = r_.ReadStr()) {
                    if (!IsValidIdent(n)) throw EReadError("Invalid stream format");
                    if (!first) put(", ");
                    first = false;
                    put(n);
                }
                put("]");
                break;
            }
            case vaCollection: {
                r_.ReadValue();
                enter();
                put("<");
                while (!r_.EndOfList()) {
                    newLine(indent + 2);
                    put("item");
                    // The index in front of an item is optional. An integer tag here can only be
                    // that index, because the item's own content starts with a list mark.
                    if (isIntType(r_.NextValue())) put(" [" + IntToStr(r_.ReadInt64()) + "]");
                    put("\r\n");
                    r_.ReadListBegin();
                    while (!r_.EndOfList()) property(indent + 4);
                    r_.ReadListEnd();
                    // No line break follows "end", so the closing ">" stands right behind the last
                    // item; a further item begins with its own newLine.
                    put(std::string(size_t(indent + 2), ' ') + "end");
                }
                r_.ReadListEnd();
                put(">");
                --depth_;
                break;
            }
            default: throw EReadError("Invalid property value type");
        }
    }

    TReader r_;
    TStream* out_;
    std::string buf_;
    int depth_ = 0;
};

// ---- text to binary ------------------------------------------------------------------------

enum TokenKind { tkEnd, tkSym, tkIdent, tkStr, tkInt, tkFloat, tkBinary };

// Lexer and recursive parser in one. next() keeps a single token of lookahead in tok_, text_,
// int_, float_ and suffix_; the parsing methods test it, write the matching stream data at once
// and move on. Since nothing is held back to be corrected later, the text's order has to match the
// stream's wherever the parser does not gather values first, as object() does for the header.
class TextToBinary {
public:
    // Takes everything from the stream's current position to its end into memory, and steps over a
    // UTF-8 byte order mark if one is there. Empty input is accepted here and fails in object(),
    // where a keyword is expected.
    TextToBinary(TStream* in, TStream* out) : w_(out)
    {
        int64_t n = in->Remaining();
        src_.resize(size_t(n));
        if (n) in->ReadBuffer(src_.data(), n);
        if (src_.size() >= 3 && src_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    }

    // The first next() loads the lookahead that object() tests. One root object is converted; of
    // the text behind its "end", a single token is scanned and not used.
    void run()
    {
        next();
        w_.WriteSignature();
        object();
    }

private:
    // Reports the line on which the current token began, not the line the scan has reached. Being
    // noreturn, it lets callers carry on below a failed test as if the test had held.
    [[noreturn]] void error(const std::string& msg)
    {
        throw EParserError(msg + " on line " + IntToStr(tokLine_));
    }

    // The token kind is tested too, so the quoted string 'end' is not taken for the keyword.
    bool isKeyword(const char* k) const { return tok_ == tkIdent && SameText(text_, k); }

    void next()
    {
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            if (c == '\n') ++line_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                ++pos_;
            else
                break;
        }
        // Remembered before the token is scanned, because a binary value can run over many lines
        // and raises line_ as it goes.
        tokLine_ = line_;
        text_.clear();
        if (pos_ >= src_.size()) {
            tok_ = tkEnd;
            return;
        }
        char c = src_[pos_];
        auto alpha = [](char ch) {
            return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
        };
        auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
        if (alpha(c)) {
            size_t b = pos_;
            // A dot joins the identifier only when a letter or underscore follows it. "Font.Name"
            // is one token, while in "end." the dot is left as a symbol of its own.
            while (pos_ < src_.size() &&
                   (alpha(src_[pos_]) || digit(src_[pos_]) ||
                    (src_[pos_] == '.' && pos_ + 1 < src_.size() && alpha(src_[pos_ + 1]))))
                ++pos_;
            text_ = src_.substr(b, pos_ - b);
            if (text_.size() > 255) error("Identifier too long");
            tok_ = tkIdent;
            return;
        }
        if (c == '\'' || c == '#') {
            stringToken();
            return;
        }
        // A sign belongs to the number only when a digit or $ comes directly after it. In 'a' +
        // 'b' the plus falls through to the symbol case, where value() uses it to join strings.
        if (digit(c) || c == '$' ||
            ((c == '-' || c == '+') && pos_ + 1 < src_.size() &&
             (digit(src_[pos_ + 1]) || src_[pos_ + 1] == '$'))) {
            numberToken();
            return;
        }
        if (c == '{') {
            binaryToken();
            return;
        }
        ++pos_;
        // Symbol tokens hold exactly one character, which is why the parser can look at text_[0]
        // without testing the length.
        text_ = std::string(1, c);
        tok_ = tkSym;
    }

    // Quoted runs and #N codes that touch each other form one token, so 'a'#13#10'b' is a single
    // string of four characters. A doubled quote inside a run stands for one quote, and a line
    // break inside a run is an error.
    void stringToken()
    {
        std::string s;
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            if (c == '\'') {
                ++pos_;
                while (true) {
                    if (pos_ >= src_.size() || src_[pos_] == '\n' || src_[pos_] == '\r')
                        error("Unterminated string");
                    char d = src_[pos_++];
                    if (d == '\'') {
                        if (pos_ < src_.size() && src_[pos_] == '\'') {
                            s += '\'';
                            ++pos_;
                            continue;
                        }
                        break;
                    }
                    s += d;
                }
            } else if (c == '#') {
                ++pos_;
                uint32_t v = 0;
                int base = 10;
                if (pos_ < src_.size() && src_[pos_] == '$') {
                    base = 16;
                    ++pos_;
                }
                size_t b = pos_;
                while (pos_ < src_.size()) {
                    char d = src_[pos_];
                    int dv = d >= '0' && d <= '9'                 ? d - '0'
                             : base == 16 && d >= 'a' && d <= 'f' ? d - 'a' + 10
                             : base == 16 && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                                  : -1;
                    if (dv < 0) break;
                    v = v * uint32_t(base) + uint32_t(dv);
                    // Testing after every digit also keeps v from overflowing: it is at most
                    // 0x10FFFF before the next multiplication, and sixteen times that still fits
                    // in 32 bits.
                    if (v > 0x10FFFF) error("Invalid character code");
                    ++pos_;
                }
                if (pos_ == b) error("Invalid character code");
                appendCode(s, v);
            } else {
                break;
            }
        }
        text_ = std::move(s);
        tok_ = tkStr;
    }

    // #N below 128 is that byte; above it the character N, written as UTF-8.
    static void appendCode(std::string& s, uint32_t v)
    {
        if (v < 0x80)
            s += char(v);
        else if (v < 0x800) {
            // Two bytes: #233 is 0xE9 and becomes C3 A9.
            s += char(0xC0 | (v >> 6));
            s += char(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            // Three bytes: #8364 is 0x20AC and becomes E2 82 AC.
            s += char(0xE0 | (v >> 12));
            s += char(0x80 | ((v >> 6) & 0x3F));
            s += char(0x80 | (v & 0x3F));
        } else {
            s += char(0xF0 | (v >> 18));
            s += char(0x80 | ((v >> 12) & 0x3F));
            s += char(0x80 | ((v >> 6) & 0x3F));
            s += char(0x80 | (v & 0x3F));
        }
    }

    // Reads an optional sign, then either $ and hex digits, or decimal digits with an optional
    // fraction, exponent and type suffix. Any of those three makes the token a float. The hex
    // branch returns before suffix_ is reset, which is harmless because suffix_ is looked at for
    // float tokens only.
    void numberToken()
    {
        size_t b = pos_;
        if (src_[pos_] == '-' || src_[pos_] == '+') ++pos_;
        if (pos_ < src_.size() && src_[pos_] == '$') {
            ++pos_;
            while (pos_ < src_.size() && std::isxdigit(static_cast<unsigned char>(src_[pos_]))) ++pos_;
            text_ = src_.substr(b, pos_ - b);
            if (!TryStrToInt64(text_, int_)) error("Invalid integer " + text_);
            tok_ = tkInt;
            return;
        }
        bool isFloat = false;
        while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) ++pos_;
        // The point counts only with a digit behind it, so "1." is the integer 1 followed by a dot
        // symbol.
        if (pos_ + 1 < src_.size() && src_[pos_] == '.' &&
            std::isdigit(static_cast<unsigned char>(src_[pos_ + 1]))) {
            isFloat = true;
            ++pos_;
            while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) ++pos_;
        }
        if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
            size_t save = pos_++;
            if (pos_ < src_.size() && (src_[pos_] == '-' || src_[pos_] == '+')) ++pos_;
            if (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) {
                isFloat = true;
                while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) ++pos_;
            } else {
                // An e without digits after it is not an exponent. The scan goes back to it, so
                // "12e" gives the integer 12 and then the identifier "e".
                pos_ = save;
            }
        }
        text_ = src_.substr(b, pos_ - b);
        suffix_ = 0;
        if (pos_ < src_.size() && (src_[pos_] == 's' || src_[pos_] == 'S' || src_[pos_] == 'c' ||
                                   src_[pos_] == 'C' || src_[pos_] == 'd' || src_[pos_] == 'D')) {
            // Setting bit 0x20 turns an ASCII capital into its small letter, so value() has to
            // compare against small letters alone. The suffix is not part of text_, which was cut
            // before it and holds just the number.
            suffix_ = char(src_[pos_] | 0x20);
            ++pos_;
            isFloat = true;
        }
        if (isFloat) {
            if (text_.size() > 400 || !TryStrToFloat(text_, float_))
                error("Invalid floating point number " + text_);
            tok_ = tkFloat;
        } else {
            if (!TryStrToInt64(text_, int_)) error("Invalid integer " + text_);
            tok_ = tkInt;
        }
    }

    // Gathers hex digits in pairs, with half holding the first digit of a pair, or -1 between
    // pairs. "4F" sets half to 4 and then adds the byte 0x4F. White space may stand anywhere, even
    // within a pair, but an odd number of digits is an error. "{}" is an empty value.
    void binaryToken()
    {
        ++pos_;
        std::string bytes;
        int half = -1;
        while (true) {
            if (pos_ >= src_.size()) error("Unterminated binary value");
            char c = src_[pos_++];
            if (c == '}') break;
            if (c == '\n') ++line_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            int v = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (v < 0) error("Invalid binary value");
            if (half < 0)
                half = v;
            else {
                bytes += char(half << 4 | v);
                half = -1;
            }
        }
        if (half >= 0) error("Invalid binary value");
        text_ = std::move(bytes);
        tok_ = tkBinary;
    }

    void expectSym(char c)
    {
        if (tok_ != tkSym || text_[0] != c) error(std::string("'") + c + "' expected");
        next();
    }

    // The text is copied before next(), which clears text_ for the token that follows.
    std::string expectIdent()
    {
        if (tok_ != tkIdent) error("Identifier expected");
        std::string s = text_;
        next();
        return s;
    }

    void enter()
    {
        if (++depth_ > MaxNesting) error("Objects nested too deeply");
    }

    // Accepts "object Name: Class" or just "object Class"; without a colon the first identifier is
    // the class and the name stays empty. The stream wants flags and position first, then class,
    // then name, so nothing is written until the optional [position] has been parsed.
    void object()
    {
        enter();
        uint8_t flags = 0;
        if (isKeyword("inherited"))
            flags = ffInherited;
        else if (isKeyword("inline"))
            flags = ffInline;
        else if (!isKeyword("object"))
            error("'object' expected");
        next();
        std::string name = expectIdent();
        std::string cls;
        if (tok_ == tkSym && text_ == ":") {
            next();
            cls = expectIdent();
        } else {
            cls = name;
            name.clear();
        }
        if (!IsValidIdent(cls) || (!name.empty() && !IsValidIdent(name))) error("Invalid object name");
        int32_t pos = 0;
        if (tok_ == tkSym && text_ == "[") {
            next();
            if (tok_ != tkInt || int_ < INT32_MIN || int_ > INT32_MAX) error("Integer expected");
            pos = int32_t(int_);
            flags |= ffChildPos;
            next();
            expectSym(']');
        }
        w_.WritePrefix(flags, pos);
        w_.WriteStr(cls);
        w_.WriteStr(name);
        // The keywords that open a child or close the object end the property list, so properties
        // must come before children. A property found after a child stops at "'end' expected".
        while (tok_ == tkIdent && !isKeyword("object") && !isKeyword("inherited") && !isKeyword("inline") &&
               !isKeyword("end"))
            property();
        w_.WriteListEnd();
        while (isKeyword("object") || isKeyword("inherited") || isKeyword("inline")) object();
        w_.WriteListEnd();
        if (!isKeyword("end")) error("'end' expected");
        next();
        --depth_;
    }

    void property()
    {
        std::string name = expectIdent();
        w_.WriteStr(name);
        expectSym('=');
        value();
    }

    // Writes one value and leaves the lookahead on the token behind it. Lists and collections
    // recurse and therefore count towards the nesting limit.
    void value()
    {
        switch (tok_) {
            case tkInt:
                w_.WriteInteger(int_);
                next();
                break;
            case tkFloat: {
                switch (suffix_) {
                    case 's': w_.WriteSingle(float(float_)); break;
                    case 'c':
                        // The limit keeps the scaled number within 64 bits: 9.2e14 times 10000 is
                        // 9.2e18, just under the largest int64, about 9.22e18. Infinities and NaN
                        // are refused because llround has no defined result for them.
                        if (!std::isfinite(float_) || std::fabs(float_) > 9.2e14)
                            error("Invalid currency value");
                        w_.WriteCurrency(std::llround(float_ * 10000.0));
                        break;
                    case 'd': w_.WriteDate(float_); break;
                    default: w_.WriteFloat(float_); break;
                }
                next();
                break;
            }
            case tkStr: {
                std::string s = text_;
                next();
                // A long string may be split into parts joined by +, usually over several lines;
                // the parts are put together and written as one value.
                while (tok_ == tkSym && text_ == "+") {
                    next();
                    if (tok_ != tkStr) error("String expected");
                    s += text_;
                    next();
                }
                w_.WriteString(s);
                break;
            }
            case tkIdent:
                w_.WriteIdent(text_);
                next();
                break;
            case tkBinary:
                w_.WriteBinary(text_.data(), int64_t(text_.size()));
                next();
                break;
            case tkSym: {
                char c = text_[0];
                if (c == '[') {
                    next();
                    w_.WriteValue(vaSet);
                    if (tok_ != tkSym || text_ != "]") {
                        while (true) {
                            std::string n = expectIdent();
                            if (!IsValidIdent(n)) error("Identifier expected");
                            w_.WriteStr(n);
                            if (tok_ == tkSym && text_ == ",") {
                                next();
                                continue;
                            }
                            break;
                        }
                    }
                    expectSym(']');
                    // The empty name closes the set; the conversion to text stops reading names at
                    // it.
                    w_.WriteStr(std::string());
                } else if (c == '(') {
                    enter();
                    next();
                    w_.WriteListBegin();
                    // List elements follow one another without separators, as the binary side
                    // prints them one per line.
                    while (!(tok_ == tkSym && text_ == ")")) {
                        if (tok_ == tkEnd) error("')' expected");
                        value();
                    }
                    next();
                    w_.WriteListEnd();
                    --depth_;
                } else if (c == '<') {
                    enter();
                    next();
                    w_.WriteValue(vaCollection);
                    while (!(tok_ == tkSym && text_ == ">")) {
                        if (!isKeyword("item")) error("'item' expected");
                        next();
                        if (tok_ == tkSym && text_ == "[") {
                            next();
                            if (tok_ != tkInt) error("Integer expected");
                            w_.WriteInteger(int_);
                            next();
                            expectSym(']');
                        }
                        w_.WriteListBegin();
                        while (tok_ == tkIdent && !isKeyword("end")) property();
                        if (!isKeyword("end")) error("'end' expected");
                        next();
                        w_.WriteListEnd();
                    }
                    next();
                    w_.WriteListEnd();
                    --depth_;
                } else {
                    error("Invalid property value");
                }
                break;
            }
            case tkEnd: error("Unexpected end of file");
        }
    }

    TWriter w_;
    std::string src_;
    size_t pos_ = 0;
    int line_ = 1;
    int tokLine_ = 1;
    TokenKind tok_ = tkEnd;
    // Holds the identifier, the decoded string, the raw bytes, the number's digits or the single
    // symbol, depending on tok_. int_ is meaningful for tkInt only, float_ and suffix_ for tkFloat
    // only.
    std::string text_;
    int64_t int_ = 0;
    double float_ = 0;
    char suffix_ = 0;
    int depth_ = 0;
};

}  // namespace

void ObjectBinaryToText(TStream* Input, TStream* Output) { BinaryToText(Input, Output).run(); }

void ObjectTextToBinary(TStream* Input, TStream* Output) { TextToBinary(Input, Output).run(); }

// The resource header is read first, which leaves the stream at the object image that the plain
// conversion expects.
void ObjectResourceToText(TStream* Input, TStream* Output)
{
    Input->ReadResHeader();
    ObjectBinaryToText(Input, Output);
}

void ObjectTextToResource(TStream* Input, TStream* Output)
{
    // The header carries the size of the image and the root's class, neither of which is known
    // before the text has been converted, so the image is built in memory first. A syntax error in
    // the text therefore leaves Output untouched.
    TMemoryStream ms;
    ObjectTextToBinary(Input, &ms);
    // The resource is named after the root's class.
    ms.SetPosition(4);
    std::string cls;
    {
        TReader r(&ms);
        uint8_t flags;
        int32_t pos;
        r.ReadPrefix(flags, pos);
        cls = r.ReadStr();
    }
    WriteResHeader(Output, cls, uint32_t(ms.Size()));
    ms.SetPosition(0);
    Output->CopyFrom(&ms, ms.Size());
}

// Looks at up to 16 bytes and puts the position back, so the caller can start converting right
// away. Text is recognised by its first word after an optional byte order mark and blanks; if
// those push the keyword out of the 16 bytes, the answer is sofUnknown.
TStreamOriginalFormat TestStreamFormat(TStream* Stream)
{
    int64_t pos = Stream->Position();
    char buf[16] = {};
    int64_t n = Stream->Read(buf, sizeof buf);
    Stream->SetPosition(pos);
    if (n >= 4 && std::memcmp(buf, FilerSignature, 4) == 0) return sofBinary;
    // 0xFF 0x0A opens a resource header. The cast matters where char is signed, as a plain buf[0]
    // would then compare as -1.
    if (n >= 2 && static_cast<unsigned char>(buf[0]) == 0xFF && buf[1] == 0x0A) return sofBinary;
    std::string s(buf, size_t(n));
    if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    std::string w = LowerCase(s.substr(i));
    if (w.compare(0, 6, "object") == 0 || w.compare(0, 9, "inherited") == 0 || w.compare(0, 6, "inline") == 0)
        return sofText;
    return sofUnknown;
}
