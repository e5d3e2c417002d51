// The start-up sequence of the main window: twelve labelled steps counted on the splash, their grouping in
// stages, the resume rules of "Réessayer", and the sizes the application is laid out at before the reveal.
//
// The jobs are given from outside (data folder, registry, databases, session), so the runner holds no
// knowledge of them and can be driven in tests without a database.
#pragma once

#include "core/app/app_version.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {
class WindowBounds;
}

namespace sorel::app {

// The observable accounting of the steps: what runs, what completed, what to show.
class StartupProgress : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(int done READ done NOTIFY changed)
public:
    explicit StartupProgress(int total = 12, QObject* parent = nullptr);

    void begin(const QString& label);
    void end(const QString& label);
    void fail(const QString& label);
    // Runs `job` as the step `label`: counted when it succeeds, its failure raised again otherwise.
    QCoro::Task<void> step(QString label, std::function<QCoro::Task<void>()> job);

    int total() const { return total_; }
    int done() const { return int(completed_.size()); }
    double fraction() const;
    // The first running label, or the last one that began or failed.
    QString label() const;
    QStringList completed() const;

signals:
    void changed();

private:
    int total_;
    QStringList running_;
    QSet<QString> completed_;
    QStringList completedOrder_;
    QString last_;
};

// One labelled job; an empty label runs uncounted.
struct StartupStep {
    QString label;
    std::function<QCoro::Task<void>()> job;
};

// Steps run together; a kept stage that completed is not run again by a retry.
struct StartupStage {
    QList<StartupStep> steps;
    bool kept = true;
};

namespace startup_labels {
inline const QString pdf = QStringLiteral("Lecteur de PDF…");
inline const QString dates = QStringLiteral("Dates et langues…");
inline const QString dataFolder = QStringLiteral("Dossier des données…");
inline const QString profiles = QStringLiteral("Profils…");
inline const QString databases = QStringLiteral("Ouverture des bases de données…");
inline const QString settings = QStringLiteral("Réglages…");
inline const QString projection = QStringLiteral("Réglages de projection…");
inline const QString agendas = QStringLiteral("Agendas…");
inline const QString screens = QStringLiteral("Écrans, looks et modèles…");
inline const QString scores = QStringLiteral("Partitions…");
inline const QString lastSession = QStringLiteral("Dernière session…");
inline const QString interface = QStringLiteral("Préparation de l'interface…");
} // namespace startup_labels

// The twelve labels grouped by stage, in order; the last stage is the host's own.
QList<QStringList> startupStageLabels();

// The jobs of the sequence, given by the application; each may throw a SorelError.
struct StartupJobs {
    std::function<QCoro::Task<void>()> pdf, dates, dataFolder, profiles, databases, documents;
    // The six session steps, each run through the progress by the caller's session.
    QList<StartupStep> session;
};
QList<StartupStage> startupStages(const StartupJobs& jobs);

// Logical launch size without saved bounds, from the first display's physical size and pixel ratio.
QSizeF launchSize(std::optional<QSizeF> firstDisplayPhysical, qreal ratio);
// The same, from the screens of the session.
QSizeF launchSize();
// The size the application is laid out at before the reveal; absent while the bounds are not loaded.
std::optional<QSizeF> appSize(const WindowBounds* bounds, std::optional<QSizeF> firstDisplayPhysical, qreal ratio);
// The same, from the screens of the session.
std::optional<QSizeF> appSize(const WindowBounds* bounds);

// The install id of the manifest "sorel-install.json" in `executableFolder`; absent when missing, unreadable or
// without one. Present means this copy was installed by the installer.
std::optional<QString> installIdIn(const QString& executableFolder);
// The same for the running executable, read once per process.
std::optional<QString> installId();

// The splash's model: runs the stages, shows the failure, resumes with "Réessayer", and waits for the
// application's ready signal and the minimum splash time before the reveal.
class StartupHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The splash has been drawn once: what the window shows beside it is made from then on.
    Q_PROPERTY(bool splashDrawn READ splashDrawn NOTIFY splashDrawnChanged)
public:
    static constexpr int minimumSplashMs = 300;

    // `elapsedMs` is a stopwatch (the splash's time counts from `splashShown`); `waitMs` resumes after a delay
    // (virtual in tests).
    StartupHost(QList<StartupStage> stages, std::function<qint64()> elapsedMs,
                std::function<QCoro::Task<void>(int ms)> waitMs, QObject* parent = nullptr);

    // A host on real time: the stopwatch starts now, waits run on the event loop.
    static std::unique_ptr<StartupHost> onRealTime(QList<StartupStage> stages, QObject* parent = nullptr);

    StartupProgress* progress() { return &progress_; }
    QString label() const { return progress_.label(); }
    double fraction() const { return progress_.fraction(); }
    QString version() const { return applicationVersion(); }
    QString error() const { return error_; }
    bool failed() const { return !error_.isEmpty(); }
    bool isLoaded() const { return loaded_; }
    bool splashDrawn() const { return splashShown_; }

    // The splash has been drawn once: the minimum splash time counts from now and the stages begin. Acts once, so
    // the window never stands as an empty box while the steps keep the thread busy.
    Q_INVOKABLE void splashShown();
    // The same, the splash having been drawn at `shownAtMs` of the stopwatch.
    void splashShownAt(qint64 shownAtMs);
    // The stopwatch; safe to read from any thread.
    qint64 elapsedMs() const { return elapsedMs_(); }
    // Runs the stages not yet done; on success begins "Préparation de l'interface…" and emits `loaded`.
    Q_INVOKABLE void retry();
    QCoro::Task<void> load();
    // The application is ready: ends the last step once, waits out the minimum splash time, then `reveal`.
    Q_INVOKABLE void ready();
    Q_INVOKABLE void quit() { emit quitRequested(); }

signals:
    void changed();
    void splashDrawnChanged();
    void loaded();
    void reveal();
    void quitRequested();

private:
    QCoro::Task<void> revealWhenDue();

    StartupProgress progress_;
    QList<StartupStage> stages_;
    QList<bool> stageDone_;
    std::function<qint64()> elapsedMs_;
    std::function<QCoro::Task<void>(int)> waitMs_;
    QString error_;
    bool loading_ = false;
    bool loaded_ = false;
    bool readyHandled_ = false;
    bool splashShown_ = false;
    qint64 splashShownAtMs_ = 0;
};

} // namespace sorel::app
