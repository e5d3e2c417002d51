#include "core/services/importers/plain_xml_scan.h"

#include "core/services/importers/plain_xml_grammar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorel {

namespace {

using namespace plain_xml;

// Of the ASCII characters in a text, 1 for white space and 2 for the others that pass as they are; 0 for those
// that need a closer look: markup, "]" (which may end a CDATA section), the carriage return and the controls.
constexpr auto textCharacters = [] {
    std::array<unsigned char, 128> table{};
    for (char c = ' '; c < 127; ++c)
        table[size_t(c)] = 2;
    table[' '] = table['\t'] = table['\n'] = 1;
    table['<'] = table['&'] = table[']'] = 0;
    table[127] = 2;
    return table;
}();

class Scanner {
public:
    Scanner(QStringView text, QLatin1StringView element, QLatin1StringView attribute, QLatin1StringView value)
        : at_(text.utf16())
        , end_(text.utf16() + text.size())
        , element_(element)
        , attribute_(attribute)
        , value_(value)
    {
    }

    // A scan that builds the tree of the whole document into `document`, as a full reader would.
    Scanner(QStringView text, XmlNode& document, XmlBlankTexts blanks)
        : Scanner(text, {}, {}, {})
    {
        document_ = &document;
        dropBlanks_ = blanks == XmlBlankTexts::drop;
        nodes_.push_back(&document);
    }

    PlainXmlScan run()
    {
        try {
            if (startsWith(u"<?xml") && at_ + 5 < end_ && isSpace(at_[5]))
                plain_xml::declaration(at_, end_);
            misc();
            if (at_ == end_ || *at_ != u'<' || at_ + 1 == end_ || !isNameStart(at_[1]))
                giveUp();
            root();
            misc();
            if (at_ != end_)
                giveUp();
            return {true, std::move(field_)};
        } catch (const NotPlain&) {
            return {};
        }
    }

private:
    bool startsWith(std::u16string_view literal) const
    {
        return size_t(end_ - at_) >= literal.size() && std::u16string_view(at_, literal.size()) == literal;
    }

    void expect(std::u16string_view literal)
    {
        if (!startsWith(literal))
            giveUp();
        at_ += literal.size();
    }

    bool skipSpace()
    {
        const char16_t* from = at_;
        while (at_ < end_ && isSpace(*at_))
            ++at_;
        return at_ != from;
    }

    // A name of ASCII letters, digits, "_", "-" and "."; one beginning with "xml" in any case is reserved and
    // left to the full reader.
    QStringView name()
    {
        const char16_t* from = at_;
        if (at_ == end_ || !isNameStart(*at_))
            giveUp();
        while (at_ < end_ && *at_ < 128 && nameCharacters[*at_] != 0)
            ++at_;
        if (plain_xml::isReservedName(from, size_t(at_ - from)))
            giveUp();
        return QStringView(from, at_);
    }

    // Passes the character at the current place when XML allows it (a surrogate pair counts as one).
    void passCharacter()
    {
        const char16_t c = *at_;
        if (c >= 0x20 && c < 0xD800) {
            ++at_;
            return;
        }
        if (QChar::isHighSurrogate(c)) {
            if (at_ + 1 == end_ || !QChar::isLowSurrogate(at_[1]))
                giveUp();
            at_ += 2;
            return;
        }
        if (QChar::isLowSurrogate(c) || !allowedCodePoint(c))
            giveUp();
        ++at_;
    }

    // White space and comments outside the root element.
    void misc()
    {
        plain_xml::misc(at_, end_, [this] { passCharacter(); });
    }

    void comment()
    {
        plain_xml::comment(at_, end_, [this] { passCharacter(); });
    }

    void cdata()
    {
        at_ += 9;
        const char16_t* from = at_;
        while (!startsWith(u"]]>")) {
            if (at_ == end_ || (strict() && *at_ == u'\r'))
                giveUp();
            passCharacter();
        }
        if (capturing())
            captured_.append(from, at_);
        // A section is a text of its own, never taken for white space.
        if (document_)
            addText(QStringView(from, at_));
        at_ += 3;
    }

    // One reference after "&", appended to `out` when given.
    void reference(std::u16string* out)
    {
        const char32_t code = plain_xml::reference(at_, end_);
        if (out) {
            const auto units = QChar::fromUcs4(code);
            out->append(units.begin(), units.end());
        }
    }

