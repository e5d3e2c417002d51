/*
 * Turns titles and ids into file names, filters relative paths, and computes the hash and summary
 * text used by backups. Document names are built by passing both parts through the same file name
 * rule. The hash streams the JSON serializer's output through a small buffer into SHA-256, with
 * brackets and commas added around the pieces. The order of those writes is part of the result, so
 * each piece must be flushed before the next separator.
 */
#include "core/models/backup/backup_rules.h"

#include <QCryptographicHash>

#include <memory>
#include <string>

namespace sorel {

QString safeFileName(const QString& title)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    QString spaced = title;
    // Replacing with a space, not deleting, keeps words apart: "a/b" becomes "a b".
    for (QChar& c : spaced)
        if (c.unicode() < 32 || forbidden.contains(c))
            c = u' ';
    QString name = spaced.simplified();
    if (name.size() > 60)
        name = name.left(60).trimmed();
    // Runs after the cut, which may itself leave a point at the end. Points and spaces are removed
    // in turn: "Psaume 23: ..." becomes "Psaume 23 ...", then "Psaume 23". A title of ".." ends up
    // empty.
    while (!name.isEmpty() && (name.endsWith(u'.') || name.endsWith(u' ')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("sans nom") : name;
}

QString backupDocumentName(const QString& title, const QString& id)
{
    // The id tells documents with the same title apart. With two parts of at most 60 units, the
    // name has at most 127.
    return safeFileName(title) + QStringLiteral(" (") + safeFileName(id) + QStringLiteral(").bas");
}

bool isSafeBackupPath(const QString& relative)
{
    if (relative.isEmpty())
        return false;
    // Splitting keeps empty parts, so a leading, trailing or doubled "/" is refused by the same
    // test as an empty name.
    for (const QString& part : relative.split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        for (const QChar c : part)
            if (c.unicode() < 32 || c == u'\\' || c == u':')
                return false;
    }
    return true;
}

namespace {

// Feeds the compact text of a value to a hash as the serializer writes it, through a small buffer: a document of
// tens of thousands of rows is neither copied nor written out whole to be hashed.
class HashOutput : public nlohmann::detail::output_adapter_protocol<char> {
public:
    // Keeps only a reference, so the hash must outlive this object.
    explicit HashOutput(QCryptographicHash& hash)
        : hash_(hash)
    {
        buffer_.reserve(capacity);
    }
    ~HashOutput() override { flush(); }
    void write_character(char c) override
    {
        buffer_.push_back(c);
        if (buffer_.size() >= capacity)
            flush();
    }
    void write_characters(const char* s, std::size_t length) override
    {
        // Earlier bytes go out first to keep the order: 10000 buffered plus 8000 new exceed 16384,
        // so the buffer is emptied before the append. A piece of the full capacity or more skips
        // the buffer.
        if (buffer_.size() + length > capacity)
            flush();
        if (length >= capacity)
            hash_.addData(QByteArrayView(s, qsizetype(length)));
        else
            buffer_.append(s, length);
    }
    void flush()
    {
        hash_.addData(QByteArrayView(buffer_.data(), qsizetype(buffer_.size())));
        buffer_.clear();
    }

private:
    static constexpr std::size_t capacity = 16384;
    QCryptographicHash& hash_;
    std::string buffer_;
};

void addCompactText(QCryptographicHash& hash, const Json& value)
{
    auto output = std::make_shared<HashOutput>(hash);
    // The replace handler turns invalid UTF-8 into the replacement character where the strict one
    // would throw.
    nlohmann::detail::serializer<Json> writer(output, ' ', Json::error_handler_t::replace);
    writer.dump(value, false, false, 0);
    // The buffered rest must reach the hash before the caller adds its next separator.
    output->flush();
}

} // namespace

QString backupDocumentHash(const QString& kind, const QString& name, const Json& data)
{
    // The bytes of json::dump([kind, name, data]), written piece by piece.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The separators and quoted texts keep pairs distinct: "a" with "bc" and "ab" with "c" give
    // different bytes.
    hash.addData("[");
    addCompactText(hash, json::value(kind));
    hash.addData(",");
    addCompactText(hash, json::value(name));
    hash.addData(",");
    addCompactText(hash, data);
    hash.addData("]");
    return QString::fromLatin1(hash.result().toHex());
}

const QStringList& backupFolders()
{
    // "Configuration" precedes its subfolder, while "Media" appears only as a parent in its three
    // paths.
    static const QStringList folders{
        QStringLiteral("Media/Images"), QStringLiteral("Media/Videos"), QStringLiteral("Media/Audios"),
        QStringLiteral("Bibles"),       QStringLiteral("Cantiques"),    QStringLiteral("Agendas"),
        QStringLiteral("Themes"),       QStringLiteral("Configuration"), QStringLiteral("Configuration/Looks"),
        QStringLiteral("Annotations"),  QStringLiteral("Annonces")};
    return folders;
}

QString backupImportSummary(int taken, const QStringList& failures)
{
    // French keeps the singular for 0 and 1, so the "s" starts at 2.
    QString text = QString::number(taken) + QStringLiteral(" fichier") + (taken >= 2 ? QStringLiteral("s") : QString())
        + QStringLiteral(" repris");
    if (!failures.isEmpty()) {
        const auto refused = failures.size();
        text += QStringLiteral(" ; ") + QString::number(refused) + QStringLiteral(" refusé")
            + (refused >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" (") + failures.first()
            + QStringLiteral(")");
    }
    return text + u'.';
}

} // namespace sorel
