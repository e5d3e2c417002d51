#include "core/services/importers/indented_xml_writer.h"

#include <array>

namespace sorel {

IndentedXmlWriter::IndentedXmlWriter(size_t expectedBytes)
{
    out_.reserve(expectedBytes);
}

void IndentedXmlWriter::startDocument()
{
    finishStartTag(false);
    out_.append(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

void IndentedXmlWriter::attribute(std::string_view name, std::string_view ascii)
{
    out_.push_back(' ');
    out_.append(name);
    out_.append("=\"");
    appendEscaped(ascii, true);
    out_.push_back('"');
}

void IndentedXmlWriter::attribute(std::string_view name, int number)
{
    out_.push_back(' ');
    out_.append(name);
    out_.append("=\"");
    appendNumber(number);
    out_.push_back('"');
}

void IndentedXmlWriter::characters(QStringView text)
{
    finishStartTag(true);
    // Most texts are ASCII: those units go straight in, the others through UTF-8 code points.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            const char ascii = char(c);
            if (ascii == '<' || ascii == '>' || ascii == '&' || ascii == '"')
                appendEscaped(std::string_view(&ascii, 1), false);
            else
                out_.push_back(ascii);
            continue;
        }
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i].unicode());
        char bytes[4];
        int length = 0;
        if (code < 0x800) {
            bytes[length++] = char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            bytes[length++] = char(0xE0 | (code >> 12));
            bytes[length++] = char(0x80 | ((code >> 6) & 0x3F));
        } else {
            bytes[length++] = char(0xF0 | (code >> 18));
            bytes[length++] = char(0x80 | ((code >> 12) & 0x3F));
            bytes[length++] = char(0x80 | ((code >> 6) & 0x3F));
        }
        bytes[length++] = char(0x80 | (code & 0x3F));
        out_.append(bytes, size_t(length));
    }
}

void IndentedXmlWriter::characters(std::string_view utf8)
{
    finishStartTag(true);
    appendEscaped(utf8, false);
}

std::string IndentedXmlWriter::endDocument()
{
    while (!open_.empty())
        endElement();
    out_.push_back('\n');
    return std::move(out_);
}

void IndentedXmlWriter::appendEscaped(std::string_view utf8, bool inAttribute)
{
    // Which bytes are escaped: 1 in texts and attributes, 2 in attributes only.
    static constexpr auto escaped = [] {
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
    for (const char* at = from; at < end; ++at) {
        const unsigned char kind = escaped[static_cast<unsigned char>(*at)];
        if (kind == 0 || kind > limit)
            continue;
        out_.append(from, size_t(at - from));
        switch (*at) {
        case '<':
            out_.append("&lt;");
            break;
        case '>':
            out_.append("&gt;");
            break;
        case '&':
            out_.append("&amp;");
            break;
        case '"':
            out_.append("&quot;");
            break;
        case '\t':
            out_.append("&#9;");
            break;
        case '\n':
            out_.append("&#10;");
            break;
        default:
            out_.append("&#13;");
            break;
        }
        from = at + 1;
    }
    out_.append(from, size_t(end - from));
}

} // namespace sorel
