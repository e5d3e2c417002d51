// The "Mes langues" area of the contents settings: the languages the server publishes, which of them are chosen,
// and the choice of one, which installs that language's contents at once (one language at a time). Dropping a
// language only takes it out of the chosen ones: nothing is uninstalled.
#pragma once

#include "core/app/state_notifier.h"
#include "core/models/api/api_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class ApiClient;
class ChosenLanguages;
class ContentInstaller;

struct MyLanguagesState {
    enum class Status { loading, loaded, failed };
    Status status = Status::loading;
    QList<RemoteLanguage> published; // in the server's order
    QStringList chosen;
    std::optional<QString> busy; // the language being installed
    QString label;               // of the last progress report
    std::optional<double> progress;
};

// One check row: the icon text (or the code in capitals), the server's name, what the language offers.
struct MyLanguageRow {
    QString code;
    QString lead;
    QString title;
    QString subtitle;
    bool checked = false;
};
QList<MyLanguageRow> myLanguageRows(const MyLanguagesState& state);
// "Vos langues : {langues}" with the display names of the chosen codes, for an unreachable server.
QString myLanguagesFallback(const QStringList& chosen);

struct MyLanguagesSources {
    std::shared_ptr<ApiClient> api; // none: the list fails
    std::shared_ptr<ChosenLanguages> languages;
    std::function<std::shared_ptr<ContentInstaller>()> installer;
};

class MyLanguagesController : public StateNotifier<MyLanguagesState> {
public:
    explicit MyLanguagesController(MyLanguagesSources sources);

    // Loads the published and the chosen languages; the chosen ones follow every later change.
    QCoro::Task<void> load();
    // Chooses `code` and installs its contents, or drops it; gives the line to show once ("{langue} : contenus
    // installés." or the failure's text), none when nothing was done (an installation running, a drop).
    QCoro::Task<std::optional<QString>> toggle(QString code, bool chosen);

private:
    QCoro::Task<void> readChosen();

    MyLanguagesSources sources_;
};

} // namespace sorel
