// Interface translations: the French source text is both the key and the fallback of every user-facing text.
//
// English is built in; further languages are downloaded from the server, kept in the `Traduction_Interface`
// table and loaded at start. The tables live for the whole process, on the UI thread. Translated texts are plain
// text: views must show them with a plain-text format, never as rich text, since downloaded texts are not ours.
#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

#include <memory>

struct sqlite3;

namespace sorel {

class SqliteConnection;
struct RemoteLanguage;

// One translation table: French text → translated text.
using TextTable = QHash<QString, QString>;

// Placeholder arguments, replaced in the order given.
using TrArgs = QList<std::pair<QString, QVariant>>;

// Translates `french` into `language` ("fr" keeps it), resolves the "(s)" plurals by their counts and fills
// "{name}" placeholders from `args`.
QString translate(const QString& french, const QString& language, const TrArgs& args = {});

// The interface language used by `tr` outside of views; the application root keeps it in step with the settings.
void setInterfaceLanguage(const QString& code);
QString interfaceLanguage();
QString tr(const QString& french, const TrArgs& args = {});

// French typography of the shown French interface (core/models/french_typography.h): the texts' spaces before
// punctuation, apostrophes and the grouping of integer arguments. The program turns it on at start; off, texts
// read as the catalogue writes them (the families' tests compare them so). Plurals are resolved either way.
void setFrenchTypography(bool on);
bool frenchTypography();

// The built-in tables by language code (only "en", from core/app/english_texts.h).
const QHash<QString, TextTable>& builtInTranslations();

// The language codes, their names and the downloaded tables.
class AppLanguages {
public:
    static QString nameOf(const QString& code, const std::optional<QString>& fallback = std::nullopt);
    static QString codeOf(const QString& freeText);
    static bool matches(const QString& freeText, const QString& code);
    static QStringList interfaceCodes();
    static QString interfaceOf(const QString& code);

    // Downloaded tables; "fr" is never held and an empty table removes its code.
    static void setRemote(const QString& code, const TextTable& texts);
    static const TextTable* remote(const QString& code);
    static void recordServerName(const QString& code, const QString& name);
    // Forgets downloaded tables and server names (tests, profile reset).
    static void reset();
};

// What the translations need of the server API client.
class LanguageCatalogApi {
public:
    virtual ~LanguageCatalogApi() = default;
    virtual QCoro::Task<QList<RemoteLanguage>> languages() = 0;
    virtual QCoro::Task<TextTable> interfaceTexts(QString code) = 0;
};

// The stored texts of `Traduction_Interface`: code → (texts, update stamp).
struct StoredInterfaceTexts {
    TextTable texts;
    std::optional<QString> updatedAt;
};
// Run on the content database's worker (inside `SqliteConnection::run`).
QHash<QString, StoredInterfaceTexts> readStoredInterfaceTexts(sqlite3* db);
void storeInterfaceTexts(sqlite3* db, const QString& code, const TextTable& texts,
    const std::optional<QString>& updatedAt);

// Loads and refreshes the downloaded tables; its generation grows each time new texts arrive, so views rebuild.
class InterfaceTranslationsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
public:
    explicit InterfaceTranslationsController(std::shared_ptr<SqliteConnection> content, QObject* parent = nullptr);

    int generation() const { return generation_; }

    // Reads the stored tables on the database's worker; failures are logged and leave the tables as they were.
    QCoro::Task<void> load();

    // Downloads the interface texts of the chosen published languages whose stamp changed. A download failure
    // stops the loop and reaches the caller; what was already stored stays stored.
    QCoro::Task<void> refresh(QList<RemoteLanguage> published, QSet<QString> chosen, LanguageCatalogApi& api);

signals:
    void generationChanged();

private:
    void bump();

    std::shared_ptr<SqliteConnection> content_;
    int generation_ = 0;
};

// Publishes the server names of the languages and gives the list.
QCoro::Task<QList<RemoteLanguage>> publishedLanguages(LanguageCatalogApi& api);

} // namespace sorel
