// The VideoPsalm file dialect of songbooks and Bibles: JSON in UTF-8 with a byte-order mark, keys written without
// quotes, strings holding raw line breaks, one line feed before every "Text" key.
//
// Reading is lenient about what other programs write (bare keys, raw control characters, a missing byte-order
// mark); writing gives back, byte for byte, a file this codec read, because maps keep their key order and numbers
// their form (integers as integers, reals with their decimal point). Both refuse nesting deeper than `maxDepth`
// with the format error rather than exhausting the stack.
#pragma once

#include "core/error.h"
#include "core/json/json_fwd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace sorel {

// Bytes that are not a VideoPsalm file; the message is French and ready for the user.
class VideoPsalmFormatError : public ErrorOf<VideoPsalmFormatError> {
public:
    using ErrorOf::ErrorOf;
};

class VideoPsalm {
public:
    static constexpr int maxDepth = 512;

    // Lenient parse of the text (one leading U+FEFF dropped). Throws VideoPsalmFormatError.
    static Json decode(const QString& text);
    // Strict UTF-8, then `decode`, read from the bytes themselves. Throws VideoPsalmFormatError.
    static Json decodeBytes(QByteArrayView bytes);
    // Whether the bytes are strict UTF-8 (no overlong form, surrogate or code point past U+10FFFF).
    static bool isUtf8(QByteArrayView bytes);
    // `decodeBytes` on a one-shot worker from 262,144 bytes on, inline below.
    static QFuture<Json> decodeBytesOffMain(QByteArray bytes);

    // The text of `value` without byte-order mark. Throws VideoPsalmFormatError when nested too deep.
    static QString encode(const Json& value);
    // The UTF-8 byte-order mark followed by `encode`.
    static QByteArray encodeBytes(const Json& value);
    // Appends `text` (UTF-8) as `encode` writes a string: quoted, the backslash and the double quote escaped,
    // control characters other than line breaks and tabs as \u00XX. For writers that stream a large file
    // without building its tree.
    static void appendString(QByteArray& out, std::string_view text);

    // The number of each item: an integer "ID" of a map item, else the previous number plus one.
    static std::vector<std::int64_t> numbers(const Json& list, std::int64_t previous = 0);
};

} // namespace sorel
