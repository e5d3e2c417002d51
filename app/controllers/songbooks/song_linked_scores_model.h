// What the song editor shows of the scores linked to its song: the section's chips and the header button, and the
// link dialog with its search, ticks and the confirmation asked when scores move from another song. The links are
// the score documents' own (`ScoresController::setSongLink`); the chips follow the link index and the titles.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace sorel {
class Router;
class ScoreLinkIndexNotifier;
class ScoresController;
class SongEditor;
struct ScoreEntry;
} // namespace sorel

namespace sorel::app {

class SongLinkedScoresModel : public QObject {
    Q_OBJECT
    // The chips in the index's order: {id, title, detail}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    // "Partitions liées : aucune" or "Partitions liées (n)".
    Q_PROPERTY(QString header READ header NOTIFY rowsChanged)
    // A song without a Guid cannot be linked to.
    Q_PROPERTY(bool canLink READ canLink NOTIFY songChanged)

    // The link dialog's shown rows: {id, title, line, lineKind ("here", "detail" or "moved"), here, ticked}.
    Q_PROPERTY(QVariantList dialogRows READ dialogRows NOTIFY dialogChanged)
    Q_PROPERTY(int chosenCount READ chosenCount NOTIFY dialogChanged)
    // What the dialog says when it shows no row.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY dialogChanged)
public:
    SongLinkedScoresModel(std::shared_ptr<ScoresController> scores, std::shared_ptr<ScoreLinkIndexNotifier> index,
                          Router* router, QObject* parent = nullptr);
    ~SongLinkedScoresModel() override;

    // The song of that editor (a SongEditor), or none.
    Q_INVOKABLE void setSong(QObject* editor);
    Q_INVOKABLE void open(const QString& id);
    // Unlinks the score at once.
    Q_INVOKABLE void unlink(const QString& id);

    // Builds the dialog's rows from the score list as it is now; they stay as they are while it is open.
    Q_INVOKABLE void startLinking();
    Q_INVOKABLE void setQuery(const QString& query);
    Q_INVOKABLE void toggle(const QString& id);
    // When chosen scores are linked to another song: {title, text} of the question to ask first; empty otherwise.
    Q_INVOKABLE QVariantMap moveQuestion() const;
    // Links the chosen scores to the song; returns how many (0 without a Guid or without a choice).
    Q_INVOKABLE int link();

    QVariantList rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    QString header() const;
    bool canLink() const;
    QVariantList dialogRows() const;
    int chosenCount() const { return int(chosen_.size()); }
    QString emptyText() const;

signals:
    void rowsChanged();
    void songChanged();
    void dialogChanged();

private:
    struct DialogRow {
        std::shared_ptr<ScoreEntry> entry;
        bool here = false;
        // The label of the other song it is linked to; empty when none.
        QString elsewhere;
        bool linkedElsewhere = false;
        QString search;
    };

    void refresh();
    QString songLabelOf(const QString& songbook, const QString& guid) const;
    std::vector<std::shared_ptr<ScoreEntry>> chosenEntries() const;

    std::shared_ptr<ScoresController> scores_;
    std::shared_ptr<ScoreLinkIndexNotifier> index_;
    QPointer<Router> router_;
    QPointer<SongEditor> editor_;
    QString songbook_;
    QString guid_;
    QVariantList rows_;
    std::vector<DialogRow> all_;
    QSet<QString> chosen_;
    QString query_;
};

} // namespace sorel::app
