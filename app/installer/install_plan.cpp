/*
 * Computes the texts, paths and lists that installing and uninstalling both rely on; it writes
 * nothing itself. The environment is resolved into a UserFolders, from which the desktop locations
 * derive, and the install folder flows into the record values and the desktop entry. Two pairs
 * must stay in step: the default-application functions split mimeapps.list into groups, edit one
 * line and join the groups again, so the removal recognises the line the addition wrote; and what
 * encodeManifest lists is what decodeManifest gives back to a later update or removal. The path
 * rules then decide which of those entries count and which folders are tried afterwards.
 */
#include "app/installer/install_plan.h"
#include "core/app/app_version.h"

#include "app/installer/install_registry.h"
#include "core/json/json.h"
#include "core/session/profile_session.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace sorel::app {

namespace {

QString programIn(const QString& dir)
{
    return QDir(dir).filePath(QLatin1String(programFileName));
}

// A relative value counts as unset, as the XDG base directory specification asks: "data" falls
// back just as an empty value does. The fallback is returned unchecked.
QString absoluteOr(const QString& value, const QString& fallback)
{
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : fallback;
}

// XDG_DESKTOP_DIR="$HOME/Bureau" in user-dirs.dirs, with $HOME replaced; empty when the file has no such line.
QString desktopFromUserDirs(const QString& configHome, const QString& home)
{
    QFile file(configHome + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // With the multiline option "^" matches at each line start, and only blanks may precede the
    // key, so a line commented out with "#" does not match. The capture ends at the next double
    // quote.
    static const QRegularExpression line(QStringLiteral(R"(^\s*XDG_DESKTOP_DIR\s*=\s*"([^"]*)\")"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(file.readAll()));
    if (!match.hasMatch())
        return {};
    QString value = match.captured(1);
    // With home "/home/ana", "$HOME/Bureau" becomes "/home/ana/Bureau". A value that is still
    // relative after this gives an empty result, and the caller then uses its own default.
    value.replace(QLatin1String("$HOME"), home);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// The lines of mimeapps.list split into groups; each group keeps its header line and its lines as they are.
struct IniGroup {
    QString header;  // "[Default Applications]", empty for the lines before any header
    QStringList lines;
};

std::vector<IniGroup> groupsOf(const QByteArray& text)
{
    // Starting with one group without header gives lines before the first header a place and keeps
    // groups.back() valid from the first line on.
    std::vector<IniGroup> groups(1);
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // Text ending in a newline splits into one extra empty item: "a=1\n" gives "a=1" and "".
    // Dropping it stops textOf, which adds a final newline, from making the file one line longer
    // at each pass.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : lines) {
        // Header lines are stored trimmed so that they can be compared with defaultsHeader; the
        // other lines keep their spacing.
        if (line.trimmed().startsWith(QLatin1Char('[')))
            groups.push_back({line.trimmed(), {}});
        else
            groups.back().lines.append(line);
    }
    return groups;
}

QByteArray textOf(const std::vector<IniGroup>& groups)
{
    QStringList lines;
    for (const IniGroup& group : groups) {
        if (!group.header.isEmpty())
            lines.append(group.header);
        lines.append(group.lines);
    }
    // No lines at all must give empty bytes and not a lone newline: InstallerService::unregister
    // takes an empty result as the sign to delete the file.
    return lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool isKeyLine(const QString& line, const QString& key)
{
    // An "=" at position 0 or none at all means no key. The comparison is exact in letter case,
    // but blanks around the key are ignored, so "type = x" still matches "type".
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals > 0 && line.left(equals).trimmed() == key;
}

const QString defaultsHeader = QStringLiteral("[Default Applications]");

} // namespace

QString RegistryValue::toText() const
{
    return key + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("(défaut)") : name) + QStringLiteral(" = ")
           + data.toString();
}

UserFolders UserFolders::from(const QProcessEnvironment& environment)
{
    UserFolders folders;
    // The order matters from here: the defaults of the data and configuration folders are built on
    // home, and the search for the desktop folder reads user-dirs.dirs inside the configuration
    // folder.
    folders.home = absoluteOr(environment.value(QStringLiteral("HOME")), QDir::homePath());
    folders.dataHome = absoluteOr(environment.value(QStringLiteral("XDG_DATA_HOME")),
                                  folders.home + QStringLiteral("/.local/share"));
    folders.configHome = absoluteOr(environment.value(QStringLiteral("XDG_CONFIG_HOME")),
                                    folders.home + QStringLiteral("/.config"));
    folders.desktop = absoluteOr(environment.value(QStringLiteral("XDG_DESKTOP_DIR")),
                                 desktopFromUserDirs(folders.configHome, folders.home));
    if (folders.desktop.isEmpty())
        folders.desktop = folders.home + QStringLiteral("/Desktop");
    return folders;
}

QString UserFolders::applicationsFolder() const { return dataHome + QStringLiteral("/applications"); }
QString UserFolders::mimePackagesFolder() const { return dataHome + QStringLiteral("/mime/packages"); }
QString UserFolders::mimeappsList() const { return configHome + QStringLiteral("/mimeapps.list"); }
QString UserFolders::installationRecord() const { return configHome + QStringLiteral("/la-sorel/installation.json"); }
QString UserFolders::documentsBackups() const { return home + QStringLiteral("/Documents/Sorel"); }

qint64 sizeInKb(qint64 bytes)
{
    // Adding 1023 before the integer division rounds up: 1 byte gives 1, 1024 give 1, 1025 give 2,
    // and 0 stays 0.
    return (bytes + 1023) / 1024;
}

std::pair<int, int> versionNumbers(const QString& version)
{
    QList<int> numbers;
    for (const QString& part : version.split(QLatin1Char('.')))
        numbers.append(part.toInt());
    // The two zeros guarantee that positions 0 and 1 exist: "3" becomes 3, 0, 0 and answers (3,
    // 0), while "2.beta.7" answers (2, 0) because toInt gives 0 for a part that is not a number.
    numbers << 0 << 0;
    return {numbers.at(0), numbers.at(1)};
}

std::vector<RegistryValue> registrationValues(const QDateTime& now, const QString& dir, qint64 sizeKb)
{
    const QString key = QLatin1String(uninstallKey);
    // The path is quoted because the folder name may hold spaces, as the default "La Sorel" does;
    // the switches follow outside the quotes.
    const QString quotedProgram = QLatin1Char('"') + programIn(dir) + QLatin1Char('"');
    const QString version = applicationVersion();
    const auto [major, minor] = versionNumbers(version);
    // The size, the version numbers and the two flags go in as integers, the rest as texts. The
    // difference matters because InstallRegistry::read answers texts only: InstallLocation and
    // DisplayVersion are read back later and have to stay texts.
    return {
        {key, QStringLiteral("DisplayName"), QStringLiteral("La Sorel")},
        {key, QStringLiteral("DisplayVersion"), version},
        {key, QStringLiteral("DisplayIcon"), QDir(dir).filePath(QLatin1String(iconPath))},
        {key, QStringLiteral("Publisher"), QStringLiteral("La Sorel")},
        {key, QStringLiteral("InstallLocation"), dir},
        {key, QStringLiteral("InstallDate"), now.date().toString(QStringLiteral("yyyyMMdd"))},
        {key, QStringLiteral("UninstallString"), quotedProgram + QStringLiteral(" --uninstall")},
        {key, QStringLiteral("QuietUninstallString"), quotedProgram + QStringLiteral(" --uninstall --silent")},
        {key, QStringLiteral("EstimatedSize"), sizeKb},
        {key, QStringLiteral("VersionMajor"), major},
        {key, QStringLiteral("VersionMinor"), minor},
        {key, QStringLiteral("NoModify"), 1},
        {key, QStringLiteral("NoRepair"), 1},
    };
}

QString desktopExecQuoted(const QString& path)
{
    // Inside the quotes of an Exec argument, ", `, $ and \ take a backslash; then the whole value is a string
    // of the entry, whose own escaping doubles every backslash; a literal % is written %%.
    QString quoted;
    // Traced on /opt/5%$x: "%" becomes "%%" and "$" becomes two backslashes and "$", giving
    // "/opt/5%%\\$x" between the quotes. A reader first halves the backslashes, then resolves the
    // quoting, and gets the original path. One backslash in the path needs four for the same
    // reason.
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\") + c;
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\\\");
        else if (c == QLatin1Char('%'))
            quoted += QStringLiteral("%%");
        else
            quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray desktopEntry(const QString& dir, bool shown)
{
    // "%f", which stands for the opened file, is placed after the closing quote because field
    // codes are not allowed inside a quoted argument. Path and Icon are plain strings and no
    // command lines, so they only get their backslashes doubled, without quotes or "%%". The
    // folder must hold no line break, which would start a new line of the entry; the installer's
    // checkedTarget refuses control characters.
    QStringList lines{
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Version=1.4"),
        QStringLiteral("Name=La Sorel"),
        QStringLiteral("Comment=Présentation et étude pour les Églises"),
        QStringLiteral("Exec=") + desktopExecQuoted(programIn(dir)) + QStringLiteral(" %f"),
        QStringLiteral("Path=") + QString(dir).replace(QLatin1Char('\\'), QStringLiteral("\\\\")),
        QStringLiteral("Icon=") + QDir(dir).filePath(QLatin1String(iconPath)).replace(QLatin1Char('\\'), QStringLiteral("\\\\")),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Categories=Office;Presentation;"),
        QStringLiteral("MimeType=%1;").arg(QLatin1String(basMimeType)),
        QStringLiteral("StartupWMClass=LaSorel"),
    };
    if (!shown)
        lines.append(QStringLiteral("NoDisplay=true"));
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QByteArray mimePackage()
{
    // The type is spelled out here and not taken from basMimeType. Both must stay equal, or the
    // default application and the desktop entry would name a type that nothing declares.
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-lasorel-bas\">\n"
        "    <comment>Sauvegarde La Sorel</comment>\n"
        "    <glob pattern=\"*.bas\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n");
}

QByteArray withDefaultApplication(const QByteArray& mimeapps, const QString& mimeType, const QString& entry)
{
    std::vector<IniGroup> groups = groupsOf(mimeapps);
    // For the ".bas" type this gives "application/x-lasorel-bas=la-sorel.desktop;". Repeating the
    // call yields the same line, which lets the caller skip the write when the text did not
    // change.
    const QString line = mimeType + QLatin1Char('=') + entry + QLatin1Char(';');
    auto defaults = std::find_if(groups.begin(), groups.end(), [](const IniGroup& g) { return g.header == defaultsHeader; });
    // A file without the group, an empty one included, gets header and line at its very end.
    if (defaults == groups.end()) {
        groups.push_back({defaultsHeader, {line}});
        return textOf(groups);
    }
    auto existing = std::find_if(defaults->lines.begin(), defaults->lines.end(),
                                 [&](const QString& l) { return isKeyLine(l, mimeType); });
    // An existing line is replaced whole, so programs it named before are not kept. Only the first
    // line with this key in the first such group is considered.
    if (existing != defaults->lines.end()) {
        *existing = line;
    } else {
        // After the group's last value, before the blank lines that separate it from the next group.
        qsizetype at = defaults->lines.size();
        // For the lines "a=b;" and "" the position moves from 2 to 1, and the new line lands
        // between them. In a group with only blank lines it reaches 0, directly below the header.
        while (at > 0 && defaults->lines.at(at - 1).trimmed().isEmpty())
            --at;
        defaults->lines.insert(at, line);
    }
    return textOf(groups);
}

QByteArray withoutDefaultApplication(const QByteArray& mimeapps, const QString& mimeType, const QString& entry)
{
    std::vector<IniGroup> groups = groupsOf(mimeapps);
    for (IniGroup& group : groups) {
        // The same key may also stand in other groups, such as one for added associations; those
        // lines are left alone.
        if (group.header != defaultsHeader)
            continue;
        for (qsizetype i = 0; i < group.lines.size(); ++i) {
            const QString& l = group.lines.at(i);
            if (!isKeyLine(l, mimeType))
                continue;
            QStringList named = l.mid(l.indexOf(QLatin1Char('=')) + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
            // Only the first program named is the default. With "other.desktop;la-sorel.desktop;"
            // the user has chosen another one, so the original bytes come back, not a rejoined
            // copy.
            if (named.isEmpty() || named.first().trimmed() != entry)
                return mimeapps;
            // The reference `l` is no longer valid after the removal, so nothing below may use it.
            group.lines.removeAt(i);
            // A group our line alone filled goes with it, as it came with it.
            if (std::all_of(group.lines.begin(), group.lines.end(), [](const QString& x) { return x.trimmed().isEmpty(); }))
                groups.erase(groups.begin() + (&group - groups.data()));
            // Returning at once is required: after the erase above, both loops would go on over a
            // changed vector.
            return textOf(groups);
        }
    }
    return mimeapps;
}

QByteArray encodeManifest(const QStringList& files, const QString& installId)
{
    Json list = Json::array();
    // The order of the files is kept as given. An empty list is still written as an array, which
    // decodeManifest accepts.
    for (const QString& file : files)
        list.push_back(json::value(file));
    Json manifest = Json::object();
    manifest["version"] = json::value(applicationVersion());
    manifest["installId"] = json::value(installId);
    manifest["files"] = std::move(list);
    return QByteArray::fromStdString(manifest.dump(1)) + '\n';
}

QStringList decodeManifest(const QByteArray& manifest)
{
    const Json doc = json::parseOrDiscarded(manifest);
    // Text that is not valid JSON ends here too, since a discarded parse result is not an object.
    // Callers therefore cannot tell a damaged manifest from one that lists nothing.
    if (!doc.is_object() || !doc.contains("files") || !doc["files"].is_array())
        return {};
    QStringList files;
    // The entries come back unfiltered; whoever deletes by this list has to pass each one through
    // isSafeRelative first.
    for (const Json& item : doc["files"])
        files.append(item.is_string() ? json::text(item.get<std::string>()) : json::text(item.dump()));
    return files;
}

std::optional<QString> manifestInstallId(const QByteArray& manifest)
{
    const Json doc = json::parseOrDiscarded(manifest);
    if (!doc.is_object() || !doc.contains("installId") || !doc["installId"].is_string())
        return std::nullopt;
    return json::text(doc["installId"].get<std::string>());
}

QString nextInstallId(const std::optional<QByteArray>& previousManifest, const QDateTime& now)
{
    // An update keeps the identity of the installation. A previous manifest without a usable id
    // gives an empty one, which is written to the new manifest and so stays empty in later
    // updates.
    if (previousManifest)
        return manifestInstallId(*previousManifest).value_or(QString());
    // The clock is read in milliseconds and multiplied, so the last three digits are zeros:
    // 1700000000000 ms becomes "1700000000000000".
    return QString::number(now.toMSecsSinceEpoch() * 1000);
}

QString trimSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString chosenInstallDir(const QString& picked)
{
    // Separators go first because the file name of "/opt/La Sorel/" would be empty, and the folder
    // would be nested a second time. "/opt" gives "/opt/La Sorel", and "/opt/LA SOREL" stays as
    // picked.
    const QString folder = trimSeparator(picked.trimmed());
    if (QFileInfo(folder).fileName().toLower() == QLatin1String("la sorel"))
        return folder;
    return QDir(folder).filePath(QStringLiteral("La Sorel"));
}

bool samePath(const QString& a, const QString& b)
{
    // The comparison works on the text alone: "/opt/a/../b/" equals "/opt/b", but links are not
    // resolved and a relative path is not made absolute.
    return QDir::cleanPath(trimSeparator(a.trimmed())) == QDir::cleanPath(trimSeparator(b.trimmed()));
}

bool isSafeRelative(const QString& path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('\\'))
        || path.contains(QLatin1Char(':')))
        return false;
    // Splitting at both separators also catches "a\..\b". Whole components are compared, so
    // "..data/x" passes while "lib/../x" does not. The disk is not consulted; links on the way are
    // the business of staysInside in the installer service.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString& component : path.split(separators))
        if (component == QLatin1String(".") || component == QLatin1String(".."))
            return false;
    return true;
}

QStringList parentDirs(const QStringList& relativePaths)
{
    std::set<QString> seen;
    QStringList dirs;
    for (const QString& path : relativePaths) {
        // "share/icons/a.svg" yields "share/icons", then "share", and stops at ".". The paths must
        // be relative, because the walk relies on reaching "." to end.
        for (QString parent = QFileInfo(path).path(); !parent.isEmpty() && parent != QLatin1String(".");
             parent = QFileInfo(parent).path()) {
            if (seen.insert(parent).second)
                dirs.append(parent);
        }
    }
    // A folder's path is longer than its parent's, so this order puts children first and lets a
    // caller remove emptied folders from the bottom up in one pass. Equal lengths keep the order
    // in which they were found.
    std::stable_sort(dirs.begin(), dirs.end(), [](const QString& x, const QString& y) { return x.size() > y.size(); });
    return dirs;
}

QString defaultInstallDir(const QProcessEnvironment& environment)
{
    return UserFolders::from(environment).home + QStringLiteral("/.local/opt/La Sorel");
}

std::optional<QString> existingInstallDir(const InstallRegistry& registry)
{
    const std::optional<QString> location = registry.read(QLatin1String(uninstallKey), QStringLiteral("InstallLocation"));
    // A blank location counts as no installation, so the callers' own defaults apply and not an
    // empty path.
    if (!location || location->trimmed().isEmpty())
        return std::nullopt;
    return trimSeparator(location->trimmed());
}

QStringList userDataDirs(const QProcessEnvironment& environment)
{
    const QString dataHome = UserFolders::from(environment).dataHome;
    return {dataHome + QStringLiteral("/La Sorel"), dataHome + QStringLiteral("/the_quince_app")};
}

} // namespace sorel::app
