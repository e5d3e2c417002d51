// The media page as its view sees it: the section shown (kept in the root for the whole run), the sidebar's
// counts, import progress and projection background, the image gallery's tiles, and the backgrounds panel's
// preview, marks, captions and sliders. Library changes go through the core's `MediaController`, settings
// changes through `ProjectionController::updateSettings`, which publishes and saves them.
#pragma once

#include "core/controllers/media/media_page.h"
#include "core/models/media/media_item.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {
class MediaController;
class ProjectionController;
class ProjectionStore;
class ProviderScope;
class Router;
struct MediaState;
struct ProjectionSettings;
} // namespace sorel

namespace sorel::app {

// The three ways into the page from elsewhere: the web browser hidden, the kind chosen (none: the
// backgrounds), then the page's route.
void openMediaPage(MediaPageChoice& choice, Router& router, std::optional<MediaKind> kind);

class MediaPageModel : public QObject {
    Q_OBJECT
    // "backgrounds", "images", "videos", "audios" or "browser".
    Q_PROPERTY(QString section READ section NOTIFY sectionChanged)
    // The media library was listed once (the views keep the last lists while it is listed again).
    Q_PROPERTY(bool loaded READ loaded NOTIFY libraryChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY libraryChanged)
    Q_PROPERTY(int imageCount READ imageCount NOTIFY libraryChanged)
    Q_PROPERTY(int videoCount READ videoCount NOTIFY libraryChanged)
    Q_PROPERTY(int audioCount READ audioCount NOTIFY libraryChanged)
    // The gallery's tiles, newest first: {path, name, source}. `source` changes only when the file does.
    Q_PROPERTY(QVariantList images READ images NOTIFY imagesChanged)
    Q_PROPERTY(QString imageFormats READ imageFormats CONSTANT)
    Q_PROPERTY(QString videoFormats READ videoFormats CONSTANT)
    Q_PROPERTY(QStringList importFilters READ importFilters CONSTANT)
    Q_PROPERTY(QStringList backgroundFilters READ backgroundFilters CONSTANT)

    // The projection background: its name in the sidebar, whether it is the plain colour, and the library
    // file it is (empty for a colour or a gradient).
    Q_PROPERTY(QString backgroundName READ backgroundName NOTIFY settingsChanged)
    Q_PROPERTY(bool colorBackground READ colorBackground NOTIFY settingsChanged)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY settingsChanged)
    // A web page is on the screens (the browser row's mark).
    Q_PROPERTY(bool webProjected READ webProjected NOTIFY settingsChanged)
    // The backgrounds panel: the example's projection screen inputs, the checkerboard under it, the models
    // {key, label, colors, selected}, the plain colours {color, transparent, selected}, and the two sliders.
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY settingsChanged)
    Q_PROPERTY(bool checkerboard READ checkerboard NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList models READ models NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList colors READ colors NOTIFY settingsChanged)
    Q_PROPERTY(double dimPct READ dimPct NOTIFY settingsChanged)
    Q_PROPERTY(double textDimPct READ textDimPct NOTIFY settingsChanged)
    Q_PROPERTY(QString dimCaption READ dimCaption NOTIFY settingsChanged)
    Q_PROPERTY(QString textDimCaption READ textDimCaption NOTIFY settingsChanged)
public:
    // `choice` is the root's, so the section outlives the page.
    MediaPageModel(ProviderScope* scope, MediaPageChoice* choice, QObject* parent = nullptr);
    ~MediaPageModel() override;

    QString section() const;
    bool webProjected() const;
    bool loaded() const { return shown_ != nullptr; }
    bool busy() const;
    int imageCount() const;
    int videoCount() const;
    int audioCount() const;
    QVariantList images() const { return images_; }
    QString imageFormats() const;
    QString videoFormats() const;
    QStringList importFilters() const;
    QStringList backgroundFilters() const;
    QString backgroundName() const;
    bool colorBackground() const;
    QString currentPath() const;
    QVariantMap preview() const { return preview_; }
    bool checkerboard() const;
    QVariantList models() const;
    QVariantList colors() const;
    double dimPct() const;
    double textDimPct() const;
    QString dimCaption() const;
    QString textDimCaption() const;

    // The sidebar: a kind ("image", "video", "audio"; anything else is the backgrounds) with the browser
    // hidden, or the browser over the kind chosen.
    Q_INVOKABLE void showKind(const QString& kind);
    Q_INVOKABLE void showBrowser();
    // The pointer entered the browser's row: the web view is made ready before it is asked for.
    Q_INVOKABLE void prewarmBrowser();

    // The import dialog's files (URLs or paths, in the dialog's order); none does nothing.
    Q_INVOKABLE void importFiles(const QStringList& files);
    // A gallery tap: the image becomes the background, the background layer shows and projection goes live.
    Q_INVOKABLE void useAsBackground(const QString& path);
    Q_INVOKABLE void remove(const QString& path);
    Q_INVOKABLE void useColorBackground();
    // The removal dialog's text for a tile's path.
    Q_INVOKABLE QString removalText(const QString& path) const;

    // The backgrounds panel: these change the settings only (no live projection, no background layer).
    Q_INVOKABLE void chooseModel(const QString& key);
    Q_INVOKABLE void chooseColor(int index);
    Q_INVOKABLE void setDimPct(double value);
    Q_INVOKABLE void setTextDimPct(double value);
    // An image file copied into the projection folder's "fonds", then the background.
    Q_INVOKABLE void chooseImageFile(const QString& file);

    // The copy and settings change behind chooseImageFile, awaited by tests; a failed copy throws.
    QCoro::Task<void> importBackgroundImage(QString path);

Q_SIGNALS:
    void sectionChanged();
    void libraryChanged();
    void imagesChanged();
    void settingsChanged();
    // A text for the page's snack bar.
    void snack(const QString& text);

private:
    void libraryMoved();
    void settingsMoved();
    void change(const std::function<void(ProjectionSettings&)>& edit);
    const MediaItem* findItem(const QString& path) const;
    const ProjectionSettings* settings() const;

    QPointer<ProviderScope> scope_;
    MediaPageChoice* choice_;
    std::shared_ptr<MediaController> media_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<ProjectionStore> store_;
    // The last listed state: kept while the library is listed again.
    std::shared_ptr<const MediaState> shown_;
    std::optional<QString> lastMessage_;
    QVariantList images_;
    QVariantMap preview_;
};

} // namespace sorel::app
