#include "core/models/rendering/announcement_stage.h"

#include <algorithm>

namespace sorel {

namespace {
QString identityOf(std::int64_t revision)
{
    return QStringLiteral("annonce:") + QString::number(revision);
}
} // namespace

int AnnouncementStageMemory::removalDelay(const SlideTemplate& leaving, bool animate)
{
    if (!animate)
        return removalMarginMs;
    const int exit = leaving.exitMs();
    return (exit > 0 ? exit : fadeMs) + removalMarginMs;
}

std::optional<AnnouncementStageMemory::Removal> AnnouncementStageMemory::show(
    std::shared_ptr<const TemplateScene> announcement, std::int64_t revision, bool animate)
{
    const bool hadCurrent = !entries_.empty() && !entries_.back().leaving;
    const bool present = announcement != nullptr;
    if (started_ && revision == revision_ && present == hadCurrent) {
        if (hadCurrent)
            entries_.back().scene = std::move(announcement);
        return std::nullopt;
    }
    started_ = true;
    revision_ = revision;
    std::optional<Removal> removal;
    if (hadCurrent) {
        StagedAnnouncement& old = entries_.back();
        old.leaving = true;
        old.fades = animate && old.scene->slideTemplate.exitMs() <= 0;
        removal = Removal{old.serial, removalDelay(old.scene->slideTemplate, animate)};
    }
    identity_ = identityOf(revision);
    if (present)
        entries_.push_back(StagedAnnouncement{nextSerial_++, identity_, std::move(announcement), false, false});
    return removal;
}

void AnnouncementStageMemory::removalDue(std::uint64_t serial)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(),
        [serial](const StagedAnnouncement& e) { return e.leaving && e.serial == serial; });
    if (it != entries_.end())
        entries_.erase(it);
}

} // namespace sorel
