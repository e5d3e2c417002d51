/*
 * Inflates a zlib stream in steps of at most 64 KiB and stops as soon as the output passes the
 * caller's limit, so the size is judged by the bytes actually produced.
 */
#include "core/io/bounded_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace sorel {

QByteArray inflateBounded(QByteArrayView data, CompressedForm form, qsizetype maxBytes)
{
    if (form == CompressedForm::qtCompressed) {
        if (data.size() < 4)
            throw InflateError(QStringLiteral("Données compressées tronquées."));
        // qCompress puts four bytes holding the uncompressed size before the zlib stream; they are
        // skipped unread.
        data = data.sliced(4);
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw InflateError(QStringLiteral("Décompression impossible."));
    // Frees the zlib state on return and on every throw below.
    struct End {
        z_stream& stream;
        ~End() { inflateEnd(&stream); }
    } end{stream};

    constexpr qsizetype step = qsizetype(1) << 16;
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(std::min<qsizetype>(data.size(), std::numeric_limits<uInt>::max()));
    // One byte of room past the cap tells a stream that ends exactly at it from one that goes on.
    for (;;) {
        // With a limit of 100000 the first room is 65536 and the second 34465. It is never below
        // 1, since larger outputs have already thrown.
        const qsizetype room = std::min(step, maxBytes + 1 - out.size());
        const qsizetype before = out.size();
        out.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = uInt(room);
        const int rc = inflate(&stream, Z_NO_FLUSH);
        out.resize(before + room - qsizetype(stream.avail_out));
        if (out.size() > maxBytes)
            throw InflateLimitError(QStringLiteral("Données décompressées trop volumineuses."));
        if (rc == Z_STREAM_END) {
            if (stream.avail_in != 0 || qsizetype(stream.total_in) != data.size())
                throw InflateError(QStringLiteral("Données inattendues après le flux compressé."));
            return out;
        }
        // Input that ends too early lands here, as inflate reports Z_BUF_ERROR when it can make no
        // progress.
        if (rc != Z_OK)
            throw InflateError(QStringLiteral("Données compressées endommagées ou tronquées."));
    }
}

} // namespace sorel
