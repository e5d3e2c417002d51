/*
 * Finds a newer release on the server, downloads its bundle, checks it and has a shell script
 * install it once the program has quit. check() sets the release that download() fetches to a
 * ".part" file, inspects, renames and records as pending in the state file. Installation starts
 * from installPending() or installNow(), and both record the version as attempted before the
 * script starts. afterLaunch() later compares that mark with the running version to tell success
 * from failure. The status keeps checks, downloads and installs from overlapping, and coroutines
 * test a QPointer after a wait before they touch the updater again.
 */
#include "core/services/support/app_updater.h"

#include "core/app/app_version.h"
#include "core/app/off_main_thread.h"
#include "core/app/uncaught_error.h"
#include "core/io/atomic_file.h"
#include "core/io/sha256.h"
#include "core/json/json.h"
#include "core/models/settings/app_settings.h"
#include "core/services/api/api_client.h"

#include <QCoro/QCoroFuture>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace sorel {

namespace {

const QString stateFileName = QStringLiteral("etat.json");
const QString unreachable = QStringLiteral("Serveur injoignable. Vérifiez la connexion à Internet.");
const QString downloadFailed = QStringLiteral("Le téléchargement a échoué. Vérifiez la connexion à Internet.");
const QString altered = QStringLiteral("Le fichier téléchargé est incomplet ou modifié. Réessayez plus tard.");
const QString notStarted = QStringLiteral("L'installation n'a pas pu démarrer.");

void report(const QString& error)
{
    qDebug().noquote() << QStringLiteral("Mise à jour de l'application : ") + error;
}

// The program's own errors carry their text as a QString; other exceptions only have what(), read
// here as UTF-8.
QString errorText(const std::exception& error)
{
    if (const auto* sorel = dynamic_cast<const SorelError*>(&error))
        return sorel->message();
    return QString::fromUtf8(error.what());
}

struct ParsedVersion {
    QList<qint64> numbers;
    QString suffix;
};

// "1.4.0-beta.2+77" gives the numbers 1, 4, 0 and the suffix "beta.2". The part after "+" is cut
// first, so a dash inside it is not taken for the start of a suffix. A part that is not a number
// counts as 0.
ParsedVersion parseVersion(const QString& text)
{
    QString core = text.trimmed();
    if (const qsizetype plus = core.indexOf(QLatin1Char('+')); plus >= 0)
        core.truncate(plus);
    ParsedVersion parsed;
    if (const qsizetype dash = core.indexOf(QLatin1Char('-')); dash >= 0) {
        parsed.suffix = core.mid(dash + 1);
        core.truncate(dash);
    }
    for (const QString& part : core.split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 number = part.toLongLong(&ok);
        parsed.numbers.append(ok ? number : 0);
    }
    return parsed;
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isDigest(const QString& text)
{
    // Lower case only, because the digest is later compared as text with the lower-case one
    // computed from the file.
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    return digest.match(text).hasMatch();
}

// A missing member gives none and a null gives an empty string. Other types give their JSON text,
// so the number 12 becomes "12".
std::optional<QString> textMember(const Json& object, const char* key)
{
    if (!object.contains(key))
        return std::nullopt;
    const Json& value = object[key];
    if (value.is_string())
        return json::text(value.get<std::string>());
    if (value.is_null())
        return QString();
    return QString::fromUtf8(json::dump(value));
}

// --- The archive listing: ustar, GNU long names and pax paths, read from the gzip stream in blocks.

// The tar stream inside a gzip file, read in one pass that also hashes the file's bytes.
class GzipReader {
public:
    explicit GzipReader(const QString& path)
        : file_(path)
        , input_(1 << 18, Qt::Uninitialized)
    {
        if (!file_.open(QIODevice::ReadOnly))
            throw SorelError(QStringLiteral("Impossible de lire le fichier %1 : %2").arg(path, file_.errorString()));
        // Adding 16 to the window size makes zlib expect a gzip header and trailer instead of a
        // zlib one. If this constructor throws, the destructor does not run, so inflateEnd() is
        // not called on a stream that was never set up.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
            throw SorelError(QStringLiteral("Décompression impossible."));
    }
    ~GzipReader() { inflateEnd(&stream_); }
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    // Exactly `size` bytes of the tar stream, or false at its end or on a damaged stream.
    bool read(char* into, qint64 size)
    {
        while (size > 0) {
            if (ended_)
                return false;
            if (stream_.avail_in == 0 && !fill())
                return false;
            // zlib counts output in a 32-bit uInt, so a larger request is served in steps of at
            // most 1 GiB.
            const uInt want = static_cast<uInt>(std::min<qint64>(size, 1 << 30));
            stream_.next_out = reinterpret_cast<Bytef*>(into);
            stream_.avail_out = want;
            const int status = inflate(&stream_, Z_NO_FLUSH);
            const qint64 produced = want - stream_.avail_out;
            into += produced;
            size -= produced;
            // The stream is over at its regular end, on an error, or when inflate() makes no
            // progress although input is left. The bytes of this last call still count, so a
            // request that they complete returns true and only the next one fails.
            if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR)
                || (status == Z_BUF_ERROR && produced == 0 && stream_.avail_in > 0))
                ended_ = true;
        }
        return true;
    }
    bool skip(qint64 size)
    {
        // A compressed stream cannot seek, so skipped bytes are decompressed into the scratch
        // buffer and dropped.
        while (size > 0) {
            const qint64 n = std::min<qint64>(size, static_cast<qint64>(sizeof(scratch_)));
            if (!read(scratch_, n))
                return false;
            size -= n;
        }
        return true;
    }
    // The lower-case SHA-256 of the whole file, reading what the listing left.
    QString digest()
    {
        // fill() hashes each block as it reads it, so this loop only has to run through the blocks
        // the listing did not reach. Their content is not decompressed. Nothing can be listed
        // after this call.
        while (fill())
            stream_.avail_in = 0;
        return hash_.hex();
    }

private:
    // Replaces the whole input buffer, so read() calls it only when zlib has used up the previous
    // block. Returns false at the end of the file and throws on a read error.
    bool fill()
    {
        const qint64 n = file_.read(input_.data(), input_.size());
        if (n < 0)
            throw SorelError(QStringLiteral("Impossible de lire le fichier %1 : %2").arg(file_.fileName(), file_.errorString()));
        if (n == 0)
            return false;
        hash_.add(QByteArrayView(input_.constData(), n));
        stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
        stream_.avail_in = static_cast<uInt>(n);
        return true;
    }

