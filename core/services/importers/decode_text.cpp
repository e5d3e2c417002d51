#include "core/services/importers/decode_text.h"

#include <QStringDecoder>

#include <array>

namespace sorel {
namespace {

QString decodeUtf16(const QByteArray& bytes, bool littleEndian)
{
    QString text;
    text.reserve((bytes.size() - 2) / 2);
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = uchar(bytes[i]);
        const auto second = uchar(bytes[i + 1]);
        text.append(QChar(littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second)));
    }
    return text;
}

// Bytes 0x80 to 0x9F; the unassigned ones keep their own value.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178};

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = uchar(byte);
        text.append(QChar(value >= 0x80 && value <= 0x9F ? windows1252High[value - 0x80] : char16_t(value)));
    }
    return text;
}

} // namespace

QString decodeText(const QByteArray& bytes)
{
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE)
        return decodeUtf16(bytes, true);
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF)
        return decodeUtf16(bytes, false);
    const bool marked = bytes.size() >= 3 && bytes.startsWith("\xEF\xBB\xBF");
    // A second mark after the first is text, so the decoder must not drop it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(bytes).sliced(marked ? 3 : 0));
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

} // namespace sorel
