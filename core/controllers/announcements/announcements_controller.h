// The profile's announcements (slide templates shown on the "annonces" layer) and their folders, kept in
// "annonces_visuelles.json" of the projection folder. Changes are published at once and written 300 ms after the
// last of a burst, and at once when the controller goes.
#pragma once

#include "core/app/providers.h"
#include "core/app/delay_timer.h"
#include "core/models/templates/slide_template.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class OutputStore;

struct AnnouncementsState {
    std::vector<SlideTemplate> items;
    QStringList folders;
    // Never stored; may name an announcement that is gone.
    std::optional<QString> selected;

    AnnouncementsState withItems(std::vector<SlideTemplate> value) const;
    AnnouncementsState withFolders(QStringList value) const;
    AnnouncementsState withSelected(std::optional<QString> value) const;
    const SlideTemplate* byId(const QString& id) const;
    std::vector<SlideTemplate> inFolder(const QString& folder) const;
    bool operator==(const AnnouncementsState&) const = default;
};

class AnnouncementsController : public StateNotifier<AnnouncementsState> {
public:
    static constexpr int writeDelayMs = 300;
    static QString fileName() { return QStringLiteral("annonces_visuelles"); }

    // Without a store everything lives in memory.
    explicit AnnouncementsController(OutputStore* store, std::unique_ptr<DelayTimer> timer = {},
                                     QObject* parent = nullptr);
    // Writes a pending change at once.
    ~AnnouncementsController() override;

    // Hands a pending change to the file writer now instead of after the delay.
    void flush();

    void select(const QString& id);
    void save(const SlideTemplate& announcement);
    SlideTemplate duplicate(const SlideTemplate& announcement);
    void remove(const QString& id);
    void moveTo(const QString& id, const QString& folder);
    QString addFolder(const QString& name);
    void renameFolder(const QString& current, const QString& name);
    void removeFolder(const QString& name);
    void replaceAll(std::vector<SlideTemplate> items, QStringList folders);

    // The folders followed by every other non-empty folder the items use, in order of first use.
    static QStringList withItemFolders(QStringList folders, const std::vector<SlideTemplate>& items);

private:
    void set(AnnouncementsState next);
    void writePending();

    OutputStore* store_;
    std::unique_ptr<DelayTimer> timer_;
    std::optional<AnnouncementsState> pending_;
};

const Provider<AnnouncementsController>& announcementsControllerProvider();

} // namespace sorel
