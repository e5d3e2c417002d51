#include "core/io/capped_zip.h"

#include "core/io/safe_name.h"

#include <zip.h>

namespace sorel {
namespace {

struct ZipEntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

[[noreturn]] void failZipRead(const QString& detail)
{
    throw ZipReadError(boundedText(detail));
}

} // namespace

struct CappedZipReader::Archive {
    zip_t* zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

CappedZipReader::CappedZipReader(QByteArray bytes, ZipLimits limits)
    : bytes_(std::move(bytes))
    , limits_(limits)
    , archive_(std::make_unique<Archive>())
{
    zip_error_t error;
    zip_error_init(&error);
    // The source reads `bytes_`, which lives as long as the archive; libzip must not free it.
    zip_source_t* source = zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
    if (!source) {
        const QString detail = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        failZipRead(detail);
    }
    archive_->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive_->zip) {
        zip_source_free(source);
        const QString detail = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        failZipRead(detail);
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(archive_->zip, 0);
    if (count > limits_.maxEntries)
        failZipRead(QStringLiteral("l'archive contient trop d'entrées (%1, au plus %2).").arg(count).arg(limits_.maxEntries));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_->zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        ZipEntry entry;
        entry.index = i;
        entry.name = QString::fromUtf8(stat.name);
        if (!isSafeArchivePath(entry.name))
            continue;
        entry.isFolder = entry.name.endsWith(u'/');
        entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? std::int64_t(std::min<zip_uint64_t>(stat.size, INT64_MAX)) : 0;
        entries_.push_back(entry);
    }
}

CappedZipReader::~CappedZipReader() = default;

QByteArray CappedZipReader::read(const ZipEntry& entry)
{
    if (entry.encrypted)
        failZipRead(QStringLiteral("l'entrée « %1 » est chiffrée.").arg(entry.name));
    const std::int64_t allowed = std::min(limits_.maxEntryBytes, limits_.maxTotalBytes - extracted_);
    const auto tooLarge = [&] {
        return QStringLiteral("l'entrée « %1 » est trop volumineuse (au plus %2 Mio).")
            .arg(entry.name)
            .arg(allowed >> 20);
    };
    if (entry.size > allowed)
        failZipRead(tooLarge());
    std::unique_ptr<zip_file_t, ZipEntryCloser> file(zip_fopen_index(archive_->zip, zip_uint64_t(entry.index), 0));
    if (!file)
        failZipRead(QString::fromUtf8(zip_strerror(archive_->zip)));
    // The declared size may lie: read in chunks and stop one byte past the cap.
    QByteArray content;
    content.reserve(qsizetype(std::min<std::int64_t>(entry.size, allowed)));
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            failZipRead(QString::fromUtf8(zip_file_strerror(file.get())));
        if (n == 0)
            break;
        if (content.size() + n > allowed)
            failZipRead(tooLarge());
        content.append(buffer, qsizetype(n));
    }
    extracted_ += content.size();
    return content;
}

} // namespace sorel
