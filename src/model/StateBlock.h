// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb4t7
{
/** The saved state: the framework's XML-in-binary block, written byte for byte as
    juce::AudioProcessor::copyXmlToBinary writes it (with no framework code), and read by one linear pass over its bytes.

    The reader accepts exactly this grammar (anything else, or anything over the size limit,
    is refused whole, so half a state never loads):

        block       = "VC2!" length text [anything]
        length      = 32-bit little-endian count of text bytes, 1 to largestSize; a count past
                      the block's end is cut to the block. The block itself is at most
                      largestSize bytes: a real one is 212, and a host that hands over more
                      is refused before anything is read.
        text        = the counted bytes up to the first zero byte, valid UTF-8:
                      ws [declaration ws] element ws
        declaration = "<?" ... "?>"                           (its content is not read)
        element     = "<" name {ws attribute} ws ( "/>" | ">" content "</" name ws ">" )
                      (a closing tag repeats its element's name)
        attribute   = name ws "=" ws ( '"' {char other than " < & | reference} '"'
                                     | "'" {char other than ' < & | reference} "'" )
        content     = {char other than < & | reference | element}
        reference   = "&amp;" | "&lt;" | "&gt;" | "&quot;" | "&apos;"
                    | "&#" decimal digits ";" | "&#x" hexadecimal digits ";"
                      (a character reference names a Unicode character other than 0)
        name        = one or more of: ASCII letter or digit, "_", "-", ":", ".", or any
                      character beyond ASCII
        ws          = any run, possibly empty, of space, tab, line feed, vertical tab, form
                      feed and carriage return

    Comments, CDATA sections, document type declarations, processing instructions other
    than the leading declaration, and references to any other entity are refused: a state
    block never has them, and the framework's own reader mishandles several of them (it
    reads past its text or loops for ever). Only the root element's attributes are read;
    its children and text are checked and skipped.
*/
namespace StateBlock
{
    /** The largest block, and the largest stored length, that is read at all. */
    constexpr int largestSize = 64 * 1024;

    /** One attribute of the root element as it stands in the document, its value with
        every reference replaced by its character.
    */
    struct Attribute
    {
        std::string name;
        std::string value;

        bool operator== (const Attribute& other) const { return name == other.name && value == other.value; }
    };

    /** The root element as read: its tag and its attributes in document order. */
    struct Root
    {
        std::string tag;
        std::vector<Attribute> attributes;
    };

    /** Reads a block; nothing when it is not one the grammar above accepts. */
    std::optional<Root> read (const void* data, int sizeInBytes);

    /** A block holding one empty root element with the given tag and attributes, in the
        given order, each value written by numberText.
    */
    std::vector<char> write (std::string_view tag, const std::vector<std::pair<std::string_view, double>>& attributes);

    /** A double as the framework writes it into an XML attribute: a whole number with one
        decimal ("0.0", "1.0"), anything else in fixed notation with 16 significant digits and
        no trailing zeros ("0.300000011920929"), whatever the locale.
    */
    std::string numberText (double value);
} // namespace StateBlock
} // namespace qb4t7