    QFile file_;
    Sha256 hash_;
    QByteArray input_;
    z_stream stream_{};
    bool ended_ = false;
    char scratch_[1 << 16];
};

// Reads a numeric header field in either of tar's two forms. A blank field gives 0; a stray
// character or a value beyond 63 bits gives none.
std::optional<qint64> tarNumber(const char* field, int length)
{
    if (static_cast<unsigned char>(field[0]) & 0x80) { // GNU base-256
        qint64 value = static_cast<unsigned char>(field[0]) & 0x7f;
        for (int i = 1; i < length; ++i) {
            // Tested before the shift: a value above this limit would lose its top bits when moved
            // left by 8.
            if (value > (std::numeric_limits<qint64>::max() >> 8))
                return std::nullopt;
            value = (value << 8) | static_cast<unsigned char>(field[i]);
        }
        return value;
    }
    qint64 value = 0;
    int i = 0;
    while (i < length && (field[i] == ' ' || field[i] == '\0'))
        ++i;
    // Octal digits: "0000644" gives 6 × 64 + 4 × 8 + 4 = 420.
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (std::numeric_limits<qint64>::max() >> 3))
            return std::nullopt;
        value = value * 8 + (field[i] - '0');
    }
    // After the digits only spaces and zero bytes may follow, so "12x" is refused rather than read
    // as 10.
    for (; i < length; ++i)
        if (field[i] != ' ' && field[i] != '\0')
            return std::nullopt;
    return value;
}

QString tarText(const char* field, int length)
{
    // A field that is filled completely has no closing zero byte, so the search for one stops at
    // the field's length.
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, static_cast<size_t>(length))));
}

bool checksumHolds(const char* header)
{
    const std::optional<qint64> stored = tarNumber(header + 148, 8);
    if (!stored)
        return false;
    qint64 sum = 0;
    // The sum is defined with the eight bytes of the checksum field itself counted as spaces,
    // since it is computed before the field is filled in. The other bytes count as unsigned.
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    return sum == *stored;
}

// The path's parts below the archive's root, or none when it is absolute or climbs with "..".
std::optional<QStringList> insideParts(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // "./lib//a.so" gives "lib" and "a.so", and "./" gives an empty list, which stands for the
    // root itself. A ".." is refused even where the path would stay inside, as in "a/../b".
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (!part.isEmpty() && part != QLatin1String("."))
            parts.append(part);
    }
    return parts;
}

// A symbolic link at `name` whose target stays inside the root.
bool linkStaysInside(const QStringList& nameParts, const QString& target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    // For a link named "lib/a.so" the depth starts at 1. The target "../bin/a" goes to 0, then 1
    // and 2, and is accepted; "../../a" reaches -1 and is refused. The test is made at each step,
    // so a target that leaves the root and comes back in is refused as well.
    qsizetype depth = nameParts.size() - 1; // the link's own folder
    for (const QString& part : target.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            if (--depth < 0)
                return false;
        } else if (!part.isEmpty() && part != QLatin1String(".")) {
            ++depth;
        }
    }
    return true;
}

// The pax records "<length> <key>=<value>\n" of `data` that name a path or a link.
void readPax(const QByteArray& data, std::optional<QString>& path, std::optional<QString>& link)
{
    qsizetype at = 0;
    while (at < data.size()) {
        const qsizetype space = data.indexOf(' ', at);
        if (space < 0)
            return;
        bool ok = false;
        // The length counts the whole record, its own digits and the line feed included. In "12
        // path=a/b\n" it is 2 + 1 + 8 + 1 = 12.
        const qsizetype length = data.mid(at, space - at).toLongLong(&ok);
        // A length that does not reach past its own digits would let the loop stand still or go
        // backwards, and one beyond the data would read outside it. Reading stops there, and
        // values found earlier are kept.
        if (!ok || length <= space - at || at + length > data.size())
            return;
        const QByteArray record = data.mid(space + 1, length - (space - at) - 2); // without the line feed
        const qsizetype equals = record.indexOf('=');
        if (equals > 0) {
            const QByteArray key = record.left(equals);
            if (key == "path")
                path = QString::fromUtf8(record.mid(equals + 1));
            else if (key == "linkpath")
                link = QString::fromUtf8(record.mid(equals + 1));
        }
        at += length;
    }
}

