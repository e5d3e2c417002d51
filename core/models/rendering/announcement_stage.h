// What the announcement stage remembers between frames: the announcement shown now, under the identity of its
// revision, and the announcements still leaving, each until its own removal time has passed. The stage's host
// runs the removal timers this memory asks for and reports back when each one fires.
#pragma once

#include "core/models/rendering/screen_plan.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

struct StagedAnnouncement {
    // Unique among the entries of one stage, so that two leaving announcements of one identity stay apart.
    std::uint64_t serial = 0;
    // "annonce:" and the revision it was shown under.
    QString identity;
    std::shared_ptr<const TemplateScene> scene;
    bool leaving = false;
    // A leaving announcement without exit motions that fades out over fadeMs instead.
    bool fades = false;
};

class AnnouncementStageMemory {
public:
    // The fade of an announcement without exit motions, and the margin every removal waits beyond its exit.
    static constexpr int fadeMs = 350;
    static constexpr int removalMarginMs = 30;

    struct Removal {
        std::uint64_t serial = 0;
        int delayMs = 0;
    };

    // The frame's announcement (none when absent) and revision. A new revision, or an announcement that comes
    // or goes, sends the one shown before to the leaving list and returns the removal to schedule for it; the
    // same revision with another template only redraws the current one.
    std::optional<Removal> show(std::shared_ptr<const TemplateScene> announcement, std::int64_t revision,
        bool animate);
    // A removal timer fired: that leaving announcement is gone.
    void removalDue(std::uint64_t serial);

    // Bottom to top: the leaving announcements in the order they left, then the current one.
    const std::vector<StagedAnnouncement>& entries() const { return entries_; }
    const QString& identity() const { return identity_; }

    // How long an announcement leaves: its exit length while animating (350 ms of fading without exit motions),
    // nothing otherwise; then the margin.
    static int removalDelay(const SlideTemplate& leaving, bool animate);

private:
    std::vector<StagedAnnouncement> entries_;
    QString identity_;
    std::int64_t revision_ = 0;
    bool started_ = false;
    std::uint64_t nextSerial_ = 1;
};

} // namespace sorel
