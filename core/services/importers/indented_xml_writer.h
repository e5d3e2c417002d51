// A fast writer of indented XML into UTF-8 bytes, for large documents of many small elements. Its output is the
// toolkit's stream writer's with automatic formatting and an indent of two spaces: a line feed and the indentation
// before every tag that does not follow text, "<a/>" for an element with nothing in it and "<a></a>" for one with an
// empty text, `"` `&` `<` `>` escaped in texts and attributes, tabs and line breaks too in attributes, a line feed
// at the end. Names are ASCII literals that outlive the writer; texts must hold only characters XML allows.
//
// The bytes go into a buffer grown ahead of them, each call checking its room once and then storing its bytes
// directly: a score writes about a million elements, so the writer costs what its per-call steps cost.
#pragma once

#include <QByteArray>
#include <QStringView>

#include <string_view>
#include <vector>

namespace sorel {

class IndentedXmlWriter {
public:
    // `expectedBytes` is reserved up front.
    explicit IndentedXmlWriter(size_t expectedBytes = 0);

    // `<?xml version="1.0" encoding="UTF-8"?>`
    void startDocument();
    void startElement(std::string_view name);
    // An element closed by the next tag; its attributes may follow.
    void emptyElement(std::string_view name);
    void attribute(std::string_view name, std::string_view ascii);
    void attribute(std::string_view name, int number);
    void characters(QStringView text);
    void characters(std::string_view utf8);
    void characters(int number);
    void endElement();
    // The start tag, the text and the end tag.
    void textElement(std::string_view name, QStringView text);
    void textElement(std::string_view name, std::string_view ascii);
    template <size_t size>
    void textElement(std::string_view name, const char (&ascii)[size])
    {
        textElement(name, std::string_view(ascii, size - 1));
    }
    void textElement(std::string_view name, int number);
    // Closes every open element; the document's bytes.
    QByteArray endDocument();

private:
    // Where `bytes` more bytes may be stored; `finish` then marks the end of what was stored.
    char* room(size_t bytes)
    {
        if (capacity_ - used_ < bytes)
            grow(bytes);
        return data_ + used_;
    }
    void finish(const char* end) { used_ = size_t(end - data_); }
    void grow(size_t bytes);
    // Ends a pending start tag at `at` (2 bytes of room); whether text was written since the last tag began.
    char* finishStartTag(char* at, bool contents, bool& hadText);
    // A pending start tag ended and "<name" begun after a line feed and the indentation unless text came before,
    // with `more` bytes of room after it.
    char* openTag(std::string_view name, size_t more);
    // The end of an element whose start tag and text were just written, "</name>" with its room at `at`.
    char* closeTextElement(char* at, std::string_view name);
    // `text`'s units as UTF-8 at `at`, escaped as in a text; at most 6 bytes a unit.
    static char* encoded(char* at, QStringView text);
    // Escaped bytes, in an attribute also its white space, at most 6 a byte.
    static char* escaped(char* at, std::string_view utf8, bool inAttribute);
    static char* number(char* at, int value);

    // The bytes, left uninitialised beyond `used_`; `data_` and `capacity_` are its own, kept at hand.
    QByteArray out_;
    char* data_ = nullptr;
    size_t capacity_ = 0;
    size_t used_ = 0;
    std::vector<std::string_view> open_;
    bool inStartTag_ = false;
    bool inEmptyElement_ = false;
    bool lastWasStartTag_ = false;
    bool wroteText_ = false;
};

} // namespace sorel