    // The attributes of a start tag up to its ">" or "/>"; whether that tag is the wanted one.
    bool attributes(bool wantedName)
    {
        seen_.clear();
        bool wanted = false;
        for (;;) {
            const bool spaced = skipSpace();
            if (at_ == end_)
                giveUp();
            if (*at_ == u'>' || *at_ == u'/')
                return wanted;
            if (!spaced)
                giveUp();
            const QStringView attributeName = name();
            for (const QStringView earlier : seen_)
                if (earlier == attributeName)
                    giveUp();
            seen_.push_back(attributeName);
            const char16_t quote = plain_xml::valueQuote(at_, end_);
            const bool compared = wantedName && attributeName == attribute_;
            const bool resolved = compared || document_;
            // The compared value, and every value of a tree, as a reader gives it: written tabs and line feeds
            // become spaces, references do not.
            std::u16string value;
            while (at_ < end_ && *at_ != quote) {
                if (*at_ == u'<' || (resolved && *at_ == u'\r'))
                    giveUp();
                if (*at_ == u'&') {
                    reference(resolved ? &value : nullptr);
                    continue;
                }
                const char16_t* from = at_;
                passCharacter();
                for (; resolved && from < at_; ++from)
                    value.push_back(*from == u'\t' || *from == u'\n' ? u' ' : *from);
            }
            if (at_ == end_)
                giveUp();
            if (compared)
                wanted = QStringView(value) == value_;
            if (document_)
                nodes_.back()->attributes.append(interned(attributeName),
                    valueString(QStringView(value.data(), qsizetype(value.size()))));
            ++at_;
        }
    }

    bool capturing() const { return captureDepth_ > 0; }

    // Whether a written carriage return, which a reader turns into a line feed, ends the scan.
    bool strict() const { return capturing() || document_; }

    // One string per distinct name or short value, shared by all the nodes that bear it: a score repeats the same
    // few ("1", "quarter", "up") many thousand times. The key views the kept string's own characters. A small
    // table of the last strings met by a cheap hash answers most look-ups before the map.
    struct Interned {
        QString text;
        std::u16string_view key;
        // The children of the last element of this name, room made for as many in the next one.
        size_t children = 0;
    };

    Interned& internedEntry(QStringView text)
    {
        const char16_t* units = text.utf16();
        const size_t size = size_t(text.size());
        const size_t slot = size == 0
            ? 0
            : (size * 31 + units[0] * 7 + units[size - 1] * 3 + units[size / 2]) % recentSlots;
        Interned* recent = recent_[slot];
        if (recent && recent->key.size() == size
            && std::memcmp(recent->key.data(), units, size * sizeof(char16_t)) == 0)
            return *recent;
        auto found = names_.find(std::u16string_view(units, size));
        if (found == names_.end()) {
            Interned entry{text.toString(), {}, 0};
            const std::u16string_view key(QStringView(entry.text).utf16(), size);
            entry.key = key;
            found = names_.emplace(key, std::move(entry)).first;
        }
        recent_[slot] = &found->second;
        return found->second;
    }

    QString interned(QStringView text) { return internedEntry(text).text; }

    // A value is shared when short; a longer one (a lyric line, a copy) is rarely met twice.
    QString valueString(QStringView text) { return text.size() <= 16 ? interned(text) : text.toString(); }

    void addText(QStringView text) { nodes_.back()->children.push_back({true, valueString(text), {}, {}, {}}); }

    // The characters and references gathered since the last markup become one text, as a reader reports them;
    // white space alone counts as blank only when written without references.
    void flushText()
    {
        if (!document_ || !pendingText_)
            return;
        if (!(dropBlanks_ && pendingBlank_))
            addText(QStringView(pending_.data(), qsizetype(pending_.size())));
        pending_.clear();
        pendingText_ = false;
        pendingBlank_ = true;
    }

    // A start tag's element in the tree, made before its attributes are read into it.
    void openNode(QStringView name)
    {
        if (int(nodes_.size()) > maxXmlDepth)
            giveUp();
        XmlNode& element = nodes_.back()->children.emplace_back();
        Interned& entry = internedEntry(name);
        element.value = entry.text;
        element.qualifiedName = entry.text;
        // Elements of one name mostly have as many children each: room for them saves growing the list.
        element.children.reserve(entry.children);
        nodes_.push_back(&element);
        openEntries_.push_back(&entry);
    }

    void closeNode()
    {
        openEntries_.back()->children = nodes_.back()->children.size();
        openEntries_.pop_back();
        nodes_.pop_back();
    }