// Walks the archive header by header and returns the first entry that must not be unpacked, or a
// text in parentheses when the archive itself cannot be read. None means that no entry was
// refused. Each entry is a 512-byte header followed by its data, so the data has to be read or
// skipped before the next header.
std::optional<QString> firstUnsafeEntry(GzipReader& archive)
{
    constexpr qint64 metaLimit = 1 << 20;
    std::optional<QString> longName;
    std::optional<QString> longLink;
    char header[512];
    int entries = 0;
    while (true) {
        // Nothing to read before the first entry means that this is no archive. After at least one
        // entry it counts as the end.
        if (!archive.read(header, 512))
            return entries == 0 ? std::optional<QString>(QStringLiteral("(pas une archive)")) : std::nullopt;
        // A block of zeros marks the end of a tar archive. It has to be tested before the
        // checksum: its stored sum reads as 0 while the computed one is 8 × 32 = 256, and the
        // archive would be called damaged.
        if (std::all_of(header, header + 512, [](char c) { return c == '\0'; }))
            return std::nullopt;
        if (!checksumHolds(header))
            return QStringLiteral("(archive endommagée)");
        const std::optional<qint64> size = tarNumber(header + 124, 12);
        if (!size || *size < 0)
            return QStringLiteral("(archive endommagée)");
        // Data fills whole blocks: 1 byte takes 512, 512 bytes take 512, 513 take 1024, and an
        // empty entry takes none.
        const qint64 padded = (*size + 511) / 512 * 512;
        const char type = header[156];
        // These entries describe others instead of being unpacked: "L" and "K" hold a long name
        // and a long link target, "x" holds pax records for the next entry. The global records of
        // "g" are read past and not used.
        if (type == 'L' || type == 'K' || type == 'x' || type == 'g') {
            // Tested before the buffer is allocated, because the size comes from the file and
            // could ask for any amount of memory.
            if (*size > metaLimit)
                return QStringLiteral("(archive endommagée)");
            QByteArray data(padded, Qt::Uninitialized);
            if (!archive.read(data.data(), padded))
                return QStringLiteral("(archive endommagée)");
            // The padding goes, so that readPax() does not take its zero bytes for another record.
            data.truncate(*size);
            if (type == 'L')
                longName = QString::fromUtf8(data.constData(), qstrnlen(data.constData(), data.size()));
            else if (type == 'K')
                longLink = QString::fromUtf8(data.constData(), qstrnlen(data.constData(), data.size()));
            else if (type == 'x')
                readPax(data, longName, longLink);
            continue;
        }
        ++entries;
        QString name = tarText(header, 100);
        // The ustar format splits a longer path in two: the prefix "a/b" and the name "c" make
        // "a/b/c". The whole path has to be put together before it is checked.
        if (std::memcmp(header + 257, "ustar", 5) == 0) {
            const QString prefix = tarText(header + 345, 155);
            if (!prefix.isEmpty())
                name = prefix + QLatin1Char('/') + name;
        }
        // A long name replaces the header's name for one entry only, so the exchange empties it.
        // Left in place, it would hide the names of the entries that follow.
        if (longName)
            name = *std::exchange(longName, std::nullopt);
        const QString link = longLink ? *std::exchange(longLink, std::nullopt) : tarText(header + 157, 100);
        const std::optional<QStringList> parts = insideParts(name);
        if (!parts)
            return name;
        switch (type) {
        // Regular files in the old and new notation, contiguous files and folders need no check
        // beyond their path.
        case '0': case '\0': case '7': case '5':
            break;
        case '1':
            // A hard link names its target from the archive's root, not from the link's own
            // folder, so it is checked like an entry name. An empty list would mean the root
            // itself.
            if (!insideParts(link) || insideParts(link)->isEmpty())
                return name;
            break;
        case '2':
            // A symbolic link is resolved from the folder that holds it, so the check needs the
            // link's own path. The root itself cannot be a link.
            if (parts->isEmpty() || !linkStaysInside(*parts, link))
                return name;
            break;
        default: // devices, pipes and what no bundle holds
            return name;
        }
        if (!archive.skip(padded))
            return QStringLiteral("(archive endommagée)");
    }
}

QString expectedBundlePath(const QString& dataFolder, const QString& version)
{
    return QDir(updateFolderOf(dataFolder)).filePath(updateFileName(version));
}

// "kill -0" sends no signal and only asks whether the process still exists. The wait is at most
// 1200 turns of 0.1 s, about two minutes, after which the script goes on. Each step of the "&&"
// chain runs only if the one before it succeeded, while the last line removes the work folder in
// either case. The positional arguments must keep the order in which startInstall() passes them.
const char* const launcherScript =
    "# La Sorel: installs a checked update once the program has quit, then deletes its own folder.\n"
    "# $1: the program's process id, $2: the bundle, $3: the installed folder, $4: this script's folder.\n"
    "pid=$1\n"
    "bundle=$2\n"
    "target=$3\n"
    "work=$4\n"
    "waited=0\n"
    "while kill -0 \"$pid\" 2>/dev/null && [ \"$waited\" -lt 1200 ]; do\n"
    "    sleep 0.1\n"
    "    waited=$((waited + 1))\n"
    "done\n"
    "mkdir -m 700 -- \"$work/bundle\" \\\n"
    "    && tar -xzf \"$bundle\" -C \"$work/bundle\" --no-same-owner \\\n"
    "    && \"$work/bundle/LaSorel\" --install --from \"$work/bundle\" --dir \"$target\" --silent --launch\n"
    "rm -rf -- \"$work\"\n";

