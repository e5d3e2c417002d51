// The pieces of the plain XML form that both quick passes read alike, the one over text (plain_xml_scan.h) and the
// one over UTF-8 bytes (plain_xml_events.h): names, white space, the declaration, comments and references. Each
// step takes the pass's place and end, for units of either width, and throws NotPlain where the text leaves the
// plain form; the pass catches it and gives up.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace sorel::plain_xml {

// Thrown inside a pass when the text leaves the plain form or is not well-formed.
struct NotPlain {};

[[noreturn]] inline void giveUp() { throw NotPlain{}; }

template <class Unit>
constexpr unsigned code(Unit c)
{
    return static_cast<std::make_unsigned_t<Unit>>(c);
}

template <class Unit>
constexpr bool isSpace(Unit c)
{
    return c == Unit(' ') || c == Unit('\t') || c == Unit('\n') || c == Unit('\r');
}

// Of the ASCII characters, 1 for those that may begin a name, 2 for those that may only follow.
inline constexpr auto nameCharacters = [] {
    std::array<unsigned char, 128> table{};
    for (char c = 'a'; c <= 'z'; ++c)
        table[size_t(c)] = table[size_t(c - 'a' + 'A')] = 1;
    table['_'] = 1;
    for (char c = '0'; c <= '9'; ++c)
        table[size_t(c)] = 2;
    table['-'] = table['.'] = 2;
    return table;
}();

template <class Unit>
constexpr bool isNameStart(Unit c)
{
    return code(c) < 128 && nameCharacters[code(c)] == 1;
}

template <class Unit>
constexpr bool isNameChar(Unit c)
{
    return code(c) < 128 && nameCharacters[code(c)] != 0;
}

// Whether `name` begins with "xml" in any case, a prefix XML reserves.
template <class Unit>
constexpr bool isReservedName(const Unit* name, size_t size)
{
    return size >= 3 && (code(name[0]) | 0x20) == 'x' && (code(name[1]) | 0x20) == 'm' && (code(name[2]) | 0x20) == 'l';
}

constexpr bool allowedCodePoint(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

template <class Unit>
bool startsWith(const Unit* at, const Unit* end, std::string_view ascii)
{
    if (size_t(end - at) < ascii.size())
        return false;
    for (size_t i = 0; i < ascii.size(); ++i)
        if (at[i] != Unit(ascii[i]))
            return false;
    return true;
}

template <class Unit>
void expect(const Unit*& at, const Unit* end, std::string_view ascii)
{
    if (!startsWith(at, end, ascii))
        giveUp();
    at += ascii.size();
}

template <class Unit>
bool skipSpace(const Unit*& at, const Unit* end)
{
    const Unit* from = at;
    while (at < end && isSpace(*at))
        ++at;
    return at != from;
}

// Passes `=` and the opening quote of a value, with the white space around; the quote.
template <class Unit>
Unit valueQuote(const Unit*& at, const Unit* end)
{
    skipSpace(at, end);
    if (at == end || *at != Unit('='))
        giveUp();
    ++at;
    skipSpace(at, end);
    if (at == end || (*at != Unit('"') && *at != Unit('\'')))
        giveUp();
    return *at++;
}

// Whether the `= "…"` of the declaration, whose values are ASCII without references, is `wanted` (in any case
// with `anyCase`).
template <class Unit>
bool quotedValueIs(const Unit*& at, const Unit* end, std::string_view wanted, bool anyCase = false)
{
    const Unit quote = valueQuote(at, end);
    const Unit* from = at;
    while (at < end && *at != quote && *at != Unit('<') && *at != Unit('&') && code(*at) >= 0x20 && code(*at) < 0x80)
        ++at;
    if (at == end || *at != quote)
        giveUp();
    const size_t size = size_t(at++ - from);
    if (size != wanted.size())
        return false;
    for (size_t i = 0; i < size; ++i) {
        const unsigned c = code(from[i]);
        if (c != unsigned(wanted[i]) && !(anyCase && (c | 0x20) == (unsigned(wanted[i]) | 0x20) && (c | 0x20) >= 'a'
                                           && (c | 0x20) <= 'z'))
            return false;
    }
    return true;
}

// `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>` from its "<?xml", the last two optional.
template <class Unit>
void declaration(const Unit*& at, const Unit* end)
{
    at += 5;
    skipSpace(at, end);
    expect(at, end, "version");
    if (!quotedValueIs(at, end, "1.0"))
        giveUp();
    bool spaced = skipSpace(at, end);
    if (spaced && startsWith(at, end, "encoding")) {
        at += 8;
        if (!quotedValueIs(at, end, "utf-8", true))
            giveUp();
        spaced = skipSpace(at, end);
    }
    if (spaced && startsWith(at, end, "standalone")) {
        at += 10;
        const Unit* value = at;
        if (!quotedValueIs(at, end, "yes")) {
            at = value;
            if (!quotedValueIs(at, end, "no"))
                giveUp();
        }
        skipSpace(at, end);
    }
    expect(at, end, "?>");
}

// A comment from its "<!--"; `pass` passes one character that XML allows.
template <class Unit, class Pass>
void comment(const Unit*& at, const Unit* end, Pass pass)
{
    at += 4;
    while (at < end) {
        if (*at == Unit('-') && at + 1 < end && at[1] == Unit('-')) {
            if (at + 2 == end || at[2] != Unit('>'))
                giveUp();
            at += 3;
            return;
        }
        pass();
    }
    giveUp();
}

// White space and comments outside the root element.
template <class Unit, class Pass>
void misc(const Unit*& at, const Unit* end, Pass pass)
{
    for (;;) {
        skipSpace(at, end);
        if (!startsWith(at, end, "<!--"))
            return;
        comment(at, end, pass);
    }
}

// The character of a reference from its "&". A carriage return written as a reference stays one, unlike a
// written one, and is left to the full reader with the entities other than the five predefined.
template <class Unit>
char32_t reference(const Unit*& at, const Unit* end)
{
    ++at;
    if (at < end && *at == Unit('#')) {
        ++at;
        const bool hex = at < end && *at == Unit('x');
        if (hex)
            ++at;
        char32_t value = 0;
        const Unit* digits = at;
        for (; at < end && *at != Unit(';'); ++at) {
            const unsigned c = code(*at);
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = int(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = int(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = int(c - 'A' + 10);
            if (digit < 0 || value > 0x10FFFF)
                giveUp();
            value = value * (hex ? 16 : 10) + char32_t(digit);
        }
        if (at == end || at == digits || !allowedCodePoint(value) || value == 0xD)
            giveUp();
        ++at;
        return value;
    }
    static constexpr std::pair<std::string_view, char32_t> entities[] = {
        {"amp;", U'&'}, {"lt;", U'<'}, {"gt;", U'>'}, {"quot;", U'"'}, {"apos;", U'\''}};
    for (const auto& [entity, replacement] : entities)
        if (startsWith(at, end, entity)) {
            at += entity.size();
            return replacement;
        }
    giveUp();
}

} // namespace sorel::plain_xml
