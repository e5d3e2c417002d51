#include "core/services/importers/plain_xml_events.h"

#include "core/services/importers/plain_xml_grammar.h"
#include "core/services/importers/xml_tree.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace sorel {

namespace {

using namespace plain_xml;

// Of the bytes of a text, 1 for those that pass as they are: ASCII other than markup, "]" (which may end a CDATA
// section), the quotes (which end an attribute's value), the carriage return and the controls.
constexpr auto plainTextBytes = [] {
    std::array<unsigned char, 256> table{};
    for (int c = ' '; c < 128; ++c)
        table[size_t(c)] = 1;
    table['\t'] = table['\n'] = 1;
    table['<'] = table['&'] = table[']'] = table['"'] = table['\''] = 0;
    return table;
}();

// ASCII bytes appended as UTF-16 units.
void appendAscii(std::u16string& out, const char* from, const char* to)
{
    const size_t start = out.size();
    out.resize(start + size_t(to - from));
    std::copy(from, to, out.begin() + qsizetype(start));
}

void appendCodePoint(std::u16string& out, char32_t code)
{
    if (code < 0x10000) {
        out.push_back(char16_t(code));
        return;
    }
    code -= 0x10000;
    out.push_back(char16_t(0xD800 + (code >> 10)));
    out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
}

} // namespace

const PlainXmlAttributes::Attribute* PlainXmlAttributes::find(QLatin1StringView name) const
{
    for (size_t i = 0; i < count_; ++i)
        if (QStringView(list_[i].name) == name)
            return &list_[i];
    return nullptr;
}

QStringView PlainXmlAttributes::value(QLatin1StringView name) const
{
    const Attribute* found = find(name);
    if (!found)
        return {};
    // A present empty value is not null.
    return found->value.empty() ? QStringView(u"") : QStringView(found->value);
}

class PlainXmlEventScanner {
public:
    PlainXmlEventScanner(QByteArrayView utf8, PlainXmlHandler& handler)
        : at_(utf8.data())
        , end_(utf8.data() + utf8.size())
        , handler_(handler)
    {
    }

    bool run()
    {
        try {
            if (startsWith("\xEF\xBB\xBF"))
                at_ += 3;
            if (startsWith("<?xml") && at_ + 5 < end_ && isSpace(at_[5]))
                plain_xml::declaration(at_, end_);
            misc();
            if (at_ == end_ || *at_ != '<' || at_ + 1 == end_ || !isNameStart(at_[1]))
                giveUp();
            root();
            misc();
            return at_ == end_;
        } catch (const NotPlain&) {
            return false;
        }
    }

private:
    static unsigned char uchar(char c) { return static_cast<unsigned char>(c); }

    bool startsWith(std::string_view literal) const
    {
        return size_t(end_ - at_) >= literal.size() && std::memcmp(at_, literal.data(), literal.size()) == 0;
    }

    bool skipSpace() { return plain_xml::skipSpace(at_, end_); }

    // A name of ASCII letters, digits, "_", "-" and "."; with `prefixed`, also one "p:name".
    std::string_view name(bool prefixed = false)
    {
        const char* from = at_;
        if (at_ == end_ || !isNameStart(*at_))
            giveUp();
        while (at_ < end_ && isNameChar(*at_))
            ++at_;
        if (prefixed && at_ < end_ && *at_ == ':') {
            ++at_;
            if (at_ == end_ || !isNameStart(*at_))
                giveUp();
            while (at_ < end_ && isNameChar(*at_))
                ++at_;
        }
        return {from, size_t(at_ - from)};
    }

