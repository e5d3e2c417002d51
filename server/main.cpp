// la-sorel-server: serves the program's API from a data folder.
//   la-sorel-server [--port N] [--data DIR] [--listen ADDRESS] [--database postgresql://…] [--files DIR]
//                   [--proxy ADDRESS]… [--public-origin URL]
//     (the database is also read from LASOREL_DATABASE; without one, "server.sqlite" in the data folder)
//   la-sorel-server [--data DIR] add bible|songbook FILE [--code CODE] [--name NAME] [--language CODE]
//   la-sorel-server [--data DIR] add category CODE [--name NAME] [--parent CODE] [--kind sermons|ouvrages]
//                                [--language CODE]
//   la-sorel-server [--data DIR] add package FILE [--name NAME]
//   la-sorel-server [--data DIR] add audio FILE --message ID [--language CODE]
//   la-sorel-server [--data DIR] add release FILE --version VERSION [--platform NAME]
//   la-sorel-server [--data DIR] add content FILE --kind KIND [--name TITLE] [--preview IMAGE] [--code ID]
//     (for the kind "color", FILE is the colour code, or the stops of a gradient separated by commas)
#include "server/api_server.h"
#include "server/termination_signal.h"

#include "core/app/translations.h"
#include "core/error.h"
#include "core/services/importers/bible_import.h"
#include "core/services/importers/song_import.h"
#include "core/services/importers/video_psalm_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Turns the command line into server options, builds the server, then either carries out one "add"
// command and ends, or listens until it is told to stop. Option values are checked before the
// server is built, so a bad one ends the process with 2 and touches no data. An added Bible or
// songbook is first brought to the program's own form by the helpers here, which also propose its
// code, name and language. Errors thrown as SorelError, from the helpers or the server, reach one
// handler in main and end the process with 1.
QString defaultDataFolder()
{
    // Unset and empty are treated alike, and both lead to .local/share in the home folder. With
    // XDG_DATA_HOME at /srv/data the result is "/srv/data/La Sorel Server".
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(base).filePath(QStringLiteral("La Sorel Server"));
}

// Reads the whole file into memory. A file that cannot be opened throws, so callers need no check
// of their own, but they must run inside main's try block.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw sorel::SorelError(QStringLiteral("Fichier illisible : %1").arg(path));
    return file.readAll();
}

// The code a file is served under when none is given: its name without its extensions, the format's word
// included ("engKJV2006eb.osis.xml" gives "engKJV2006eb").
QString defaultCode(const QString& path)
{
    static const QStringList formatWords{u"osis"_s, u"usfx"_s, u"usx"_s, u"zefania"_s, u"xml"_s, u"json"_s, u"vpc"_s};
    // completeBaseName() drops only the last extension, whatever it is; the loop then drops format
    // words one at a time, ignoring case. "Psalms.USFX.xml" becomes "Psalms.USFX", then "Psalms",
    // while "hymns.v2.json" stops at "hymns.v2" because "v2" is not in the list.
    QString code = QFileInfo(path).completeBaseName();
    // The test for a dot keeps a name made only of a format word: "xml.json" gives "xml" and stays
    // so. Without it, the last section would be cut too and the code would be empty.
    while (code.contains(u'.') && formatWords.contains(code.section(u'.', -1).toLower()))
        code = code.section(u'.', 0, -2);
    return code;
}

// The program's own form of a file to add: a Bible of another program goes through the program's importers (and
// gives its name, unless one was given, and the language its file states); the songs of another program's file
// become a songbook of the shown name; a ".vpc" container gives its JSON; a JSON file is taken as it is.
QByteArray libraryBytes(const QString& kind, const QString& path, QString* name, bool nameGiven, QString* language)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix alone decides: these two skip the importers, and any other suffix is taken for
    // another program's format.
    const bool ownForm = suffix == QLatin1String("json") || suffix == QLatin1String("vpc");
    if (kind == QLatin1String("bible") && !ownForm) {
        const sorel::ImportedBible bible = sorel::readBibleFile(path);
        // On entry the name holds either the user's choice or the default code, and only the
        // default may be replaced by the name found in the file.
        if (!bible.name.isEmpty() && !nameGiven)
            *name = bible.name;
        *language = sorel::AppLanguages::codeOf(bible.language);
        return bible.toVideoPsalmBytes();
    }
    if (kind == QLatin1String("songbook") && !ownForm) {
        // The title is fixed here, before any song is read, from --name or the default code; an
        // imported song file does not change the name as a Bible does.
        sorel::Songbook book = sorel::Songbook::create(*name);
        for (const sorel::ImportedSong& song : sorel::readSongFile(path))
            book.addSongFrom(song.content());
        return book.toBytes();
    }
    const QByteArray bytes = fileBytes(path);
    return sorel::isVpc(path) ? sorel::videoPsalmFromVpc(bytes) : bytes;
}

