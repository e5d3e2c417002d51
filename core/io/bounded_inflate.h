// Inflating compressed data that comes from outside: in steps, with a cap on what it may grow to, so a small
// crafted stream (a few hundred kilobytes that would inflate to gigabytes) fails early instead of exhausting memory.
#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QByteArrayView>

namespace sorel {

// The stream is damaged, truncated or not of its kind.
class InflateError : public ErrorOf<InflateError> {
public:
    using ErrorOf::ErrorOf;
};

// The stream would inflate past its cap.
class InflateLimitError : public ErrorOf<InflateLimitError, InflateError> {
public:
    using ErrorOf::ErrorOf;
};

enum class CompressedForm {
    zlib,        // a zlib stream (RFC 1950)
    qtCompressed // a zlib stream after the four-byte length `qCompress` writes, which is not trusted
};

// The largest of our own documents is a few megabytes; this leaves a wide margin.
inline constexpr qsizetype defaultInflateLimit = qsizetype(64) << 20;

// The inflated bytes of the whole of `data`; bytes after the end of the stream are refused.
QByteArray inflateBounded(QByteArrayView data, CompressedForm form, qsizetype maxBytes = defaultInflateLimit);

} // namespace sorel
