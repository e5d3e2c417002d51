#include "core/services/importers/indented_xml_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace sorel {

namespace {

// The largest piece of a text escaped with one check of the room: a long text does not ask for six times its size.
constexpr size_t chunkUnits = 1 << 16;

// The bytes of a number: a sign and ten digits.
constexpr size_t numberBytes = 11;

char* copied(char* at, std::string_view bytes)
{
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

// Room that a line feed and indentation take beyond their own bytes: up to eight levels are stored at once.
constexpr size_t indentSlack = 16;

// A line feed and the indentation of `level`, with `indentSlack` bytes of room beyond them.
char* indented(char* at, size_t level)
{
    static constexpr char spaces[indentSlack + 1] = "                ";
    *at++ = '\n';
    if (2 * level <= indentSlack)
        std::memcpy(at, spaces, indentSlack);
    else
        std::memset(at, ' ', 2 * level);
    return at + 2 * level;
}

} // namespace

IndentedXmlWriter::IndentedXmlWriter(size_t expectedBytes)
    : out_(qsizetype(expectedBytes), Qt::Uninitialized)
    , data_(out_.data())
    , capacity_(expectedBytes)
{
}

void IndentedXmlWriter::grow(size_t bytes)
{
    capacity_ = std::max(capacity_ * 2, used_ + bytes);
    out_.resize(qsizetype(capacity_));
    data_ = out_.data();
}

char* IndentedXmlWriter::finishStartTag(char* at, bool contents, bool& hadText)
{
    hadText = wroteText_;
    wroteText_ = contents;
    if (!inStartTag_)
        return at;
    if (inEmptyElement_) {
        *at++ = '/';
        *at++ = '>';
        open_.pop_back();
        lastWasStartTag_ = false;
    } else {
        *at++ = '>';
    }
    inStartTag_ = inEmptyElement_ = false;
    return at;
}

char* IndentedXmlWriter::openTag(std::string_view name, size_t more)
{
    char* at = room(2 + 1 + 2 * open_.size() + indentSlack + 1 + name.size() + more);
    bool hadText = false;
    at = finishStartTag(at, false, hadText);
    if (!hadText)
        at = indented(at, open_.size());
    *at++ = '<';
    return copied(at, name);
}

char* IndentedXmlWriter::closeTextElement(char* at, std::string_view name)
{
    *at++ = '<';
    *at++ = '/';
    at = copied(at, name);
    *at++ = '>';
    inStartTag_ = inEmptyElement_ = lastWasStartTag_ = wroteText_ = false;
    return at;
}

void IndentedXmlWriter::startDocument()
{
    static constexpr std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    bool hadText = false;
    char* at = finishStartTag(room(2 + declaration.size()), false, hadText);
    finish(copied(at, declaration));
}

void IndentedXmlWriter::startElement(std::string_view name)
{
    finish(openTag(name, 0));
    open_.push_back(name);
    inStartTag_ = lastWasStartTag_ = true;
}

void IndentedXmlWriter::emptyElement(std::string_view name)
{
    startElement(name);
    inEmptyElement_ = true;
}

void IndentedXmlWriter::attribute(std::string_view name, std::string_view ascii)
{
    char* at = room(name.size() + 4 + 6 * ascii.size());
    *at++ = ' ';
    at = copied(at, name);
    *at++ = '=';
    *at++ = '"';
    at = escaped(at, ascii, true);
    *at++ = '"';
    finish(at);
}

void IndentedXmlWriter::attribute(std::string_view name, int value)
{
    char* at = room(name.size() + 4 + numberBytes);
    *at++ = ' ';
    at = copied(at, name);
    *at++ = '=';
    *at++ = '"';
    at = number(at, value);
    *at++ = '"';
    finish(at);
}

void IndentedXmlWriter::characters(QStringView text)
{
    bool hadText = false;
    finish(finishStartTag(room(2), true, hadText));
    while (!text.isEmpty()) {
        qsizetype units = std::min(text.size(), qsizetype(chunkUnits));
        // A surrogate pair stays within one piece.
        if (units < text.size() && QChar::isHighSurrogate(text[units - 1].unicode()))
            --units;
        finish(encoded(room(6 * size_t(units)), text.first(units)));
        text = text.sliced(units);
    }
}

void IndentedXmlWriter::characters(std::string_view utf8)
{
    bool hadText = false;
    finish(finishStartTag(room(2), true, hadText));
    while (!utf8.empty()) {
        const size_t bytes = std::min(utf8.size(), chunkUnits);
        finish(escaped(room(6 * bytes), utf8.substr(0, bytes), false));
        utf8.remove_prefix(bytes);
    }
}

void IndentedXmlWriter::characters(int value)
{
    bool hadText = false;
    char* at = finishStartTag(room(2 + numberBytes), true, hadText);
    finish(number(at, value));
}

void IndentedXmlWriter::endElement()
{
    if (open_.empty())
        return;
    if (inStartTag_ && !inEmptyElement_) {
        char* at = room(2);
        *at++ = '/';
        *at++ = '>';
        finish(at);
        lastWasStartTag_ = inStartTag_ = false;
        open_.pop_back();
        return;
    }
    bool hadText = false;
    finish(finishStartTag(room(2), false, hadText));
    if (open_.empty())
        return;
    const std::string_view name = open_.back();
    char* at = room(1 + 2 * open_.size() + indentSlack + 3 + name.size());
    if (!hadText && !lastWasStartTag_)
        at = indented(at, open_.size() - 1);
    lastWasStartTag_ = false;
    *at++ = '<';
    *at++ = '/';
    at = copied(at, name);
    *at++ = '>';
    finish(at);
    open_.pop_back();
}

void IndentedXmlWriter::textElement(std::string_view name, QStringView text)
{
    if (size_t(text.size()) > chunkUnits) {
        startElement(name);
        characters(text);
        endElement();
        return;
    }
    char* at = openTag(name, 1 + 6 * size_t(text.size()) + 3 + name.size());
    *at++ = '>';
    at = encoded(at, text);
    finish(closeTextElement(at, name));
}

void IndentedXmlWriter::textElement(std::string_view name, std::string_view ascii)
{
    if (ascii.size() > chunkUnits) {
        startElement(name);
        characters(ascii);
        endElement();
        return;
    }
    char* at = openTag(name, 1 + 6 * ascii.size() + 3 + name.size());
    *at++ = '>';
    at = escaped(at, ascii, false);
    finish(closeTextElement(at, name));
}

void IndentedXmlWriter::textElement(std::string_view name, int value)
{
    char* at = openTag(name, 1 + numberBytes + 3 + name.size());
    *at++ = '>';
    at = number(at, value);
    finish(closeTextElement(at, name));
}

QByteArray IndentedXmlWriter::endDocument()
{
    while (!open_.empty())
        endElement();
    char* at = room(1);
    *at++ = '\n';
    finish(at);
    out_.resize(qsizetype(used_));
    data_ = nullptr;
    capacity_ = used_ = 0;
    return std::move(out_);
}

char* IndentedXmlWriter::encoded(char* at, QStringView text)
{
    // Most texts are ASCII: those units go straight in, the others through UTF-8 code points.
    const char16_t* units = text.utf16();
    const char16_t* const end = units + text.size();
    while (units < end) {
        const char16_t c = *units++;
        if (c < 0x80) {
            if (c == u'<' || c == u'>' || c == u'&' || c == u'"') {
                const char ascii = char(c);
                at = escaped(at, std::string_view(&ascii, 1), false);
            } else {
                *at++ = char(c);
            }
            continue;
        }
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && units < end && QChar::isLowSurrogate(*units))
            code = QChar::surrogateToUcs4(c, *units++);
        if (code < 0x800) {
            *at++ = char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            *at++ = char(0xE0 | (code >> 12));
            *at++ = char(0x80 | ((code >> 6) & 0x3F));
        } else {
            *at++ = char(0xF0 | (code >> 18));
            *at++ = char(0x80 | ((code >> 12) & 0x3F));
            *at++ = char(0x80 | ((code >> 6) & 0x3F));
        }
        *at++ = char(0x80 | (code & 0x3F));
    }
    return at;
}

