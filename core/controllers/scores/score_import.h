// Choosing the file of a score import: the chooser opens in the remembered import folder (or the Downloads folder
// when that one is gone), the chosen file's folder is remembered at once, and the import dialog is shown for it.
// While the chooser is up a waiting dialog stands in front of it; its "Annuler" makes the choice nothing, whatever
// the chooser answers later.
#pragma once

#include "core/controllers/scores/score_preferences.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

struct ScoreEntry;

// The chooser's one filter (its all-files filter is added by the chooser itself).
QStringList scoreImportExtensions();
QString scoreImportFilterLabel();
QString scoreImportTitle();

// The remembered import folder when it is set and still exists, else `downloads` (empty when there is none).
QString scoreImportStartFolder(const ScoreSettings& settings, const QString& downloads);

// The waiting dialog shown while the file chooser is up.
class PickerWait : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    using QObject::QObject;

    bool shown() const { return shown_; }
    // The chosen path, or none when the chooser was cancelled or "Annuler" was pressed meanwhile.
    QCoro::Task<std::optional<QString>> wait(QCoro::Task<std::optional<QString>> choice);
    // "Annuler": the waiting dialog goes now; the chooser's later answer is dropped.
    Q_INVOKABLE void cancel();

signals:
    void shownChanged();

private:
    void setShown(bool shown);

    bool shown_ = false;
    // One per wait: a cancel ends only the wait that was shown.
    quint64 waits_ = 0;
    quint64 cancelled_ = 0;
};

struct ScoreImportSteps {
    std::shared_ptr<ScoreSettingsController> settings;
    // The user's Downloads folder, or empty.
    QString downloads;
    // Opens the chooser in the start folder (through the waiting dialog): the chosen path or none.
    std::function<QCoro::Task<std::optional<QString>>(QString startFolder)> choose;
    // Whether the page that asked is still shown.
    std::function<bool()> pageShown;
    // Shows the import dialog for the path and gives the new score, or null when it was closed without one.
    std::function<QCoro::Task<std::shared_ptr<ScoreEntry>>(QString path)> showDialog;
};

// The new score, or null when the user gave up or the page went.
QCoro::Task<std::shared_ptr<ScoreEntry>> importScore(ScoreImportSteps steps);

} // namespace sorel
