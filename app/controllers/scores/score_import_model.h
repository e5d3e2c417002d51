// The score import dialog's state for its view: reading the file, the recognition of a staff score with the
// outside program, the preview whose key and time can be changed, and the import that may first copy the lyrics
// into a songbook as a new song linked to the score.
//
// Every background step carries a request number of its kind: a result of an older request, or one that ends after
// the dialog closed, changes nothing. Closing stops a running recognition (its program and folder go). While the
// song and the score are being created the dialog cannot be closed, so that no song is left without its score.
#pragma once

#include "core/controllers/scores/score_import_form.h"
#include "core/services/solfa/omr_service.h"
#include "core/session/songbook_link_providers.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace sorel {
struct ScoreEntry;
class ScoresController;
class ScoreSettingsController;
class SongbookController;
} // namespace sorel

namespace sorel::app {

class ScoreImportModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    // "reading", "failed", "recognitionNeeded", "recognising", "preview" or "importing".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    // The chip of the title bar; empty until the file was analysed.
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString progressLine READ progressLine NOTIFY changed)
    // The recognition panel's heading: the document holds no text at all.
    Q_PROPERTY(bool imageOnly READ imageOnly NOTIFY changed)
    Q_PROPERTY(bool locating READ locating NOTIFY changed)
    Q_PROPERTY(QString program READ program NOTIFY changed)

    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(QString time READ time NOTIFY changed)
    Q_PROPERTY(bool keyFound READ keyFound NOTIFY changed)
    Q_PROPERTY(bool timeFound READ timeFound NOTIFY changed)
    Q_PROPERTY(QStringList times READ times NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY changed)
    Q_PROPERTY(QString author READ author WRITE setAuthor NOTIFY changed)
    Q_PROPERTY(QString choir READ choir WRITE setChoir NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(QString hymnType READ hymnType WRITE setHymnType NOTIFY changed)
    Q_PROPERTY(QStringList themes READ themes WRITE setThemes NOTIFY changed)
    // "{n} voix ({noms}) · {n} systèmes · {n} mesures".
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QStringList notes READ notes NOTIFY changed)
    Q_PROPERTY(bool hasLyrics READ hasLyrics NOTIFY changed)
    Q_PROPERTY(bool extractLyrics READ extractLyrics WRITE setExtractLyrics NOTIFY changed)
    Q_PROPERTY(QString targetSongbook READ targetSongbook WRITE setTargetSongbook NOTIFY changed)
    // {code, name} of the songbooks that may receive the song; empty while they load.
    Q_PROPERTY(QVariantList songbooks READ songbooks NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    Q_PROPERTY(bool canImport READ canImport NOTIFY changed)
    Q_PROPERTY(bool closable READ closable NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    // The page on the right: its systems and the revision of what they draw.
    Q_PROPERTY(int systemCount READ systemCount NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
public:
    struct Services {
        std::shared_ptr<ScoreSettingsController> settings;
        std::shared_ptr<ScoresController> scores;
        std::shared_ptr<InstalledSongbooks> songbooks;
        std::function<std::shared_ptr<SongbookController>(const QString& category)> songbookController;
        // The page's snack message.
        std::function<void(const QString&)> snack;
        std::chrono::milliseconds recognitionLimit = AudiverisService::defaultTimeout;
    };

    ScoreImportModel(QString path, Services services, QObject* parent = nullptr);
    ~ScoreImportModel() override;

    QString fileName() const;
    QString state() const;
    QString sourceLabel() const;
    QString errorText() const { return error_; }
    QString progressLine() const { return progress_; }
    bool imageOnly() const;
    bool locating() const { return locating_; }
    QString program() const { return program_; }
    QString key() const { return form_.key; }
    QString time() const { return form_.time; }
    bool keyFound() const { return form_.result && form_.result->keyFound; }
    bool timeFound() const { return form_.result && form_.result->timeFound; }
    QStringList times() const { return form_.timeChoices(); }
    QString title() const { return form_.fields.title; }
    QString number() const { return form_.fields.number; }
    QString author() const { return form_.fields.author; }
    QString choir() const { return form_.fields.choir; }
    QString language() const { return form_.fields.language; }
    QString hymnType() const { return form_.fields.hymnType; }
    QStringList themes() const { return form_.fields.themes; }
    QString summary() const;
    QStringList notes() const;
    bool hasLyrics() const { return form_.result && form_.hasLyrics; }
    bool extractLyrics() const { return form_.extractLyrics; }
    QString targetSongbook() const { return form_.targetSongbook; }
    QVariantList songbooks() const;
    bool importing() const { return importing_; }
    bool canImport() const { return form_.canImport(importing_); }
    bool closable() const { return !importing_; }
    int systemCount() const;
    int revision() const { return revision_; }
    QString pageTitle() const { return form_.fields.title.toUpper(); }
    QString headline() const;

    void setTitle(const QString& value) { change(form_.fields.title, value); }
    void setNumber(const QString& value) { change(form_.fields.number, value); }
    void setAuthor(const QString& value) { change(form_.fields.author, value); }
    void setChoir(const QString& value) { change(form_.fields.choir, value); }
    void setLanguage(const QString& value) { change(form_.fields.language, value); }
    void setHymnType(const QString& value) { change(form_.fields.hymnType, value); }
    void setThemes(const QStringList& value);
    void setExtractLyrics(bool value);
    void setTargetSongbook(const QString& code) { change(form_.targetSongbook, code); }

    Q_INVOKABLE void chooseKey(const QString& key);
    Q_INVOKABLE void chooseTime(const QString& time);
    // "C'est installé : rechercher".
    Q_INVOKABLE void locate();
    Q_INVOKABLE void openDownloadPage();
    // The program the user chose with the file chooser: saved and used when it is an executable file.
    Q_INVOKABLE void chooseProgram(const QString& path);
    Q_INVOKABLE void chooseProgramFile(const QUrl& file) { chooseProgram(file.toLocalFile()); }
    // "Transcrire en tonic sol-fa".
    Q_INVOKABLE void transcribe();
    // "Importer et ouvrir".
    Q_INVOKABLE void importAndOpen();
    // "Annuler", Escape or the window's close: ignored while importing.
    Q_INVOKABLE void cancel();
    // Gives a read-only `SolfaSystemGrid` the system `index` of the previewed document.
    Q_INVOKABLE void showSystem(QObject* grid, int index) const;

    // Ends when the dialog closed: the new score, or null.
    QCoro::Task<std::shared_ptr<ScoreEntry>> result();
    bool closed() const { return closed_; }

signals:
    void changed();
    // The dialog is to close; `entryId` is empty without a score.
    void finished(const QString& entryId);

private:
    struct Requests {
        quint64 locate = 0;
        quint64 recognition = 0;
        quint64 reparse = 0;
    };

    QCoro::Task<void> analyse();
    QCoro::Task<void> search();
    QCoro::Task<void> recognise();
    QCoro::Task<void> reparse(QString key, QString time);
    QCoro::Task<void> createAndImport();
    void choose(std::optional<QString> key, std::optional<QString> time);
    void finish(std::shared_ptr<ScoreEntry> entry);
    void change(QString& field, const QString& value);
    void forgetGoneSongbook();
    QString sharpSuffix() const;

    QString path_;
    Services services_;
    ScoreImportForm form_;
    std::shared_ptr<void> watchingSongbooks_;
    QString error_;
    QString progress_;
    bool busy_ = true;
    bool locating_ = false;
    bool importing_ = false;
    bool closed_ = false;
    QString program_;
    int revision_ = 0;
    Requests requests_;
    // The owner of a running recognition: deleting it stops the program.
    QPointer<QObject> recognition_;
    std::shared_ptr<ScoreEntry> entry_;
};

} // namespace sorel::app
