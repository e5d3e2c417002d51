// A single quick pass over a plainly written UTF-8 XML document that reports its elements and texts to a handler
// as a stream reader reports its tokens, without decoding the whole text first: the large Bible files are read
// this way at a small part of a full reader's cost. "Plain" is the subset of `scanPlainXml` (plain_xml_scan.h),
// read from bytes, with namespace declarations allowed: "xmlns" and "xmlns:p" attributes (not reported, as a
// reader keeps them apart) and attributes prefixed "xml:" or with a prefix the root element declares; written line
// ends (CR LF, CR) are read as one line feed. A prefixed element, a doctype, a processing instruction, another entity, a character XML forbids, bytes
// that are not UTF-8, nesting past `maxXmlDepth` and every fault make the pass give up: the caller then reads the
// document with a full reader, which accepts more and words the faults.
#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringView>

#include <string>
#include <vector>

namespace sorel {

// The attributes of the start tag being reported, by their names as written; valid during the call only.
class PlainXmlAttributes {
public:
    bool hasAttribute(QLatin1StringView name) const { return find(name) != nullptr; }
    // The value with its references resolved and each written tab or line feed made a space, as a reader gives
    // it; a null view when the tag has no such attribute.
    QStringView value(QLatin1StringView name) const;

private:
    friend class PlainXmlEventScanner;
    struct Attribute {
        std::u16string name;
        std::u16string value;
    };
    const Attribute* find(QLatin1StringView name) const;

    std::vector<Attribute> list_; // the first `count_` are this tag's; the others keep their room for the next
    size_t count_ = 0;
};

class PlainXmlHandler {
public:
    virtual ~PlainXmlHandler() = default;
    // Every element, the root included; false stops the pass, which then gives up.
    virtual bool startElement(QStringView name, const PlainXmlAttributes& attributes) = 0;
    virtual void endElement() = 0;
    // A run of text or a CDATA section, never empty; a text may come in several pieces.
    virtual void characters(QStringView text) = 0;
};

// Whether the whole document was plain and well-formed. The handler may have been given a part of the document
// before the pass gave up.
bool scanPlainXmlEvents(QByteArrayView utf8, PlainXmlHandler& handler);

} // namespace sorel
