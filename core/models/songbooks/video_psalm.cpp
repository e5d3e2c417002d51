/*
 * Reads and writes the VideoPsalm dialect of JSON, in which keys may be bare and strings may hold
 * raw line breaks. Decoding runs in a fixed order: a UTF-8 check for byte input, removal of one
 * byte order mark, repair into standard JSON, then the JSON library's parser. Encoding walks the
 * Json value recursively and appends to one buffer; its string writer leaves raw just the control
 * characters that the repair step escapes again. Both directions share the limit on nesting. Song
 * numbering works apart from this, on an already decoded list.
 */
#include "core/models/songbooks/video_psalm.h"

#include "core/app/off_main_thread.h"
#include "core/json/json.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace sorel {

namespace {

constexpr std::string_view kVideoPsalmBom = "\xEF\xBB\xBF";

[[noreturn]] void videoPsalmTooDeep()
{
    throw VideoPsalmFormatError(
        QStringLiteral("Fichier VideoPsalm illisible : plus de %1 niveaux imbriqués").arg(VideoPsalm::maxDepth));
}

bool videoPsalmIdentifierStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool videoPsalmIdentifierPart(char c)
{
    return videoPsalmIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool videoPsalmBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The end of the complete double-quoted string starting at `begin`, or npos when it is not closed.
size_t videoPsalmStringEnd(std::string_view text, size_t begin)
{
    for (size_t i = begin + 1; i < text.size(); ++i) {
        // A backslash takes the byte after it along, so an escaped quote does not end the string;
        // a backslash as the last byte leaves it open.
        if (text[i] == '\\') {
            if (i + 1 >= text.size())
                return std::string_view::npos;
            ++i;
        } else if (text[i] == '"') {
            return i;
        }
    }
    return std::string_view::npos;
}

// Turns the dialect into standard JSON: complete strings get their control characters escaped (line feed,
// carriage return, tab) or removed (the others), bare identifiers before a colon get quotes, everything else is
// copied. Strings are consumed whole, so identifiers inside them are never touched.
std::string videoPsalmRepaired(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    int depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            const size_t end = videoPsalmStringEnd(text, i);
            // Only the quote is copied, and scanning goes on right after it, so the rest is
            // treated as text outside a string and left to the parser to judge.
            if (end == std::string_view::npos) {
                out += c;
                ++i;
                continue;
            }
            for (size_t k = i; k <= end; ++k) {
                const char d = text[k];
                // Compared as unsigned, since the bytes of multi-byte UTF-8 characters may be
                // negative as char and would then count as control characters.
                if (static_cast<unsigned char>(d) >= 0x20)
                    out += d;
                else if (d == '\n')
                    out += "\\n";
                else if (d == '\r')
                    out += "\\r";
                else if (d == '\t')
                    out += "\\t";
            }
            i = end + 1;
        } else if (videoPsalmIdentifierStart(c)) {
            size_t end = i + 1;
            while (end < text.size() && videoPsalmIdentifierPart(text[end]))
                ++end;
            size_t after = end;
            while (after < text.size() && videoPsalmBlank(text[after]))
                ++after;
            // Only a colon after optional blanks makes a word a key: {Text:true} becomes
            // {"Text":true}, with `true` left bare as a literal.
            const bool key = after < text.size() && text[after] == ':';
            if (key)
                out += '"';
            out.append(text.substr(i, end - i));
            if (key)
                out += '"';
            i = end;
        } else {
            if (c == '{' || c == '[') {
                // Counted outside complete strings only, so brackets in lyrics do not add to the
                // depth; exactly maxDepth levels still pass.
                if (++depth > VideoPsalm::maxDepth)
                    videoPsalmTooDeep();
            } else if (c == '}' || c == ']') {
                --depth;
            }
            out += c;
            ++i;
        }
    }
    return out;
}

Json videoPsalmDecodeUtf8(std::string_view text)
{
    if (text.substr(0, kVideoPsalmBom.size()) == kVideoPsalmBom)
        text.remove_prefix(kVideoPsalmBom.size());
    // The JSON library would skip a second mark on its own; the dialect allows only one.
    if (text.substr(0, kVideoPsalmBom.size()) == kVideoPsalmBom)
        throw VideoPsalmFormatError(QStringLiteral("Fichier VideoPsalm illisible : caractère U+FEFF inattendu au début"));
    const std::string repaired = videoPsalmRepaired(text);
    try {
        return Json::parse(repaired);
    } catch (const Json::parse_error& error) {
        // A position in the parser's message counts in the repaired text, where added quotes and
        // escapes shift it from the place in the input.
        throw VideoPsalmFormatError(QStringLiteral("Fichier VideoPsalm illisible : %1").arg(QString::fromUtf8(error.what())));
    }
}

// The offset of the first byte that breaks UTF-8 (overlong forms, surrogates and code points over U+10FFFF
// included), or npos when the whole text is valid.
size_t videoPsalmInvalidUtf8At(std::string_view bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned min = 0;
        unsigned code = 0;
        // C0 and C1 could only start overlong forms and F5 upwards would exceed U+10FFFF, so no
        // range takes them. E2 82 AC gives 2, then 0x82, then 0x20AC, above the minimum 0x800.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, min = 0x80, code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, min = 0x800, code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, min = 0x10000, code = b & 0x07;
        } else {
            return i;
        }
        // A sequence cut off by the end is reported at its first byte, as is one with a bad
        // continuation byte.
        if (i + length > n)
            return i;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (next & 0x3F);
        }
        // The lead byte alone cannot exclude these: E0 80 80 gives 0, below 0x800, and ED A0 80
        // gives the surrogate 0xD800.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += length;
    }
    return std::string_view::npos;
}