// Set by start() and cleared by the destructor, so instance() gives null before the first and
// after the last.
AppUpdater* updaterOfTheProcess = nullptr;

} // namespace

// --- Versions

AppVersion::AppVersion(QString running)
    : running_(std::move(running))
{
}

// Returns 1 when the candidate is newer, -1 when it is older and 0 when both are equal.
int AppVersion::compare(const QString& candidate, const QString& running)
{
    const ParsedVersion a = parseVersion(candidate);
    const ParsedVersion b = parseVersion(running);
    for (qsizetype i = 0; i < std::max(a.numbers.size(), b.numbers.size()); ++i) {
        // Missing numbers count as 0, so "1.4" equals "1.4.0" and "1.10" is newer than "1.9".
        const qint64 x = a.numbers.value(i, 0);
        const qint64 y = b.numbers.value(i, 0);
        if (x != y)
            return x > y ? 1 : -1;
    }
    if (a.suffix == b.suffix)
        return 0;
    // With equal numbers, a version without a suffix comes after one with a suffix: "2.0.0" is
    // newer than "2.0.0-beta".
    if (a.suffix.isEmpty())
        return 1;
    if (b.suffix.isEmpty())
        return -1;
    const int order = QString::compare(a.suffix, b.suffix, Qt::CaseSensitive);
    return order > 0 ? 1 : (order < 0 ? -1 : 0);
}

// --- State file

AppUpdatePrefs AppUpdatePrefs::withAuto(bool on) const
{
    // The "with" functions change a copy, so the caller's preferences stay as they are until the
    // copy is handed to save() or written out.
    AppUpdatePrefs copy = *this;
    copy.autoUpdate = on;
    return copy;
}

AppUpdatePrefs AppUpdatePrefs::withPending(std::optional<PendingUpdate> update) const
{
    AppUpdatePrefs copy = *this;
    copy.pending = std::move(update);
    return copy;
}

AppUpdatePrefs AppUpdatePrefs::withAttempted(std::optional<QString> version) const
{
    AppUpdatePrefs copy = *this;
    copy.attempted = std::move(version);
    return copy;
}

AppUpdatePrefs AppUpdatePrefs::withFailed(std::optional<QString> version) const
{
    AppUpdatePrefs copy = *this;
    copy.failed = std::move(version);
    return copy;
}

AppUpdatePrefs AppUpdatePrefs::fromJson(const QByteArray& bytes)
{
    const Json object = json::parseOrDiscarded(bytes);
    // Bytes that are no JSON object give the default preferences, as a missing state file does in
    // read().
    if (!object.is_object())
        return {};
    AppUpdatePrefs prefs;
    if (object.contains("auto")) {
        if (!object["auto"].is_boolean())
            return {};
        prefs.autoUpdate = object["auto"].get<bool>();
    }
    // A value of the wrong type here, or in "auto" above, discards the whole file in favour of the
    // defaults. A "pending" that is no object is merely ignored.
    for (auto [key, field] : {std::pair{"attempted", &prefs.attempted}, std::pair{"failed", &prefs.failed}}) {
        if (!object.contains(key) || object[key].is_null())
            continue;
        if (!object[key].is_string())
            return {};
        *field = json::text(object[key].get<std::string>());
    }
    if (object.contains("pending") && object["pending"].is_object()) {
        const Json& pending = object["pending"];
        prefs.pending = PendingUpdate{textMember(pending, "version").value_or(QString()),
                                      textMember(pending, "path").value_or(QString()),
                                      textMember(pending, "sha256").value_or(QString())};
    }
    return prefs;
}

QByteArray AppUpdatePrefs::toJson() const
{
    Json object = Json::object();
    object["auto"] = autoUpdate;
    if (pending) {
        Json entry = Json::object();
        entry["version"] = json::value(pending->version);
        entry["path"] = json::value(pending->path);
        entry["sha256"] = json::value(pending->sha256);
        object["pending"] = std::move(entry);
    }
    // Empty optionals are left out, and fromJson() reads a missing key back as none.
    if (attempted)
        object["attempted"] = json::value(*attempted);
    if (failed)
        object["failed"] = json::value(*failed);
    return json::dump(object);
}

AppUpdatePrefs AppUpdatePrefs::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromJson(file.readAll());
}

QString updateFolderOf(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("mise_a_jour"));
}

QString updateFileName(const QString& version)
{
    QString safe = version;
    // Only ASCII letters, digits, ".", "+" and "-" stay, so "2.1/rc 1" becomes "2.1_rc_1". With no
    // slash left, the version cannot lead the file name into another folder.
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                          || u == '+' || u == '-';
        if (!kept)
            c = QLatin1Char('_');
    }
    return QStringLiteral("LaSorel-Setup-") + safe + QStringLiteral(".tar.gz");
}

BundleInspection inspectUpdateBundle(const QString& path)
{
    GzipReader archive(path);
    BundleInspection inspection;
    // The listing has to come before the digest, which consumes the rest of the file. The digest
    // is computed even when an entry was refused, so both results are there for the caller.
    inspection.unsafeEntry = firstUnsafeEntry(archive);
    inspection.sha256 = archive.digest();
    return inspection;
}

// --- Launcher

