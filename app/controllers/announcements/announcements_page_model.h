// The announcements page as its view sees it: the folders with their counts, the tiles of the folder shown in
// groups, the selected and the projected announcement, and the page's gestures. Every change goes through the
// core's `AnnouncementsController`, projection through the `ProjectionController`.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace sorel {
class AnnouncementsController;
class ProjectionController;
class ProviderScope;
class Router;
struct SlideTemplate;
struct TemplateScene;
template <typename S>
class StateNotifier;
} // namespace sorel

namespace sorel::app {

// What the page remembers while the profile stays open: the folder shown (none: all) and the tile width.
struct AnnouncementsPageMemory {
    std::optional<QString> folder;
    double tileWidth = 300;
};

class AnnouncementsPageModel : public QObject {
    Q_OBJECT
    // {all, outside, folders: [{name, count, shown}], allShown, outsideShown}
    Q_PROPERTY(QVariantMap sidebar READ sidebar NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(bool onScreen READ onScreen NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    // Groups of tiles: {label, headed, outside, tiles: [{id, name, number, background, animated, selected,
    // onScreen, scene}]}.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(double tileWidth READ tileWidth NOTIFY changed)
    // The disk cache of the thumbnails; empty without a profile's projection folder.
    Q_PROPERTY(QString thumbnails READ thumbnails CONSTANT)
public:
    AnnouncementsPageModel(ProviderScope* scope, Router* router, AnnouncementsPageMemory* memory,
                           QObject* parent = nullptr);
    ~AnnouncementsPageModel() override;

    QVariantMap sidebar() const;
    QString title() const;
    bool hasSelection() const;
    bool onScreen() const;
    bool live() const;
    QVariantList groups() const;
    bool empty() const;
    double tileWidth() const { return memory_->tileWidth; }
    QString thumbnails() const { return thumbnails_; }

    Q_INVOKABLE void showAll();
    Q_INVOKABLE void showOutside();
    Q_INVOKABLE void showFolder(const QString& folder);
    Q_INVOKABLE void setTileWidth(double width);
    Q_INVOKABLE int columns(double available) const;

    // A press on a tile: selects it, and shows it while live or in projection mode.
    Q_INVOKABLE void tap(const QString& id);
    Q_INVOKABLE void project(const QString& id);
    Q_INVOKABLE void projectSelected();
    Q_INVOKABLE void clearScreen();
    Q_INVOKABLE void edit(const QString& id);
    Q_INVOKABLE void editSelected();
    Q_INVOKABLE void newAnnouncement();
    // What the animation preview plays (see motionPreviewMap): the announcement with the projection settings and
    // the sample data at the present time; empty for an unknown id.
    Q_INVOKABLE QVariantMap motionPreview(const QString& id) const;
    Q_INVOKABLE QVariantMap selectedMotionPreview() const;
    // The menu of a tile: {label, action} or {divider: true}; an action "move:" names the target folder after it.
    Q_INVOKABLE QVariantList menu(const QString& id) const;
    // Actions that need no answer: project, edit, duplicate, move:…
    Q_INVOKABLE void runMenu(const QString& id, const QString& action);
    Q_INVOKABLE QString nameOf(const QString& id) const;
    // A blank or cancelled answer changes nothing.
    Q_INVOKABLE void rename(const QString& id, const QString& name);
    Q_INVOKABLE void remove(const QString& id);
    Q_INVOKABLE void newFolder(const QString& name);
    Q_INVOKABLE void renameFolder(const QString& folder, const QString& name);
    Q_INVOKABLE void removeFolder(const QString& folder);

    std::shared_ptr<AnnouncementsController> controller() const { return announcements_; }

Q_SIGNALS:
    void changed();

private:
    QString projectedId() const;
    const SlideTemplate* find(const QString& id) const;
    void showOnScreen(const SlideTemplate& announcement);
    // The scene of each announcement is kept while it does not change, so that its tile keeps its picture.
    QVariant sceneOf(const SlideTemplate& announcement) const;

    QPointer<Router> router_;
    AnnouncementsPageMemory* memory_;
    std::shared_ptr<AnnouncementsController> announcements_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<StateNotifier<bool>> projectionMode_;
    QString thumbnails_;
    mutable QHash<QString, std::shared_ptr<const TemplateScene>> scenes_;
};

} // namespace sorel::app
