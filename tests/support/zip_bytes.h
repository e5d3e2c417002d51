// A ZIP archive written in memory with libzip, for tests and benchmarks that feed containers to a reader.
#pragma once

#include <QByteArray>

#include <zip.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sorel::test {

struct ZipBytesEntry {
    std::string name;
    QByteArray content;
    // Kept uncompressed rather than deflated.
    bool stored = false;
};

// The archive of `entries`, in order. Throws std::runtime_error when libzip refuses one.
inline QByteArray zipBytes(const std::vector<ZipBytesEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open_from_source");
    for (const ZipBytesEntry& entry : entries) {
        zip_source_t* source =
            zip_source_buffer_create(entry.content.constData(), zip_uint64_t(entry.content.size()), 0, &error);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("zip_file_add " + entry.name);
        if (entry.stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close");
    QByteArray bytes;
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        bytes.resize(qsizetype(zip_source_tell(target)));
        zip_source_seek(target, 0, SEEK_SET);
        zip_source_read(target, bytes.data(), zip_uint64_t(bytes.size()));
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

} // namespace sorel::test