    // The root element and everything in it, without recursion: the open elements are kept on a stack.
    void root()
    {
        std::vector<std::u16string_view> open;
        do {
            if (*at_ == u'<') {
                const char16_t next = at_ + 1 < end_ ? at_[1] : u'\0';
                flushText();
                if (next == u'/') {
                    at_ += 2;
                    // The name of the open element, and no more of a name, then ">".
                    if (open.empty())
                        giveUp();
                    const std::u16string_view opened = open.back();
                    if (size_t(end_ - at_) < opened.size() + 1
                        || std::memcmp(at_, opened.data(), opened.size() * sizeof(char16_t)) != 0)
                        giveUp();
                    at_ += opened.size();
                    if (isNameChar(*at_))
                        giveUp();
                    skipSpace();
                    if (at_ == end_ || *at_ != u'>')
                        giveUp();
                    ++at_;
                    open.pop_back();
                    if (document_)
                        closeNode();
                    if (capturing() && int(open.size()) < captureDepth_) {
                        field_ = QString::fromUtf16(captured_.data(), qsizetype(captured_.size()));
                        captureDepth_ = 0;
                    }
                } else if (next == u'!' && startsWith(u"<!--")) {
                    comment();
                } else if (next == u'!' && startsWith(u"<![CDATA[")) {
                    cdata();
                } else {
                    ++at_;
                    const QStringView opened = name();
                    if (document_)
                        openNode(opened);
                    const bool wanted = attributes(!field_ && !capturing() && opened == element_);
                    if (*at_ == u'/') {
                        if (at_ + 1 == end_ || at_[1] != u'>')
                            giveUp();
                        at_ += 2;
                        if (document_)
                            closeNode();
                        if (wanted)
                            field_ = QString();
                    } else {
                        ++at_;
                        open.emplace_back(opened.utf16(), size_t(opened.size()));
                        if (wanted)
                            captureDepth_ = int(open.size());
                    }
                }
            } else if (*at_ == u'&') {
                if (document_) {
                    reference(&pending_);
                    pendingText_ = true;
                    pendingBlank_ = false;
                } else {
                    reference(capturing() ? &captured_ : nullptr);
                }
            } else {
                text();
            }
        } while (!open.empty() && at_ < end_);
        if (!open.empty())
            giveUp();
    }

    // Characters up to the next markup.
    void text()
    {
        // Indentation (line feeds and spaces up to a tag) is most of the text of a written document: where it
        // would be dropped, it is passed four spaces at a time.
        if (!capturing() && (!document_ || (dropBlanks_ && !pendingText_))) {
            constexpr std::uint64_t fourSpaces = 0x0020002000200020;
            const char16_t* blank = at_;
            while (blank < end_ && (*blank == u' ' || *blank == u'\n')) {
                std::uint64_t four = 0;
                if (end_ - blank >= 4 && (std::memcpy(&four, blank, sizeof four), four == fourSpaces))
                    blank += 4;
                else
                    ++blank;
            }
            if (blank < end_ && *blank == u'<') {
                at_ = blank;
                return;
            }
        }
        const char16_t* from = at_;
        // 2 once a character other than white space is met.
        unsigned char kinds = 0;
        while (at_ < end_) {
            const char16_t c = *at_;
            // The common characters first, in one look each.
            if (c < 128) {
                if (const unsigned char kind = textCharacters[c]) {
                    kinds |= kind;
                    ++at_;
                    continue;
                }
                if (c == u'<' || c == u'&')
                    break;
                if ((c == u']' && startsWith(u"]]>")) || (c == u'\r' && strict()))
                    giveUp();
                if (c != u'\r')
                    kinds |= 2;
            } else {
                kinds |= 2;
                if (c < 0xD800) {
                    ++at_;
                    continue;
                }
            }
            passCharacter();
        }
        if (capturing())
            captured_.append(from, at_);
        if (!document_)
            return;
        const bool blank = kinds < 2;
        // A whole text, with nothing gathered before it and markup after it, goes to the tree as it stands.
        if (!pendingText_ && at_ < end_ && *at_ == u'<') {
            if (!(dropBlanks_ && blank))
                addText(QStringView(from, at_));
            return;
        }
        pending_.append(from, at_);
        pendingText_ = true;
        pendingBlank_ = pendingBlank_ && blank;
    }

    const char16_t* at_;
    const char16_t* const end_;
    const QLatin1StringView element_;
    const QLatin1StringView attribute_;
    const QLatin1StringView value_;
    std::vector<QStringView> seen_;
    // The depth of the wanted element while its text is gathered, else 0.
    int captureDepth_ = 0;
    std::u16string captured_;
    std::optional<QString> field_;
    // The tree being built (null for a scan that only looks for the field), with its open elements, the text
    // gathered since the last markup, and the names and short values met so far.
    XmlNode* document_ = nullptr;
    bool dropBlanks_ = false;
    std::vector<XmlNode*> nodes_;
    std::u16string pending_;
    bool pendingText_ = false;
    bool pendingBlank_ = true;
    std::unordered_map<std::u16string_view, Interned> names_;
    static constexpr size_t recentSlots = 509;
    std::array<Interned*, recentSlots> recent_{};
    // The names of the open elements, beside `nodes_`.
    std::vector<Interned*> openEntries_;
};

} // namespace

PlainXmlScan scanPlainXml(QStringView text, QLatin1StringView element, QLatin1StringView attribute,
    QLatin1StringView value)
{
    return Scanner(text, element, attribute, value).run();
}

std::optional<XmlNode> plainXmlTree(QStringView text, XmlBlankTexts blanks)
{
    XmlNode document;
    if (!Scanner(text, document, blanks).run().plain)
        return std::nullopt;
    return std::move(document.children.front());
}

} // namespace sorel