QString AppUpdateLauncher::startInstall(const PendingUpdate& update, const QString& executable,
                                        const QString& dataFolder, qint64 waitFor)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The session's runtime folder is preferred, and the update folder serves when the variable is
    // unset or names no folder.
    const QString base = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : updateFolderOf(dataFolder);
    if (!QDir().mkpath(base))
        throw SorelError(QStringLiteral("Le dossier %1 ne peut pas être créé.").arg(base));
    // mkdtemp: a new folder of a name nobody could guess, readable by this user alone.
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("lasorel-mise-a-jour-XXXXXX")));
    // Until the script has started, the QTemporaryDir owns this folder and deletes it when one of
    // the throws below leaves the function.
    if (!folder.isValid())
        throw SorelError(QStringLiteral("Le dossier du lanceur ne peut pas être créé : %1").arg(folder.errorString()));
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString script = folder.filePath(QStringLiteral("lancer.sh"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write(launcherScript) != static_cast<qint64>(std::strlen(launcherScript)) || !file.flush())
        throw SorelError(QStringLiteral("Le lanceur ne peut pas être écrit : %1").arg(file.errorString()));
    file.close();
    // After the script's own path come $1 to $4: the process to wait for, the bundle, the folder
    // of the executable and the script's folder. A waitFor of 0 or less stands for this process.
    const QStringList arguments{script, QString::number(waitFor > 0 ? waitFor : QCoreApplication::applicationPid()), update.path,
                                QFileInfo(executable).absolutePath(), folder.path()};
    // Nothing of this process's terminal: once it is gone, a write there would end the launcher or the program it
    // starts again (a closed pipe).
    QProcess launcher;
    launcher.setProgram(QStringLiteral("sh"));
    launcher.setArguments(arguments);
    launcher.setStandardInputFile(QProcess::nullDevice());
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.setStandardErrorFile(QProcess::nullDevice());
    if (!launcher.startDetached())
        throw SorelError(QStringLiteral("sh ne peut pas être démarré."));
    // From here on the folder belongs to the script, which deletes it as its last step. Left on,
    // automatic removal would take the script away while the shell is still using it.
    folder.setAutoRemove(false);
    return folder.path();
}

// Returns true once the install has been handed over. Errors are reported and give false instead
// of reaching the caller. A given starter takes the place of startInstall().
QCoro::Task<bool> AppUpdateLauncher::installPending(QString dataFolder, QString executable, QString runningVersion,
                                                    InstallStarter starter)
{
    try {
        const QString statePath = QDir(updateFolderOf(dataFolder)).filePath(stateFileName);
        const AppUpdatePrefs prefs = AppUpdatePrefs::read(statePath);
        const AppVersion version(runningVersion);
        // A version that has already been attempted or has failed is not started again, since
        // otherwise a bundle that never takes effect would be installed at every call.
        if (!prefs.pending || !prefs.autoUpdate || !version.isNewer(prefs.pending->version)
            || prefs.pending->version == prefs.attempted || prefs.pending->version == prefs.failed)
            co_return false;
        const PendingUpdate pending = *prefs.pending;
        // Only the bundle of that version's own name in "mise_a_jour" is ever run, whatever the file names.
        const QString expected = expectedBundlePath(dataFolder, pending.version);
        bool holds = QFileInfo(pending.path).absoluteFilePath() == QFileInfo(expected).absoluteFilePath()
                     && QFileInfo(expected).isFile() && !QFileInfo(expected).isSymLink();
        if (holds) {
            // The file is hashed and listed again because it may have changed since it was
            // downloaded. This runs on a thread of its own, as it reads the whole bundle.
            QFuture<BundleInspection> inspecting = onOneShotThread([expected] { return inspectUpdateBundle(expected); });
            const BundleInspection inspection = co_await inspecting;
            holds = inspection.sha256 == pending.sha256 && !inspection.unsafeEntry;
        }
        if (!holds) {
            // The entry is dropped from the state file, so the same bundle is not inspected again
            // next time.
            QFuture<void> clearing = FileWriteChain::write(statePath, prefs.withPending(std::nullopt).toJson());
            co_await clearing;
            co_return false;
        }
        // Recorded, and waited for, before the script starts: the next launch needs the mark to
        // tell whether the install took effect.
        QFuture<void> recording = FileWriteChain::write(statePath, prefs.withAttempted(pending.version).toJson());
        co_await recording;
        const PendingUpdate run{pending.version, expected, pending.sha256};
        if (starter)
            starter(run, executable);
        else
            startInstall(run, executable, dataFolder);
        co_return true;
    } catch (const std::exception& error) {
        report(errorText(error));
        co_return false;
    }
}

// --- The updater

QString appUpdateStatusName(AppUpdateStatus status)
{
    switch (status) {
    case AppUpdateStatus::idle: return QStringLiteral("idle");
    case AppUpdateStatus::checking: return QStringLiteral("checking");
    case AppUpdateStatus::upToDate: return QStringLiteral("upToDate");
    case AppUpdateStatus::available: return QStringLiteral("available");
    case AppUpdateStatus::downloading: return QStringLiteral("downloading");
    case AppUpdateStatus::ready: return QStringLiteral("ready");
    case AppUpdateStatus::installing: return QStringLiteral("installing");
    case AppUpdateStatus::error: return QStringLiteral("error");
    }
    // Reached only for a value outside the enumeration. With no default case, the compiler can
    // warn when a new status has no name here.
    return {};
}