template <typename Out>
void videoPsalmWriteString(Out& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (u < 0x20 && c != '\n' && c != '\r' && c != '\t') {
            // Written raw, the reader would drop it; escaped, it survives.
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

bool videoPsalmIsIdentifier(std::string_view key)
{
    if (key.empty() || !videoPsalmIdentifierStart(key.front()))
        return false;
    for (const char c : key)
        if (!videoPsalmIdentifierPart(c))
            return false;
    return true;
}

template <typename Integer>
void videoPsalmWriteInteger(std::string& out, Integer value)
{
    // Twenty characters are the longest case for 64 bits, the sign included, so to_chars has room;
    // it writes no terminator, hence the append up to `ptr`.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void videoPsalmWrite(std::string& out, const Json& value, int depth)
{
    switch (value.type()) {
    case Json::value_t::object: {
        // `depth` counts the enclosing containers, 0 at the root, so level maxDepth + 1 throws,
        // the same bound as in the repair step; it also limits the recursion.
        if (depth >= VideoPsalm::maxDepth)
            videoPsalmTooDeep();
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            const std::string& key = it.key();
            // The line feed falls outside any string, where the reader copies it as a blank:
            // {ID:1,Text:"a"} gets a break before Text.
            if (key == "Text")
                out += '\n';
            // A key that is not an identifier written bare would make the file unreadable.
            if (videoPsalmIsIdentifier(key))
                out += key;
            else
                videoPsalmWriteString(out, key);
            out += ':';
            videoPsalmWrite(out, it.value(), depth + 1);
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        if (depth >= VideoPsalm::maxDepth)
            videoPsalmTooDeep();
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            if (!first)
                out += ',';
            first = false;
            videoPsalmWrite(out, item, depth + 1);
        }
        out += ']';
        break;
    }
    case Json::value_t::string:
        videoPsalmWriteString(out, value.get_ref<const std::string&>());
        break;
    case Json::value_t::number_integer:
        videoPsalmWriteInteger(out, value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        videoPsalmWriteInteger(out, value.get<std::uint64_t>());
        break;
    default:
        out += value.dump();
        break;
    }
}

std::string videoPsalmEncodeUtf8(const Json& value)
{
    std::string out;
    videoPsalmWrite(out, value, 0);
    return out;
}

} // namespace

Json VideoPsalm::decode(const QString& text)
{
    return videoPsalmDecodeUtf8(text.toStdString());
}

bool VideoPsalm::isUtf8(QByteArrayView bytes)
{
    return videoPsalmInvalidUtf8At(std::string_view(bytes.data(), size_t(bytes.size()))) == std::string_view::npos;
}

Json VideoPsalm::decodeBytes(QByteArrayView bytes)
{
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    const size_t invalid = videoPsalmInvalidUtf8At(view);
    if (invalid != std::string_view::npos)
        throw VideoPsalmFormatError(
            QStringLiteral("Le fichier n'est pas un texte UTF-8 valide (octet %1)").arg(static_cast<qulonglong>(invalid)));
    return videoPsalmDecodeUtf8(view);
}

// Takes an owning array instead of a view, so the bytes handed to the task do not depend on a
// buffer of the caller.
QFuture<Json> VideoPsalm::decodeBytesOffMain(QByteArray bytes)
{
    return offMainThread(std::move(bytes), [](QByteArray input) { return decodeBytes(input); });
}

QString VideoPsalm::encode(const Json& value)
{
    return QString::fromStdString(videoPsalmEncodeUtf8(value));
}

QByteArray VideoPsalm::encodeBytes(const Json& value)
{
    // The mark goes in first because the writer only appends; encode leaves it out of its QString.
    std::string text(kVideoPsalmBom);
    videoPsalmWrite(text, value, 0);
    return QByteArray::fromStdString(text);
}

void VideoPsalm::appendString(QByteArray& out, std::string_view text)
{
    videoPsalmWriteString(out, text);
}

namespace {
constexpr std::int64_t kLargestNumber = std::numeric_limits<std::int64_t>::max();
}

// A whole-number "ID" restarts the count, and an item without one follows its predecessor: with
// `previous` 0, items whose IDs are none, 5, none give 1, 5, 6. The result has one entry per item;
// a value that is not an array gives an empty result.
std::vector<std::int64_t> VideoPsalm::numbers(const Json& list, std::int64_t previous)
{
    std::vector<std::int64_t> result;
    if (!list.is_array())
        return result;
    result.reserve(list.size());
    std::int64_t n = previous;
    for (const Json& item : list) {
        const Json* id = nullptr;
        if (item.is_object()) {
            auto it = item.find("ID");
            // True for signed and unsigned integers alike, which is why the two are told apart
            // below; an "ID" that is text or a fraction counts as absent.
            if (it != item.end() && it->is_number_integer())
                id = &*it;
        }
        // Saturated at the largest number: an "ID" beyond it, or the item after it, never wraps to a negative one.
        if (!id)
            n = n == kLargestNumber ? n : n + 1;
        else if (id->is_number_unsigned())
            n = std::int64_t(std::min<std::uint64_t>(id->get<std::uint64_t>(), std::uint64_t(kLargestNumber)));
        else
            n = id->get<std::int64_t>();
        result.push_back(n);
    }
    return result;
}

} // namespace sorel
