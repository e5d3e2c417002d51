// A fast writer of indented XML into UTF-8 bytes, for large documents of many small elements. Its output is the
// toolkit's stream writer's with automatic formatting and an indent of two spaces: a line feed and the indentation
// before every tag that does not follow text, "<a/>" for an element with nothing in it and "<a></a>" for one with an
// empty text, `"` `&` `<` `>` escaped in texts and attributes, tabs and line breaks too in attributes, a line feed
// at the end. Names are ASCII literals that outlive the writer; texts must hold only characters XML allows.
#pragma once

#include <QStringView>

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace sorel {

class IndentedXmlWriter {
public:
    // `expectedBytes` is reserved up front.
    explicit IndentedXmlWriter(size_t expectedBytes = 0);

    // `<?xml version="1.0" encoding="UTF-8"?>`
    void startDocument();
    void startElement(std::string_view name)
    {
        if (!finishStartTag(false))
            indent(open_.size());
        open_.push_back(name);
        out_.push_back('<');
        out_.append(name);
        inStartTag_ = lastWasStartTag_ = true;
    }
    // An element closed by the next tag; its attributes may follow.
    void emptyElement(std::string_view name)
    {
        startElement(name);
        inEmptyElement_ = true;
    }
    void attribute(std::string_view name, std::string_view ascii);
    void attribute(std::string_view name, int number);
    void characters(QStringView text);
    void characters(std::string_view utf8);
    void characters(int number)
    {
        finishStartTag(true);
        appendNumber(number);
    }
    void endElement()
    {
        if (open_.empty())
            return;
        if (inStartTag_ && !inEmptyElement_) {
            out_.append("/>");
            lastWasStartTag_ = inStartTag_ = false;
            open_.pop_back();
            return;
        }
        if (!finishStartTag(false) && !lastWasStartTag_)
            indent(open_.size() - 1);
        if (open_.empty())
            return;
        lastWasStartTag_ = false;
        out_.append("</");
        out_.append(open_.back());
        out_.push_back('>');
        open_.pop_back();
    }
    // The start tag, the text and the end tag.
    template <typename Text>
    void textElement(std::string_view name, const Text& text)
    {
        startElement(name);
        characters(text);
        endElement();
    }
    void textElement(std::string_view name, const char* ascii) { textElement(name, std::string_view(ascii)); }
    // Closes every open element; the document's bytes.
    std::string endDocument();

private:
    // Ends a pending start tag; whether text was written since the last tag began.
    bool finishStartTag(bool contents)
    {
        const bool hadText = wroteText_;
        wroteText_ = contents;
        if (!inStartTag_)
            return hadText;
        if (inEmptyElement_) {
            out_.append("/>");
            open_.pop_back();
            lastWasStartTag_ = false;
        } else {
            out_.push_back('>');
        }
        inStartTag_ = inEmptyElement_ = false;
        return hadText;
    }
    void indent(size_t level)
    {
        out_.push_back('\n');
        out_.append(2 * level, ' ');
    }
    void appendNumber(int number)
    {
        char digits[12];
        const auto written = std::to_chars(digits, digits + sizeof digits, number);
        out_.append(digits, size_t(written.ptr - digits));
    }
    void appendEscaped(std::string_view utf8, bool inAttribute);

    std::string out_;
    std::vector<std::string_view> open_;
    bool inStartTag_ = false;
    bool inEmptyElement_ = false;
    bool lastWasStartTag_ = false;
    bool wroteText_ = false;
};

} // namespace sorel