// version_ and timer_ are built from setup_, so setup_ has to be declared before them in the
// class. The state file is read here synchronously, but no check is scheduled before
// afterLaunch().
AppUpdater::AppUpdater(AppUpdaterSetup setup, QObject* parent)
    : QObject(parent)
    , setup_(std::move(setup))
    , version_(setup_.runningVersion)
    , timer_(setup_.timers())
{
    setServerAddress(setup_.serverAddress);
    prefs_ = AppUpdatePrefs::read(statePath());
}

AppUpdater::~AppUpdater()
{
    // An updater built directly, without start(), must not clear the pointer to the process's own.
    if (updaterOfTheProcess == this)
        updaterOfTheProcess = nullptr;
}

AppUpdater& AppUpdater::start(const QString& dataFolder, bool installed)
{
    // Only the first call builds the updater. Later calls return the same one and ignore their
    // arguments.
    if (!updaterOfTheProcess) {
        AppUpdaterSetup setup;
        setup.dataFolder = dataFolder;
        setup.runningVersion = applicationVersion();
        setup.installed = installed;
        setup.executablePath = QCoreApplication::applicationFilePath();
        setup.serverAddress = QString::fromLatin1(defaultServerAddress);
        // Owned by the application object: it goes with the process's event loop.
        updaterOfTheProcess = new AppUpdater(std::move(setup), QCoreApplication::instance());
        updaterOfTheProcess->afterLaunch();
    }
    return *updaterOfTheProcess;
}

AppUpdater* AppUpdater::instance()
{
    return updaterOfTheProcess;
}

QString AppUpdater::folder() const
{
    return updateFolderOf(setup_.dataFolder);
}

QString AppUpdater::statePath() const
{
    return QDir(folder()).filePath(stateFileName);
}

void AppUpdater::setServerAddress(const QString& address)
{
    // An unchanged address keeps the current client.
    if (client_ && client_->baseUrl() == address)
        return;
    // A client of its own: no token store it could read, never an Authorization header.
    client_ = std::make_unique<ApiClient>(address, std::make_shared<SessionTokenStore>(),
                                          ApiTimeouts{10'000, setup_.checkTimeoutMs, setup_.downloadTimeoutMs, 0});
}

void AppUpdater::setStatus(AppUpdateStatus status, std::optional<QString> error)
{
    status_ = status;
    // An error text lives only as long as the error status, and the progress only as long as the
    // download. Leaving either status clears its value, so observers never see a stale one.
    error_ = status == AppUpdateStatus::error ? std::move(error) : std::nullopt;
    if (status != AppUpdateStatus::downloading)
        progress_.reset();
    Q_EMIT changed();
}

void AppUpdater::publishProgress(std::optional<double> fraction)
{
    // Steps under one percent are dropped to spare observers a signal per network packet: after
    // 0.50, 0.505 is silent and 0.52 is published. An unknown fraction, the first known one and
    // 1.0 always go through, so the display reaches its end.
    const bool publish = !fraction || !progress_ || std::abs(*fraction - *progress_) >= 0.01 || *fraction == 1.0;
    if (!publish)
        return;
    progress_ = fraction;
    Q_EMIT changed();
}

// True when this is an installed copy and the release has a strictly valid address and a
// well-formed digest. Plain http is accepted only for a loopback host.
bool AppUpdater::installable() const
{
    if (!setup_.installed || !release_ || !release_->downloadUrl || !release_->downloadSha256)
        return false;
    const QUrl url(*release_->downloadUrl, QUrl::StrictMode);
    const bool secure = url.scheme() == QLatin1String("https")
                        || (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()));
    return url.isValid() && !url.host().isEmpty() && secure && isDigest(*release_->downloadSha256);
}

bool AppUpdater::mayDownloadAutomatically() const
{
    // installable() comes before the version test because it also makes sure that release_ holds a
    // value. A version that failed before is not fetched automatically, though installNow() can
    // still ask for it.
    return prefs_.autoUpdate && installable() && release_->version != prefs_.failed;
}

std::optional<PendingUpdate> AppUpdater::readyPending() const
{
    // The entry must be for the release on offer and its file must still exist. If the bundle has
    // been deleted, this gives none and download() fetches it again.
    if (release_ && prefs_.pending && prefs_.pending->version == release_->version
        && QFileInfo::exists(prefs_.pending->path))
        return prefs_.pending;
    return std::nullopt;
}

QCoro::Task<void> AppUpdater::save(AppUpdatePrefs prefs)
{
    // The new preferences apply in memory and are announced before the write, so callers and
    // observers see them at once. A failed write is reported but not thrown. Nothing after the
    // wait touches a member, so the updater may be gone by then.
    prefs_ = std::move(prefs);
    Q_EMIT changed();
    try {
        QDir().mkpath(folder());
        QFuture<void> writing = FileWriteChain::write(statePath(), prefs_.toJson());
        co_await writing;
    } catch (const std::exception& error) {
        report(errorText(error));
    }
}

void AppUpdater::cleanDownloads(const QString& keep)
{
    const QDir dir(folder());
    if (!dir.exists())
        return;
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).fileName();
    // Removes old bundles and ".part" files left by interrupted downloads. Hidden and system
    // entries are listed too, while subfolders are left alone.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The state file and its write in progress stay.
        if (entry.fileName().startsWith(stateFileName) || entry.fileName() == kept)
            continue;
        QFile::remove(entry.filePath());
    }
}