void printLine(const QString& line, FILE* stream = stdout)
{
    std::fputs(line.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    // Output to a pipe or a log file is buffered in blocks; without the flush, a running server's
    // lines could appear long after the event.
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("la-sorel-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serveur d'API de La Sorel"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port d'écoute (8000 ; 0 : un port libre)."),
                                  QStringLiteral("N"), QStringLiteral("8000"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Dossier des données."), QStringLiteral("DIR"),
                                  defaultDataFolder());
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Adresse d'écoute autre que la boucle locale (ex. 0.0.0.0)."),
                                    QStringLiteral("ADDRESS"));
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("Code du fichier ajouté."), QStringLiteral("CODE"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Nom affiché du fichier ajouté."), QStringLiteral("NAME"));
    const QCommandLineOption message(QStringLiteral("message"), QStringLiteral("Identifiant du message d'un enregistrement."),
                                     QStringLiteral("ID"));
    // Since "fr" is the default, value() never shows whether the user chose it. The Bible and
    // songbook path asks isSet() so that a language stated by the file can win over the default;
    // categories and recordings simply take the value.
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("Langue du message, de la catégorie ou du fichier ajouté (fr ; pour une Bible, celle du fichier)."),
                                      QStringLiteral("CODE"), QStringLiteral("fr"));
    const QCommandLineOption resend(QStringLiteral("resend-seconds"),
                                    QStringLiteral("Attente avant un nouveau code d'inscription (60)."), QStringLiteral("S"),
                                    QStringLiteral("60"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Version d'un paquet d'installation."),
                                     QStringLiteral("VERSION"));
    const QCommandLineOption platform(QStringLiteral("platform"), QStringLiteral("Plate-forme d'un paquet (linux)."),
                                      QStringLiteral("NAME"), QStringLiteral("linux"));
    const QCommandLineOption kind(QStringLiteral("kind"),
                                  QStringLiteral("Genre d'un contenu en ligne (image, video, audio, color, score, "
                                                 "template, announcement)."),
                                  QStringLiteral("KIND"));
    const QCommandLineOption preview(QStringLiteral("preview"), QStringLiteral("Image d'aperçu d'un contenu en ligne."),
                                     QStringLiteral("IMAGE"));
    const QCommandLineOption parent(QStringLiteral("parent"), QStringLiteral("Catégorie parente d'une catégorie ajoutée."),
                                    QStringLiteral("CODE"));
    const QCommandLineOption noGoogle(QStringLiteral("no-google"), QStringLiteral("Sans connexion Google."));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("Base PostgreSQL partagée par plusieurs instances "
                                                     "(postgresql://… ; sinon LASOREL_DATABASE, sinon SQLite dans "
                                                     "le dossier des données)."),
                                      QStringLiteral("URL"));
    const QCommandLineOption files(QStringLiteral("files"),
                                   QStringLiteral("Dossier des fichiers stockés, partagé par les instances "
                                                  "(files dans le dossier des données)."),
                                   QStringLiteral("DIR"));
    const QCommandLineOption proxy(QStringLiteral("proxy"),
                                   QStringLiteral("Adresse d'un mandataire (nginx) dont l'en-tête X-Real-IP donne "
                                                  "l'adresse du client (répétable)."),
                                   QStringLiteral("ADDRESS"));
    const QCommandLineOption publicOrigin(QStringLiteral("public-origin"),
                                          QStringLiteral("Adresse publique des téléchargements annoncés "
                                                         "(ex. https://sorel.exemple.org ; sinon celle d'écoute)."),
                                          QStringLiteral("URL"));
    // The parser knows only the options listed here: a new one must be declared above and added to
    // this list, or the command line that uses it is rejected.
    parser.addOptions({port, data, listen, code, name, message, language, resend, version, platform, kind, preview,
                       parent, noGoogle, database, files, proxy, publicOrigin});
    parser.addPositionalArgument(QStringLiteral("add"),
                                 QStringLiteral("add bible|songbook|category|package|audio|release|content FICHIER"));
    // process() ends the program itself on --help or an unknown option, so the code below sees
    // only command lines that parsed.
    parser.process(application);

    sorel::server::ServerOptions options;
    options.dataFolder = parser.value(data);
    // The option wins over the environment variable. When neither is set the value is empty, which
    // the option's help describes as SQLite in the data folder.
    options.database = parser.isSet(database) ? parser.value(database) : qEnvironmentVariable("LASOREL_DATABASE");
    options.filesFolder = parser.value(files);
    options.publicOrigin = parser.value(publicOrigin);
    // Download addresses are formed as an origin followed by a path that begins with a slash, so a
    // slash kept here would be doubled. One is removed, not several.
    if (options.publicOrigin.endsWith(u'/'))
        options.publicOrigin.chop(1);
    for (const QString& address : parser.values(proxy)) {
        // QHostAddress reads numeric addresses and does no name lookup, so a host name gives a
        // null address and ends the start with 2 instead of being silently ignored.
        const QHostAddress trusted(address);
        if (trusted.isNull()) {
            printLine(QStringLiteral("Adresse de mandataire invalide : %1").arg(address), stderr);
            return 2;
        }
        options.trustedProxies << trusted;
    }
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // The range must be checked before the cast to 16 bits below: 65536 would wrap to 0, which
    // means any free port. Negative numbers and text already fail in toUInt().
    if (!portOk || portNumber > 65535) {
        printLine(QStringLiteral("Port invalide : %1").arg(parser.value(port)), stderr);
        return 2;
    }
    options.port = static_cast<quint16>(portNumber);
    bool resendOk = false;
    options.resendSeconds = parser.value(resend).toInt(&resendOk);
    // Zero is allowed and means no wait; only negative numbers and text that is not a number are
    // refused.
    if (!resendOk || options.resendSeconds < 0) {
        printLine(QStringLiteral("Attente invalide : %1").arg(parser.value(resend)), stderr);
        return 2;
    }
    options.google = !parser.isSet(noGoogle);
    // Without --listen, the address keeps the default that ServerOptions gives it, so no value is
    // parsed here.
    if (parser.isSet(listen)) {
        options.address = QHostAddress(parser.value(listen));
        if (options.address.isNull()) {
            printLine(QStringLiteral("Adresse d'écoute invalide : %1").arg(parser.value(listen)), stderr);
            return 2;
        }
    }
    // The server lives inside the try block, so errors from building it, from an add command or
    // from starting are all reported the same way, and the server is already destroyed when the
    // message is printed.
    try {
        sorel::server::ApiServer server(options);
        // Connected before any command runs, so that the line logged by an add is printed too. The
        // lambda is needed because a direct connection would not use printLine's default stream.
        QObject::connect(&server, &sorel::server::ApiServer::logged, [](const QString& line) { printLine(line); });
        const QStringList words = parser.positionalArguments();
        if (!words.isEmpty()) {
            const QStringList kinds{u"bible"_s, u"songbook"_s, u"category"_s, u"package"_s, u"audio"_s, u"release"_s, u"content"_s};
            // The size is tested first, so the words indexed after it exist. "add bible" has two
            // words and prints the usage; a file name with spaces must be quoted to count as one
            // word. The last three tests ask for the options without which that kind of item
            // cannot be added.
            if (words.size() != 3 || words[0] != QLatin1String("add") || !kinds.contains(words[1])
                || (words[1] == QLatin1String("audio") && !parser.isSet(message))
                || (words[1] == QLatin1String("release") && !parser.isSet(version))
                || (words[1] == QLatin1String("content") && !parser.isSet(kind))) {
                printLine(QStringLiteral("Usage : la-sorel-server add bible|songbook|package FICHIER, "
                                         "add category CODE [--name NOM] [--parent CODE] [--kind sermons|ouvrages] "
                                         "[--language CODE], "
                                         "add audio FICHIER --message ID [--language CODE], "
                                         "add release FICHIER --version VERSION [--platform NOM], "
                                         "ou add content FICHIER --kind GENRE [--name TITRE] [--preview IMAGE] "
                                         "[--code ID]"),
                          stderr);
                return 2;
            }
            // Here the third word is a code and not a path, so this case returns before anything
            // tries to open it as a file.
            if (words[1] == QLatin1String("category")) {
                server.addCategory(parser.value(language), words[2], parser.value(name), parser.value(parent),
                                   parser.isSet(kind) ? parser.value(kind) : u"sermons"_s);
                return 0;
            }
            if (words[1] == QLatin1String("content")) {
                // A colour's third word is its value, so no file is read for it; the conditional
                // below evaluates fileBytes() only for the other kinds.
                const bool colour = parser.value(kind) == QLatin1String("color");
                const QByteArray previewBytes = parser.isSet(preview) ? fileBytes(parser.value(preview)) : QByteArray();
                const QString id = server.addContentFile(parser.value(kind), words[2], parser.value(name),
                                                         previewBytes, colour ? QByteArray() : fileBytes(words[2]),
                                                         parser.value(code));
                // The identifier goes to standard output, where a calling script can pick it up.
                printLine(id);
                return 0;
            }
            if (words[1] == QLatin1String("release")) {
                server.addRelease(parser.value(platform), parser.value(version), fileBytes(words[2]));
                return 0;
            }
            if (words[1] == QLatin1String("package") || words[1] == QLatin1String("audio")) {
                const QByteArray bytes = fileBytes(words[2]);
                if (words[1] == QLatin1String("audio"))
                    server.addRecording(parser.value(language), parser.value(message), words[2], bytes);
                else {
                    // This check comes first and throws on refusal, so a package that fails it
                    // never reaches the call that adds it.
                    server.requireListedCategory(bytes);
                    server.addContentPackage(bytes, parser.value(name));
                }
                return 0;
            }
            const QString base = defaultCode(words[2]);
            // The file's base name serves as both code and shown name until something better is
            // known: "hymns.json" gives "hymns" twice. The code changes only through --code, the
            // name through --name or an imported Bible.
            QString shownName = parser.isSet(name) ? parser.value(name) : base;
            QString stated;
            // Must run before the language is chosen and the file is added, because it may fill
            // both the shown name and the stated language.
            const QByteArray bytes = libraryBytes(words[1], words[2], &shownName, parser.isSet(name), &stated);
            // --language wins; else the language the file states; else French, as the demo's.
            const QString languageCode = parser.isSet(language) ? parser.value(language)
                                         : stated.isEmpty()     ? u"fr"_s
                                                                : stated;
            server.addLibraryFile(words[1], bytes, parser.isSet(code) ? parser.value(code) : base, shownName,
                                  languageCode);
            return 0;
        }
        // Only this path opens the port; the add commands above use the same server object without
        // starting it.
        if (!server.start()) {
            printLine(QStringLiteral("Écoute impossible sur le port %1 : %2").arg(options.port).arg(server.errorText()), stderr);
            return 1;
        }
        // SIGTERM: no new connection; the requests under way get 10 s to finish, then the process ends with 0.
        sorel::server::TerminationSignal termination;
        // The server is the context object, so the connection ends with it and the lambda's
        // reference cannot outlive it.
        QObject::connect(&termination, &sorel::server::TerminationSignal::received, &server, [&server] {
            server.stop();
            // This is only the upper limit: if the stopped signal arrives sooner, the connection
            // below ends the process first.
            QTimer::singleShot(10'000, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        });
        // Queued, so the exit is handled by the event loop after the server's own code that
        // emitted the signal has returned.
        QObject::connect(&server, &sorel::server::ApiServer::stopped, QCoreApplication::instance(),
                         [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return QCoreApplication::exec();
    } catch (const sorel::SorelError& error) {
        printLine(error.message(), stderr);
        return 1;
    }
}
