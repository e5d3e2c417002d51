// The one reader of ZIP containers that come from outside (song and Bible containers, zipped modules): the archive
// is read from memory through libzip with caps on the number of entries, the size of one entry and the total
// extracted, so a crafted archive (a ZIP bomb, a lying header, millions of entries) fails with an error instead of
// exhausting memory. Entry names that could leave a folder are never listed.
#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace sorel {

// The archive is not readable or breaks a cap; the message is French, without the file's name.
class ZipReadError : public ErrorOf<ZipReadError> {
public:
    using ErrorOf::ErrorOf;
};

struct ZipLimits {
    std::int64_t maxEntryBytes = std::int64_t(256) << 20;
    std::int64_t maxTotalBytes = std::int64_t(1) << 30;
    std::int64_t maxEntries = 10000;
};

struct ZipEntry {
    std::int64_t index = 0;
    QString name;
    bool isFolder = false;
    bool encrypted = false;
    std::int64_t size = 0;
};

class CappedZipReader {
public:
    // Throws ZipReadError when libzip refuses the bytes or the archive has more than `maxEntries` entries.
    explicit CappedZipReader(QByteArray bytes, ZipLimits limits = {});
    ~CappedZipReader();
    CappedZipReader(const CappedZipReader&) = delete;
    CappedZipReader& operator=(const CappedZipReader&) = delete;

    // The entries in archive order, those with unsafe names (see isSafeArchivePath) left out.
    const std::vector<ZipEntry>& entries() const { return entries_; }

    // The bytes of one entry. Throws ZipReadError for an encrypted entry, one whose declared or actual size is over
    // `maxEntryBytes`, once the entries read so far total more than `maxTotalBytes`, or on a corrupt stream.
    QByteArray read(const ZipEntry& entry);

private:
    struct Archive;
    QByteArray bytes_;
    ZipLimits limits_;
    std::unique_ptr<Archive> archive_;
    std::vector<ZipEntry> entries_;
    std::int64_t extracted_ = 0;
};

} // namespace sorel