char* IndentedXmlWriter::escaped(char* at, std::string_view utf8, bool inAttribute)
{
    // Which bytes are escaped: 1 in texts and attributes, 2 in attributes only.
    static constexpr auto kinds = [] {
        std::array<unsigned char, 256> table{};
        for (const unsigned char c : {'<', '>', '&', '"'})
            table[c] = 1;
        for (const unsigned char c : {'\t', '\n', '\r'})
            table[c] = 2;
        return table;
    }();
    const unsigned char limit = inAttribute ? 2 : 1;
    const char* from = utf8.data();
    const char* const end = from + utf8.size();
    for (; from < end; ++from) {
        const char c = *from;
        const unsigned char kind = kinds[static_cast<unsigned char>(c)];
        if (kind == 0 || kind > limit) {
            *at++ = c;
            continue;
        }
        switch (c) {
        case '<':
            std::memcpy(at, "&lt;", 4);
            at += 4;
            break;
        case '>':
            std::memcpy(at, "&gt;", 4);
            at += 4;
            break;
        case '&':
            std::memcpy(at, "&amp;", 5);
            at += 5;
            break;
        case '"':
            std::memcpy(at, "&quot;", 6);
            at += 6;
            break;
        case '\t':
            std::memcpy(at, "&#9;", 4);
            at += 4;
            break;
        case '\n':
            std::memcpy(at, "&#10;", 5);
            at += 5;
            break;
        default:
            std::memcpy(at, "&#13;", 5);
            at += 5;
            break;
        }
    }
    return at;
}

char* IndentedXmlWriter::number(char* at, int value)
{
    return std::to_chars(at, at + numberBytes, value).ptr;
}

} // namespace sorel
