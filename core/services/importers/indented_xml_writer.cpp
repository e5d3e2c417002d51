#include "core/services/importers/indented_xml_writer.h"

#include <charconv>

namespace sorel {

IndentedXmlWriter::IndentedXmlWriter(size_t expectedBytes)
{
    out_.reserve(expectedBytes);
}

void IndentedXmlWriter::startDocument()
{
    finishStartTag(false);
    append(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

bool IndentedXmlWriter::finishStartTag(bool contents)
{
    const bool hadText = wroteText_;
    wroteText_ = contents;
    if (!inStartTag_)
        return hadText;
    if (inEmptyElement_) {
        append("/>");
        open_.pop_back();
        lastWasStartTag_ = false;
    } else {
        out_.push_back('>');
    }
    inStartTag_ = inEmptyElement_ = false;
    return hadText;
}

void IndentedXmlWriter::indent(size_t level)
{
    out_.push_back('\n');
    out_.append(2 * level, ' ');
}

void IndentedXmlWriter::startElement(std::string_view name)
{
    if (!finishStartTag(false))
        indent(open_.size());
    open_.push_back(name);
    out_.push_back('<');
    append(name);
    inStartTag_ = lastWasStartTag_ = true;
}

void IndentedXmlWriter::emptyElement(std::string_view name)
{
    startElement(name);
    inEmptyElement_ = true;
}

void IndentedXmlWriter::attribute(std::string_view name, std::string_view ascii)
{
    out_.push_back(' ');
    append(name);
    append("=\"");
    appendEscaped(ascii, true);
    out_.push_back('"');
}

void IndentedXmlWriter::attribute(std::string_view name, int number)
{
    out_.push_back(' ');
    append(name);
    append("=\"");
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

void IndentedXmlWriter::characters(int number)
{
    finishStartTag(true);
    appendNumber(number);
}

void IndentedXmlWriter::endElement()
{
    if (open_.empty())
        return;
    if (inStartTag_ && !inEmptyElement_) {
        append("/>");
        lastWasStartTag_ = inStartTag_ = false;
        open_.pop_back();
        return;
    }
    if (!finishStartTag(false) && !lastWasStartTag_)
        indent(open_.size() - 1);
    if (open_.empty())
        return;
    lastWasStartTag_ = false;
    append("</");
    append(open_.back());
    out_.push_back('>');
    open_.pop_back();
}

std::string IndentedXmlWriter::endDocument()
{
    while (!open_.empty())
        endElement();
    out_.push_back('\n');
    return std::move(out_);
}

void IndentedXmlWriter::appendNumber(int number)
{
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    out_.append(digits, size_t(written.ptr - digits));
}

void IndentedXmlWriter::appendEscaped(std::string_view utf8, bool inAttribute)
{
    const char* from = utf8.data();
    const char* const end = from + utf8.size();
    for (const char* at = from; at < end; ++at) {
        std::string_view entity;
        switch (*at) {
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\t':
            entity = inAttribute ? "&#9;" : "";
            break;
        case '\n':
            entity = inAttribute ? "&#10;" : "";
            break;
        case '\r':
            entity = inAttribute ? "&#13;" : "";
            break;
        default:
            break;
        }
        if (entity.empty())
            continue;
        out_.append(from, size_t(at - from));
        append(entity);
        from = at + 1;
    }
    out_.append(from, size_t(end - from));
}

} // namespace sorel