void AppUpdater::afterLaunch()
{
    AppUpdatePrefs prefs = prefs_;
    bool changedPrefs = false;
    if (prefs.attempted) {
        // With 2.1 attempted, running 2.1 or later means that the install worked and clears any
        // failure. Still running 2.0 makes 2.1 the failed version. The attempted mark is cleared
        // in both cases, so each attempt is judged once.
        const bool tookEffect = !version_.isNewer(*prefs.attempted);
        prefs = prefs.withFailed(tookEffect ? std::nullopt : prefs.attempted).withAttempted(std::nullopt);
        changedPrefs = true;
    }
    // The running version has caught up with the pending one, so its bundle is no longer needed
    // and the cleaning below may delete it.
    if (prefs.pending && !version_.isNewer(prefs.pending->version)) {
        prefs = prefs.withPending(std::nullopt);
        changedPrefs = true;
    }
    if (changedPrefs) {
        // A QCoro task runs at once up to its first wait, so prefs_ already holds the new values
        // when it is tested below.
        QCoro::Task<void> saving = save(prefs);
        runDetached(std::move(saving));
    }
    if (!prefs_.pending)
        cleanDownloads();
    scheduleChecks(firstCheckMs);
}

void AppUpdater::scheduleChecks(int ms)
{
    // There is one timer, so a new delay replaces the one that is running.
    timer_->cancel();
    timer_->start(ms, [this] {
        QCoro::Task<void> checking = checkFromTimer();
        runDetached(std::move(checking));
    });
}

QCoro::Task<void> AppUpdater::checkFromTimer()
{
    // The next check is planned before this one begins, so a failed or slow check does not end the
    // series.
    scheduleChecks(checkEveryMs);
    QCoro::Task<void> checking = check(false);
    co_await std::move(checking);
}