    // One character of UTF-8 that XML allows, passed and returned.
    char32_t character()
    {
        const auto lead = uchar(*at_);
        if (lead < 0x80) {
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                giveUp();
            ++at_;
            return lead;
        }
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || end_ - at_ < length)
            giveUp();
        char32_t code = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = uchar(at_[i]);
            if ((next & 0xC0) != 0x80)
                giveUp();
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || !allowedCodePoint(code))
            giveUp();
        at_ += length;
        return code;
    }

    // White space and comments outside the root element.
    void misc()
    {
        plain_xml::misc(at_, end_, [this] { character(); });
    }

    void comment()
    {
        plain_xml::comment(at_, end_, [this] { character(); });
    }

    void cdata()
    {
        at_ += 9;
        section_.clear();
        while (!startsWith("]]>")) {
            if (at_ == end_)
                giveUp();
            appendCharacters(section_);
        }
        at_ += 3;
        // An empty section is left to the full reader, which may report it.
        if (section_.empty())
            giveUp();
        handler_.characters(QStringView(section_));
    }

    // Appends the characters from the current place that need no closer look, at least one.
    void appendCharacters(std::u16string& out)
    {
        const char* from = at_;
        while (at_ < end_ && plainTextBytes[uchar(*at_)])
            ++at_;
        if (at_ != from) {
            appendAscii(out, from, at_);
            return;
        }
        if (*at_ == '<' || *at_ == '&' || *at_ == ']' || *at_ == '"' || *at_ == '\'') {
            out.push_back(char16_t(*at_++));
            return;
        }
        // A written line end is one line feed, as XML reads it: CR LF and a lone CR alike.
        if (*at_ == '\r') {
            ++at_;
            if (at_ == end_ || *at_ != '\n')
                out.push_back(u'\n');
            return;
        }
        appendCodePoint(out, character());
    }

    // One reference after "&", appended to `out`.
    void reference(std::u16string& out) { appendCodePoint(out, plain_xml::reference(at_, end_)); }

    static std::u16string& widened(std::u16string& out, std::string_view ascii)
    {
        out.clear();
        appendAscii(out, ascii.data(), ascii.data() + ascii.size());
        return out;
    }

    // The attributes of a start tag up to its ">" or "/>".
    void attributes(bool isRoot)
    {
        attributes_.count_ = 0;
        for (;;) {
            const bool spaced = skipSpace();
            if (at_ == end_)
                giveUp();
            if (*at_ == '>' || *at_ == '/')
                return;
            if (!spaced)
                giveUp();
            const std::string_view written = name(true);
            const size_t colon = written.find(':');
            const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : written.substr(0, colon);
            const bool declaration = written == "xmlns" || prefix == "xmlns";
            if (declaration) {
                // Declared on the root, a prefix holds in the whole document; elsewhere it is left to the reader.
                if (!isRoot || (!prefix.empty() && written.substr(colon + 1).substr(0, 3) == "xml"))
                    giveUp();
                if (!prefix.empty())
                    declared_.emplace_back(written.substr(colon + 1));
            } else if (!prefix.empty() && prefix != "xml") {
                bool known = false;
                for (const std::string& p : declared_)
                    known = known || p == prefix;
                if (!known)
                    giveUp();
            } else if (prefix.empty() && plain_xml::isReservedName(written.data(), written.size())) {
                giveUp();
            }
            for (const std::string_view earlier : seen_)
                // Two prefixes may name one namespace: a local name met twice is left to the reader.
                if (earlier == written
                    || (!prefix.empty() && earlier.find(':') != std::string_view::npos
                        && earlier.substr(earlier.find(':') + 1) == written.substr(colon + 1)))
                    giveUp();
            seen_.push_back(written);
            const char quote = plain_xml::valueQuote(at_, end_);
            if (attributes_.list_.size() == attributes_.count_)
                attributes_.list_.emplace_back();
            PlainXmlAttributes::Attribute& attribute = attributes_.list_[attributes_.count_];
            widened(attribute.name, written);
            std::u16string& value = attribute.value;
            value.clear();
            while (at_ < end_ && *at_ != quote) {
                if (*at_ == '<')
                    giveUp();
                if (*at_ == '&') {
                    reference(value);
                    continue;
                }
                // Written tabs and line feeds become spaces; those of references stay.
                const size_t from = value.size();
                appendCharacters(value);
                for (size_t i = from; i < value.size(); ++i)
                    if (value[i] == u'\t' || value[i] == u'\n')
                        value[i] = u' ';
            }
            if (at_ == end_)
                giveUp();
            ++at_;
            // A prefix bound to no namespace is a fault the reader words.
            if (declaration && !prefix.empty() && value.empty())
                giveUp();
            if (!declaration)
                ++attributes_.count_;
        }
    }

    void flushText()
    {
        if (!text_.empty())
            handler_.characters(QStringView(text_));
        text_.clear();
    }

    // The root element and everything in it, without recursion: the open elements are kept on a stack.
    void root()
    {
        std::vector<std::string_view> open;
        do {
            if (*at_ == '<') {
                const char next = at_ + 1 < end_ ? at_[1] : '\0';
                flushText();
                if (next == '/') {
                    at_ += 2;
                    // The name of the open element, and no more of a name, then ">".
                    if (open.empty())
                        giveUp();
                    const std::string_view opened = open.back();
                    if (!startsWith(opened))
                        giveUp();
                    at_ += opened.size();
                    if (at_ < end_ && (isNameChar(*at_) || *at_ == ':'))
                        giveUp();
                    skipSpace();
                    if (at_ == end_ || *at_ != '>')
                        giveUp();
                    ++at_;
                    open.pop_back();
                    handler_.endElement();
                } else if (next == '!' && startsWith("<!--")) {
                    comment();
                } else if (next == '!' && startsWith("<![CDATA[")) {
                    cdata();
                } else {
                    ++at_;
                    const std::string_view opened = name();
                    if (at_ < end_ && *at_ == ':')
                        giveUp();
                    if (plain_xml::isReservedName(opened.data(), opened.size()))
                        giveUp();
                    if (int(open.size()) + 2 > maxXmlDepth)
                        giveUp();
                    seen_.clear();
                    attributes(open.empty());
                    if (!handler_.startElement(QStringView(widened(elementName_, opened)), attributes_))
                        giveUp();
                    if (*at_ == '/') {
                        if (at_ + 1 == end_ || at_[1] != '>')
                            giveUp();
                        at_ += 2;
                        handler_.endElement();
                    } else {
                        ++at_;
                        open.push_back(opened);
                    }
                }
            } else if (*at_ == '&') {
                reference(text_);
            } else if (*at_ == ']' && startsWith("]]>")) {
                giveUp();
            } else {
                appendCharacters(text_);
            }
        } while (!open.empty() && at_ < end_);
        if (!open.empty())
            giveUp();
    }

    const char* at_;
    const char* const end_;
    PlainXmlHandler& handler_;
    PlainXmlAttributes attributes_;
    std::vector<std::string_view> seen_;
    std::vector<std::string> declared_;
    std::u16string elementName_;
    std::u16string text_;
    std::u16string section_;
};

bool scanPlainXmlEvents(QByteArrayView utf8, PlainXmlHandler& handler)
{
    return PlainXmlEventScanner(utf8, handler).run();
}

} // namespace sorel
