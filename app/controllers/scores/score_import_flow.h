// "Importer…" of the scores page: the file chooser (the desktop's portal, or the toolkit's dialog drawn by the
// view when there is none) behind the waiting dialog, then the import dialog for the chosen file, and the editor
// opened on the new score. One import at a time; the page's view draws the two dialogs from this state.
#pragma once

#include "app/controllers/scores/score_import_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace sorel {
class PickerWait;
class ProviderScope;
class Router;
} // namespace sorel

namespace sorel::app {

class ScoreImportFlow : public QObject {
    Q_OBJECT
    // The waiting dialog's state (`shown`, `cancel()`).
    Q_PROPERTY(QObject* waiting READ waiting CONSTANT)
    // The open import dialog's `ScoreImportModel`, or null.
    Q_PROPERTY(QObject* dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    ScoreImportFlow(ProviderScope* scope, Router* router, std::function<void(const QString&)> snack,
                    QObject* parent = nullptr);
    ~ScoreImportFlow() override;

    QObject* waiting() const;
    QObject* dialog() const { return dialog_.data(); }
    bool running() const { return running_; }

    // "Importer…"; ignored while an import runs.
    Q_INVOKABLE void start();
    // The toolkit's chooser answered: the chosen file, or an empty address when it was cancelled.
    Q_INVOKABLE void toolkitPicked(const QUrl& file);
    // The patterns the toolkit's chooser offers: the import filter, then all files.
    Q_INVOKABLE QStringList nameFilters() const;

signals:
    void dialogChanged();
    void runningChanged();
    // No portal: the view shows the toolkit's chooser in `folder` and answers with `toolkitPicked`.
    void toolkitPickerAsked(const QString& folder, const QString& title);
    void toolkitAnswered(const QString& path);

private:
    QCoro::Task<void> run();
    QCoro::Task<std::optional<QString>> choose(QString folder);
    QCoro::Task<std::shared_ptr<ScoreEntry>> showDialog(QString path);
    ScoreImportModel::Services services() const;

    QPointer<ProviderScope> scope_;
    QPointer<Router> router_;
    std::function<void(const QString&)> snack_;
    PickerWait* waiting_;
    QPointer<ScoreImportModel> dialog_;
    bool running_ = false;
    bool askingToolkit_ = false;
    QString toolkitAnswer_;
};

} // namespace sorel::app
