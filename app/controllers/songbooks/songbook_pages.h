// The models of the songbook pages of the open profile, one per library category, made when a page first asks
// and kept with the profile's root, so that leaving and re-entering a page finds them as they were.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>

namespace sorel {
class ProviderScope;
class SongbookManagement;
class SongbookPageModel;
class SongSearchBarModel;
} // namespace sorel

namespace sorel::app {

class SongbookPages : public QObject {
    Q_OBJECT
    // The stored height of the books list above the songs (`value`, `resize`, `save`); null without a profile.
    Q_PROPERTY(QObject* split READ split CONSTANT)
public:
    explicit SongbookPages(ProviderScope* scope, QObject* parent = nullptr);
    ~SongbookPages() override;

    // The page model of `category`; null when the profile has no songbooks.
    Q_INVOKABLE QObject* page(const QString& category);
    // The search field of `category`'s page.
    Q_INVOKABLE QObject* searchBar(const QString& category);

    // The songbook management controls of `category`'s page; null when the profile has no songbooks.
    Q_INVOKABLE QObject* management(const QString& category);

    SongbookPageModel* pageModel(const QString& category);
    QObject* split();

private:
    QPointer<ProviderScope> scope_;
    std::map<QString, std::unique_ptr<SongbookPageModel>> pages_;
    std::map<QString, std::unique_ptr<SongSearchBarModel>> searchBars_;
    std::map<QString, std::unique_ptr<SongbookManagement>> managements_;
};

} // namespace sorel::app
