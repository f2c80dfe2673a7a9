// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "StateBlock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qb4t7::StateBlock
{
namespace
{
    constexpr std::uint32_t magic = 0x21324356; // "VC2!" read as a little-endian number

    // Assembles the four bytes lowest first, so the result does not depend on the machine's byte
    // order. read uses it for the magic at offset 0 and the stored length at offset 4.
    std::uint32_t littleEndian32 (const unsigned char* bytes) noexcept
    {
        return static_cast<std::uint32_t> (bytes[0]) | (static_cast<std::uint32_t> (bytes[1]) << 8)
               | (static_cast<std::uint32_t> (bytes[2]) << 16) | (static_cast<std::uint32_t> (bytes[3]) << 24);
    }

    /** True when the bytes are UTF-8 without overlong forms, surrogates or code points past
        U+10FFFF: the framework's text functions trust their input and read past the end
        of anything else.
    */
    bool isValidUtf8 (std::string_view text)
    {
        const auto* p = reinterpret_cast<const unsigned char*> (text.data());
        const auto* const end = p + text.size();

        while (p < end)
        {
            // A byte below 0x80 is a whole character and needs no further check.
            const auto lead = *p++;

            if (lead < 0x80)
                continue;

            // The lead byte's high bits give the number of continuation bytes. A stray
            // continuation byte (10xxxxxx), or any lead of 0xf8 or above, matches no branch and
            // fails.
            int following = 0;
            std::uint32_t codePoint = 0;
            std::uint32_t smallest = 0;

            if ((lead & 0xe0) == 0xc0)
            {
                following = 1;
                codePoint = lead & 0x1fu;
                // smallest is the least code point that needs this many bytes, so overlong forms
                // fail: 0xc0 0x80 decodes to 0, which is below 0x80.
                smallest = 0x80;
            }
            else if ((lead & 0xf0) == 0xe0)
            {
                following = 2;
                codePoint = lead & 0x0fu;
                smallest = 0x800;
            }
            else if ((lead & 0xf8) == 0xf0)
            {
                following = 3;
                codePoint = lead & 0x07u;
                smallest = 0x10000;
            }
            else
            {
                return false;
            }

            // A sequence cut off by the end of the text fails here, before any byte past the end
            // is read.
            if (end - p < following)
                return false;

            for (int i = 0; i < following; ++i)
            {
                const auto next = *p++;

                if ((next & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (next & 0x3fu);
            }

            // For example, 0xed 0xa0 0x80 decodes to 0xd800, a surrogate, and 0xf4 0x90 0x80 0x80
            // decodes to 0x110000, one past the limit; both fail.
            if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;
        }

        return true;
    }

    // The caller passes only code points from 1 to 0x10ffff outside the surrogates. For example,
    // 0xe9 becomes 0xc3 0xa9.
    void appendUtf8 (std::string& out, std::uint32_t codePoint)
    {
        if (codePoint < 0x80)
        {
            out += static_cast<char> (codePoint);
        }
        else if (codePoint < 0x800)
        {
            out += static_cast<char> (0xc0 | (codePoint >> 6));
            out += static_cast<char> (0x80 | (codePoint & 0x3f));
        }
        else if (codePoint < 0x10000)
        {
            out += static_cast<char> (0xe0 | (codePoint >> 12));
            out += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
            out += static_cast<char> (0x80 | (codePoint & 0x3f));
        }
        else
        {
            out += static_cast<char> (0xf0 | (codePoint >> 18));
            out += static_cast<char> (0x80 | ((codePoint >> 12) & 0x3f));
            out += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
            out += static_cast<char> (0x80 | (codePoint & 0x3f));
        }
    }

    // Space, plus '\t' through '\r': tab, line feed, vertical tab, form feed and carriage return.
    bool isSpace (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    bool isNameChar (char c)
    {
        const auto byte = static_cast<unsigned char> (c);
        // Each byte from 0x80 up counts, so a name with multi-byte characters is taken byte by
        // byte; the whole text was checked as UTF-8 before the Reader sees it.
        return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool equalsIgnoringAsciiCase (std::string_view a, std::string_view b)
    {
        const auto lower = [] (char c)
        { return (c >= 'A' && c <= 'Z') ? static_cast<char> (c - 'A' + 'a') : c; };

        return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [&] (char x, char y)
                                                   { return lower (x) == lower (y); });
    }

    // Returns -1 for any character that is not a digit in the base, which ends the digit loop in
    // readReference; letters count only in base 16.
    int digitValue (char c, int base)
    {
        if (c >= '0' && c <= '9')
            return c - '0';

        if (base == 16 && c >= 'a' && c <= 'f')
            return c - 'a' + 10;

        if (base == 16 && c >= 'A' && c <= 'F')
            return c - 'A' + 10;

        return -1;
    }

    /** The grammar of StateBlock.h over validated UTF-8 text, one character at a time and
        never backwards. Characters beyond ASCII only ever appear in names and text, so the
        reader can step through the bytes.
    */
    class Reader
    {
    public:
        explicit Reader (std::string_view textToRead) : text (textToRead) {}

        std::optional<Root> readDocument()
        {
            skipSpace();

            if (startsWith ("<?"))
            {
                // The search starts after "<?", so "<?>" is not taken as a closed declaration.
                const auto close = text.find ("?>", position + 2);

                if (close == std::string_view::npos)
                    return {};

                position = close + 2;
                skipSpace();
            }

            Root root;
            std::string_view rootName;
            bool isEmpty = false;

            if (! readStartTag (rootName, &root.attributes, isEmpty))
                return {};

            root.tag = std::string (rootName);

            // A root written as "/>" has no content and no closing tag to skip.
            if (! isEmpty && ! skipContent (rootName))
                return {};

            skipSpace();

            // Anything after the root other than whitespace, such as a second element or stray
            // text, refuses the whole block.
            if (position != text.size())
                return {};

            return root;
        }

    private:
        bool atEnd() const { return position >= text.size(); }
        // Returns '\0' past the end. This cannot be confused with a character of the text, because
        // read ends the text at its first zero byte.
        char peek (size_t ahead = 0) const { return position + ahead < text.size() ? text[position + ahead] : '\0'; }
        bool startsWith (std::string_view prefix) const { return text.substr (position, prefix.size()) == prefix; }

        void skipSpace()
        {
            while (! atEnd() && isSpace (text[position]))
                ++position;
        }

        bool expect (char c)
        {
            if (peek() != c || atEnd())
                return false;

            ++position;
            return true;
        }

        // Returns an empty view when the current character cannot start a name; every caller
        // treats empty as failure.
        std::string_view readName()
        {
            const auto start = position;

            while (! atEnd() && isNameChar (text[position]))
                ++position;

            return text.substr (start, position - start);
        }

        /** "<" name, its attributes (kept when attributes is not null), then "/>" or ">". */
        bool readStartTag (std::string_view& name, std::vector<Attribute>* attributes, bool& isEmpty)
        {
            if (! expect ('<'))
                return false;

            name = readName();

            if (name.empty())
                return false;

            // Each pass either ends the tag or reads one attribute. Whitespace between attributes
            // may be empty, so a="1"b="2" is accepted.
            for (;;)
            {
                skipSpace();

                if (startsWith ("/>"))
                {
                    position += 2;
                    isEmpty = true;
                    return true;
                }

                if (expect ('>'))
                {
                    isEmpty = false;
                    return true;
                }

                const auto attributeName = readName();

                if (attributeName.empty())
                    return false;

                skipSpace();

                if (! expect ('='))
                    return false;

                skipSpace();
                std::string value;

                // When attributes is null (tags inside the root), values are still checked but not
                // copied.
                if (! readQuoted (attributes != nullptr ? &value : nullptr))
                    return false;

                // Names are not compared with earlier ones, so a repeated name is appended again,
                // in document order.
                if (attributes != nullptr)
                    attributes->push_back ({ std::string (attributeName), std::move (value) });
            }
        }

        bool readQuoted (std::string* value)
        {
            // The opening quote is remembered, so the other kind may appear inside: 'a"b' reads as
            // a"b.
            const auto quote = peek();

            if (quote != '"' && quote != '\'')
                return false;

            ++position;

            for (;;)
            {
                if (atEnd())
                    return false;

                const auto c = text[position];

                if (c == quote)
                {
                    ++position;
                    return true;
                }

                if (c == '<')
                    return false;

                // readReference moves the position past the whole reference, so the step at the
                // end of the loop is skipped.
                if (c == '&')
                {
                    if (! readReference (value))
                        return false;

                    continue;
                }

                if (value != nullptr)
                    *value += c;

                ++position;
            }
        }

        /** One reference, its character appended to out when out is not null. */
        bool readReference (std::string* out)
        {
            // Precondition: the position is on the '&'.
            ++position; // the '&'

            if (expect ('#'))
            {
                const auto base = (peek() == 'x' || peek() == 'X') ? 16 : 10;

                if (base == 16)
                    ++position;

                std::uint32_t codePoint = 0;
                int digits = 0;

                // The loop stops at the first character that is not a digit; at the end of the
                // text, peek gives '\0', which digitValue rejects.
                for (int digit; (digit = digitValue (peek(), base)) >= 0; ++position, ++digits)
                {
                    codePoint = codePoint * static_cast<std::uint32_t> (base) + static_cast<std::uint32_t> (digit);

                    // Checking after every digit keeps the value far inside 32 bits: "&#1114112;"
                    // reaches 0x110000 and fails at its last digit.
                    if (codePoint > 0x10ffff)
                        return false;
                }

                // This refuses "&#;" (no digits), "&#0;", "&#xD800;" (a surrogate) and a reference
                // with no closing ';'.
                if (digits == 0 || ! expect (';') || codePoint == 0 || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                    return false;

                if (out != nullptr)
                    appendUtf8 (*out, codePoint);

                return true;
            }

            // Each name includes its ';', so a match consumes the whole reference.
            static constexpr std::pair<std::string_view, char> predefined[] = {
                { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' }
            };

            for (const auto& [entity, character] : predefined)
            {
                if (equalsIgnoringAsciiCase (text.substr (position, entity.size()), entity))
                {
                    position += entity.size();

                    if (out != nullptr)
                        *out += character;

                    return true;
                }
            }

            // Any other entity name, or a lone '&', refuses the block.
            return false;
        }

        /** The content of an element whose start tag has been read, up to and including
            its closing tag, with every element inside it.
        */
        bool skipContent (std::string_view outerName)
        {
            // A stack of the names of open elements: each non-empty start tag is pushed, and each
            // matching closing tag pops. For "<a><b/></a>", "<b/>" is never pushed and "</a>"
            // empties the stack.
            std::vector<std::string_view> open { outerName };

            while (! open.empty())
            {
                if (atEnd())
                    return false;

                const auto c = text[position];

                if (c == '&')
                {
                    if (! readReference (nullptr))
                        return false;
                }
                else if (c == '<' && peek (1) == '/')
                {
                    position += 2;

                    // A closing tag must name the innermost open element, so "<a><b></a>" fails.
                    if (readName() != open.back())
                        return false;

                    skipSpace();

                    if (! expect ('>'))
                        return false;

                    open.pop_back();
                }
                else if (c == '<')
                {
                    std::string_view name;
                    bool isEmpty = false;

                    // "<!" (comments, CDATA, document types) and "<?" fail here, because neither
                    // '!' nor '?' can start a name.
                    if (! readStartTag (name, nullptr, isEmpty))
                        return false;

                    if (! isEmpty)
                        open.push_back (name);
                }
                else
                {
                    // A text byte, possibly part of a multi-byte character, is stepped over one
                    // byte at a time.
                    ++position;
                }
            }

            return true;
        }

        // These are views into the caller's buffer, so the Reader must not outlive the data passed
        // to read.
        const std::string_view text;
        size_t position = 0;
    };
} // namespace

std::optional<Root> read (const void* data, int sizeInBytes)
{
    // More than the 8 header bytes is required, so at least one byte of text exists.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > largestSize)
        return {};

    const auto* const bytes = static_cast<const unsigned char*> (data);

    if (littleEndian32 (bytes) != magic)
        return {};

    // Counts of 0 and counts above largestSize are refused, including any count that turns
    // negative in this cast.
    const auto storedLength = static_cast<int> (littleEndian32 (bytes + 4));

    if (storedLength <= 0 || storedLength > largestSize)
        return {};

    const auto* const start = static_cast<const char*> (data) + 8;
    // The stored count is cut to the bytes actually present. A 212-byte block with a count of 203
    // gives min (204, 203) = 203.
    const auto available = static_cast<size_t> (std::min (sizeInBytes - 8, storedLength));
    // The text ends at the first zero byte in range, so the zero that write appends, and anything
    // after it, is never parsed.
    const auto* const zero = static_cast<const char*> (std::memchr (start, 0, available));
    const std::string_view text (start, zero != nullptr ? static_cast<size_t> (zero - start) : available);

    if (! isValidUtf8 (text))
        return {};

    return Reader (text).readDocument();
}

std::string numberText (double value)
{
    // Whole numbers keep one decimal; anything else is written in fixed notation with 16
    // significant digits, trailing zeros removed, as the framework writes a double attribute.
    // A state block holds normalised values, 0 to 1, none of them below 0.001 but 0.
    const auto magnitude = std::abs (value);

    // Outside this range, to_chars picks the shorter of fixed and scientific notation: 1e6 becomes
    // "1e+06".
    if (! std::isfinite (value) || magnitude >= 1.0e6 || (magnitude <= 1.0e-5 && value != 0.0))
    {
        // Never a normalised value: the shortest text that reads back as the same double.
        char text[32];
        const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
        return { text, end };
    }

    const auto decimals = [magnitude]
    {
        // Whole numbers get one decimal: 0.0 becomes "0.0" and 1.0 becomes "1.0".
        if (magnitude == std::floor (magnitude))
            return 1;

        // 16 significant digits: the decimals for the value's decade.
        constexpr double decades[] = { 1.0e-4, 1.0e-3, 1.0e-2, 1.0e-1, 1.0, 1.0e1, 1.0e2, 1.0e3, 1.0e4, 1.0e5 };
        // The count is 20 minus the number of decades the value reaches. For 0.3f widened to
        // double, that is 16 decimals, giving "0.3000000119209290" before trimming and
        // "0.300000011920929" after.
        int places = 20;
        for (const auto decade : decades)
            if (magnitude >= decade)
                --places;
        return places;
    }();

    char text[64];
    // 64 bytes holds the longest case: a value just under 1e6 with 10 decimals, or one just over
    // 1e-5 with 19 decimals, plus the sign.
    auto* end = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, decimals).ptr;

    // At least one decimal is always written, so trimming stops at "x.0" or at a non-zero digit
    // and never passes the '.'.
    while (end[-1] == '0' && end[-2] != '.')
        --end;

    return { text, end };
}

std::vector<char> write (std::string_view tag, const std::vector<std::pair<std::string_view, double>>& attributes)
{
    // The declaration, a space, then the root's opening; read skips the declaration and the
    // whitespace after it.
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?> <)";
    text += tag;

    for (const auto& [name, value] : attributes)
    {
        text += ' ';
        text += name;
        text += "=\"";
        text += numberText (value);
        text += '"';
    }

    text += "/>";

    // "VC2!", the text's length, the text and a zero byte.
    std::vector<char> block (8 + text.size() + 1, '\0');
    const auto length = static_cast<std::uint32_t> (text.size());
    std::memcpy (block.data(), "VC2!", 4);

    // The length is written lowest byte first, matching littleEndian32: 203 becomes 0xcb 0 0 0.
    for (int i = 0; i < 4; ++i)
        block[static_cast<size_t> (4 + i)] = static_cast<char> ((length >> (8 * i)) & 0xff);

    // The final zero byte is left over from the vector's initial fill.
    std::memcpy (block.data() + 8, text.data(), text.size());
    return block;
}
} // namespace qb4t7::StateBlock