// `manual` decides what a failed check does: it shows an error when the user asked, and puts the
// previous status back when the timer did.
QCoro::Task<void> AppUpdater::check(bool manual)
{
    // No wait lies between this test and the change to "checking", so a second call cannot slip in
    // between.
    if (status_ == AppUpdateStatus::checking || status_ == AppUpdateStatus::downloading
        || status_ == AppUpdateStatus::installing)
        co_return;
    // Kept so that a timer check without a connection leaves, for example, "ready" as it was.
    const AppUpdateStatus before = status_;
    const std::optional<QString> beforeError = error_;
    setStatus(AppUpdateStatus::checking);
    // The updater can be deleted during a wait. This pointer then becomes null, and the coroutine
    // must return without touching a member.
    QPointer<AppUpdater> self(this);
    try {
        ApiRequest request;
        request.path = QStringLiteral("/api/releases/latest/");
        request.query = {{QStringLiteral("platform"), ApiClient::platformName()}};
        request.auth = false;
        // With 404 accepted as an answer, a platform without a release does not end in the error
        // branch. It leaves the release empty, which counts as up to date below.
        request.alsoAccepted = {404};
        request.receiveTimeoutMs = setup_.checkTimeoutMs;
        QCoro::Task<ApiAnswer> asking = client_->call(request);
        const ApiAnswer answer = co_await std::move(asking);
        if (!self)
            co_return;
        lastCheck_ = QDateTime::currentDateTime();
        std::optional<ReleaseNote> release;
        if (answer.status != 404) {
            const Json body = json::parseOrDiscarded(answer.body);
            if (body.is_object())
                release = ReleaseNote::fromJson(body);
        }
        release_ = release;
        if (!release_ || !version_.isNewer(release_->version)) {
            setStatus(AppUpdateStatus::upToDate);
            co_return;
        }
        if (readyPending()) {
            setStatus(AppUpdateStatus::ready);
            co_return;
        }
        // Set before the download begins, so that the release remains on offer when it may not be
        // fetched automatically.
        setStatus(AppUpdateStatus::available);
        if (mayDownloadAutomatically()) {
            QCoro::Task<std::optional<PendingUpdate>> downloading = download();
            co_await std::move(downloading);
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        report(errorText(error));
        if (manual)
            setStatus(AppUpdateStatus::error, unreachable);
        else
            setStatus(before, beforeError);
    }
}

// Gives the checked bundle, or none when there is nothing to install, a download is already
// running or this one failed. Failures are turned into a status here and do not reach the caller.
QCoro::Task<std::optional<PendingUpdate>> AppUpdater::download()
{
    if (!release_ || !installable())
        co_return std::nullopt;
    if (const std::optional<PendingUpdate> ready = readyPending()) {
        setStatus(AppUpdateStatus::ready);
        co_return ready;
    }
    // Non-null only while a download is running, so the token also serves as the mark that one is
    // under way.
    if (cancel_)
        co_return std::nullopt;
    // A copy, because release_ may be replaced during the waits below while the file must be
    // checked against the digest it was requested with.
    const ReleaseNote release = *release_;
    progress_ = 0.0;
    setStatus(AppUpdateStatus::downloading);
    progress_ = 0.0;
    Q_EMIT changed();
    QPointer<AppUpdater> self(this);
    auto* cancel = new ApiCancelToken(this);
    cancel_ = cancel;
    const QString finalPath = QDir(folder()).filePath(updateFileName(release.version));
    // The final name is given only to a bundle that has passed the inspection.
    const QString partPath = finalPath + QStringLiteral(".part");
    std::optional<PendingUpdate> result;
    try {
        if (!QDir().mkpath(folder()))
            throw SorelError(QStringLiteral("Le dossier %1 ne peut pas être créé.").arg(folder()));
        const qint64 announced = release.downloadSize.value_or(0);
        ApiProgress onProgress = [this, self, announced](qint64 received, qint64 total) {
            if (!self)
                return;
            // Without a total from the transfer, the release's announced size is used: 25 of 100
            // bytes give 0.25. If neither is known, the progress is published as none. The clamp
            // covers an announced size that is too small.
            const qint64 whole = total < 1 ? announced : total;
            publishProgress(whole > 0 ? std::optional<double>(std::clamp(double(received) / double(whole), 0.0, 1.0))
                                      : std::nullopt);
        };
        QCoro::Task<void> receiving = client_->downloadToFile(*release.downloadUrl, partPath, cancel, onProgress);
        co_await std::move(receiving);
        if (!self)
            co_return std::nullopt;
        QFuture<BundleInspection> inspecting = onOneShotThread([partPath] { return inspectUpdateBundle(partPath); });
        const BundleInspection inspection = co_await inspecting;
        if (!self)
            co_return std::nullopt;
        // Both tests must pass: the digest ties the file to the release, and the listing makes
        // sure that unpacking stays inside its folder.
        if (inspection.sha256 != *release.downloadSha256 || inspection.unsafeEntry) {
            if (inspection.unsafeEntry)
                report(QStringLiteral("entrée refusée dans l'archive : ") + inspection.unsafeEntry->left(200));
            QFile::remove(partPath);
            setStatus(AppUpdateStatus::error, altered);
        } else {
            // QFile::rename() does not overwrite, so an earlier file of the same name has to go
            // first.
            if (QFileInfo::exists(finalPath) && !QFile::remove(finalPath))
                throw SorelError(QStringLiteral("%1 ne peut pas être remplacé.").arg(finalPath));
            if (!QFile::rename(partPath, finalPath))
                throw SorelError(QStringLiteral("%1 ne peut pas être renommé.").arg(partPath));
            const PendingUpdate pending{release.version, finalPath, *release.downloadSha256};
            // Saved after the rename, so the state file does not name a bundle that is not in
            // place yet. Older bundles are deleted only after that, once the entry no longer
            // points to them.
            QCoro::Task<void> saving = save(prefs_.withPending(pending));
            co_await std::move(saving);
            if (!self)
                co_return std::nullopt;
            cleanDownloads(finalPath);
            setStatus(AppUpdateStatus::ready);
            result = pending;
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return std::nullopt;
        report(errorText(error));
        QFile::remove(partPath);
        // A cancelled transfer also ends up here as an exception. The token tells it apart from a
        // real failure, and the release goes back to being on offer.
        if (cancel->isCancelled())
            setStatus(AppUpdateStatus::available);
        else
            setStatus(AppUpdateStatus::error, downloadFailed);
    }
    cancel_ = nullptr;
    // Deletion waits for the event loop, past whatever call is still using the token. On the early
    // returns above, the token has already gone with its parent, the updater.
    cancel->deleteLater();
    co_return result;
}

void AppUpdater::cancelDownload()
{
    // This only asks for the stop. download() removes the partial file and changes the status when
    // the transfer ends.
    if (cancel_)
        cancel_->cancel();
}

QCoro::Task<void> AppUpdater::setAuto(bool on)
{
    const bool wasOn = prefs_.autoUpdate;
    QPointer<AppUpdater> self(this);
    QCoro::Task<void> saving = save(prefs_.withAuto(on));
    co_await std::move(saving);
    if (!self)
        co_return;
    // Only the change from off to on starts a download, and only while a release is waiting;
    // otherwise the next check decides.
    if (on && !wasOn && status_ == AppUpdateStatus::available && mayDownloadAutomatically()) {
        QCoro::Task<std::optional<PendingUpdate>> downloading = download();
        co_await std::move(downloading);
    }
}

QCoro::Task<void> AppUpdater::installNow()
{
    QPointer<AppUpdater> self(this);
    // Returns at once when the bundle is ready, and otherwise fetches it first.
    QCoro::Task<std::optional<PendingUpdate>> downloading = download();
    const std::optional<PendingUpdate> pending = co_await std::move(downloading);
    if (!self || !pending)
        co_return;
    // Set before the wait that follows, so that check() stays out of the way while the attempt is
    // being recorded.
    setStatus(AppUpdateStatus::installing);
    QCoro::Task<void> recording = save(prefs_.withAttempted(pending->version));
    co_await std::move(recording);
    if (!self)
        co_return;
    // The failure is kept in a flag because C++ does not allow co_await inside a catch block.
    bool started = true;
    try {
        if (setup_.startInstall)
            setup_.startInstall(*pending, setup_.executablePath);
        else
            AppUpdateLauncher::startInstall(*pending, setup_.executablePath, setup_.dataFolder);
    } catch (const std::exception& error) {
        report(errorText(error));
        started = false;
    }
    if (!started) {
        // No install has started, so the mark is taken back. Otherwise the next launch would
        // record this version as failed.
        QCoro::Task<void> clearing = save(prefs_.withAttempted(std::nullopt));
        co_await std::move(clearing);
        if (self)
            setStatus(AppUpdateStatus::error, notStarted);
        co_return;
    }
    if (quit_) {
        // A copy keeps the routine alive while it runs, even if quitting destroys the updater that
        // holds the original. The program has to end now, because the script waits for this
        // process before it installs.
        QuitRoutine quit = quit_;
        QCoro::Task<void> quitting = quit();
        co_await std::move(quitting);
    } else {
        QCoreApplication::exit(0);
    }
}

} // namespace sorel
