// The first-run set-up of a profile: its state (what the contents step offers and what the user ticked) and the
// set-up record, the JSON state "installation" of the reading-state store, which says whether the set-up is done,
// for which installation, and at which step an interrupted set-up resumes. Every writer merges its own keys into
// the record, so nothing another writer stored there is lost.
#pragma once

#include "core/app/state_notifier.h"
#include "core/json/json_fwd.h"
#include "core/models/api/api_records.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class ApiClient;
class ChosenLanguages;
class ContentInstaller;
class StateStore;

// The key of the set-up record in the reading-state store.
inline constexpr char setupRecordKey[] = "installation";

struct SetupState {
    QList<RemoteLibraryFile> bibles;
    QList<RemoteLibraryFile> songbooks;
    QSet<QString> skipped;
    std::optional<QList<RemoteLanguage>> languages; // none until the first load
    QSet<QString> selected;
    bool offline = false;
    bool installing = false;
    std::optional<double> progress;
    QString label;
    std::optional<QString> message;
    bool installed = false;

    SetupState withSelected(QSet<QString> codes) const;
    SetupState withSkipped(QSet<QString> codes) const;
};

// What the contents step loads and installs through; each is asked for when it is used and may be null (the step
// then stays offline, or its installation fails with a message).
struct SetupContent {
    std::function<std::shared_ptr<ApiClient>()> api;
    std::function<std::shared_ptr<ChosenLanguages>()> languages;
    std::function<std::shared_ptr<ContentInstaller>()> installer;
    // Runs once the contents are installed: the content-update check then sees what they are now (may be empty).
    std::function<QCoro::Task<void>()> installed;
};

// What the contents step shows of one published language: the display name (after its icon text) and the line
// under it ("{n} bibliothèque(s), {b} Bible(s), {s} recueil(s)", after the server's name when it differs).
struct SetupLanguageText {
    QString title;
    QString subtitle;
};
SetupLanguageText setupLanguageText(const RemoteLanguage& language);
// "Bible · {n} versets" or "Recueil · {n} cantiques".
QString setupFileLine(const RemoteLibraryFile& file, bool bible);

class SetupController : public StateNotifier<SetupState> {
public:
    using Clock = std::function<QDateTime()>;

    // `store` is the profile's reading-state store, or null where it is not available; `installId` the id of the
    // running installation (empty when it was not installed by the installer); `clock` gives the completion time
    // (the current time when empty).
    SetupController(StateStore* store, QString installId, Clock clock = {});

    // The record says the set-up is done for this installation: "done" is true and, when the running copy has an
    // install id, the record's "install" equals it.
    static bool isDone(const std::optional<Json>& record, const QString& installId);

    void setContent(SetupContent content) { content_ = std::move(content); }

    // Loads the published languages, Bibles and songbooks together; an empty selection becomes the published
    // languages (in the server's order) that the record's "languages" name, or `profileLanguage` when the record
    // names none. A failure leaves the step offline with no languages.
    QCoro::Task<void> loadLanguages(QString profileLanguage);
    // Makes the ticked languages the chosen ones and installs their contents, the unticked files aside; once at a
    // time, and nothing without a ticked language. A failure becomes the message.
    QCoro::Task<void> installSelected();

    // Ticks or unticks one content language, or one offered Bible or songbook; either undoes "installed".
    const SetupState& toggle(const QString& languageCode);
    const SetupState& toggleFile(const QString& fileCode);
    // The offered Bibles then songbooks of one language (a file without a language code counts under the code
    // its language name stands for).
    QList<RemoteLibraryFile> filesOf(const QString& languageCode) const;

    // Marks the set-up done ("done", "resume" null, "at", "install" when this copy has an id) and writes the
    // record at once. Fails with SorelError when there is no reading-state store.
    QCoro::Task<void> finish();
    // Records where an interrupted set-up continues and writes it at once; nothing without a store.
    QCoro::Task<void> markResume(const QString& step);
    // The step an interrupted set-up continues at, cleared from the record as it is read (none without a store
    // or a mark).
    QCoro::Task<std::optional<QString>> takeResume();

private:
    QCoro::Task<void> loaded() const;

    QPointer<StateStore> store_;
    SetupContent content_;
    QString installId_;
    Clock clock_;
};

} // namespace sorel
