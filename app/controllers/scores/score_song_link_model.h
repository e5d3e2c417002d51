// The link field of the score dialogs: the installed songbooks to choose from, the songs of the chosen one with
// their suggestions, and the current link, which changes only when a song is picked or the link is removed.
// A songbook's songs load in the background; a load whose songbook is no longer the chosen one when it ends is
// dropped, so the last choice wins over an earlier, slower one.
#pragma once

#include "core/models/scores/score_song_link.h"
#include "core/session/songbook_link_providers.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {
class Songbook;
}

namespace sorel::app {

class ScoreSongLinkModel : public QObject {
    Q_OBJECT
    // The chooser's entries: {code, name}, in the installed list's order.
    Q_PROPERTY(QVariantList songbooks READ songbooks NOTIFY songbooksChanged)
    Q_PROPERTY(int songbookCount READ songbookCount NOTIFY songbooksChanged)
    // The link: both empty when there is none.
    Q_PROPERTY(QString songbook READ songbook NOTIFY linkChanged)
    Q_PROPERTY(QString songGuid READ songGuid NOTIFY linkChanged)
    // The songbook chosen (loaded or loading) and its place in `songbooks`, -1 when it is not installed.
    Q_PROPERTY(QString current READ current NOTIFY songsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY songsChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY songsChanged)
    Q_PROPERTY(int songCount READ songCount NOTIFY songsChanged)
    // "none", "loading", "missing" or "linked", and the linked song's "<number>. <title>".
    Q_PROPERTY(QString status READ status NOTIFY lineChanged)
    Q_PROPERTY(QString linkedSong READ linkedSong NOTIFY lineChanged)
public:
    using Load = std::function<QCoro::Task<std::shared_ptr<Songbook>>(QString code)>;

    // Starts loading the songs of `songbook` when it is not empty.
    ScoreSongLinkModel(QString songbook, QString songGuid, std::shared_ptr<InstalledSongbooks> installed, Load load,
                       QObject* parent = nullptr);
    ~ScoreSongLinkModel() override;

    // {index, text} of each song offered for the typed text.
    Q_INVOKABLE QVariantList suggestions(const QString& typed) const;
    // Drops the songs shown and loads those of another songbook; the link stays.
    Q_INVOKABLE void chooseSongbook(const QString& code);
    // Links the song at that index of the loaded songs and reports it as picked.
    Q_INVOKABLE void pick(int index);
    Q_INVOKABLE void unlink();

    QVariantList songbooks() const;
    int songbookCount() const;
    QString songbook() const { return songbook_; }
    QString songGuid() const { return songGuid_; }
    QString current() const { return current_; }
    int currentIndex() const;
    bool loaded() const { return songs_.has_value(); }
    int songCount() const { return songs_ ? int(songs_->size()) : 0; }
    QString status() const;
    QString linkedSong() const;

signals:
    void songbooksChanged();
    void linkChanged();
    void songsChanged();
    void lineChanged();
    // The link was set or removed.
    void changed(const QString& songbook, const QString& songGuid);
    // {author, guid, number, songbook, title} of the song the user chose.
    void picked(const QVariantMap& song);

private:
    void startLoading(const QString& code);
    void setLink(const QString& songbook, const QString& songGuid);
    static QCoro::Task<void> loadSongs(QPointer<ScoreSongLinkModel> self, Load load, QString code, int run);

    QString songbook_;
    QString songGuid_;
    std::shared_ptr<InstalledSongbooks> installed_;
    std::shared_ptr<void> watching_;
    Load load_;
    QString current_;
    std::optional<std::vector<SongLinkEntry>> songs_;
    // Counts loads: only the last one asked for is shown.
    int loads_ = 0;
};

} // namespace sorel::app
