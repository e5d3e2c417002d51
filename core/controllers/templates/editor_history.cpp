/*
 * Moves whole template snapshots between two stacks, the newest at the back. An edit records the
 * state before it; undo and redo are one move with the stacks swapped.
 */
#include "core/controllers/templates/editor_history.h"

namespace sorel {

void EditorHistory::record(SlideTemplate before)
{
    undo_.push_back(std::move(before));
    // The front is the oldest step: a 101st record drops the first.
    if (undo_.size() > limit)
        undo_.erase(undo_.begin());
    redo_.clear();
}

namespace {

std::optional<SlideTemplate> moveBetween(std::vector<SlideTemplate>& from, std::vector<SlideTemplate>& to,
                                         SlideTemplate current)
{
    // Tested before `current` is pushed, so a call with nothing to restore changes neither stack.
    if (from.empty())
        return std::nullopt;
    to.push_back(std::move(current));
    SlideTemplate restored = std::move(from.back());
    from.pop_back();
    return restored;
}

} // namespace

std::optional<SlideTemplate> EditorHistory::undo(SlideTemplate current)
{
    return moveBetween(undo_, redo_, std::move(current));
}

std::optional<SlideTemplate> EditorHistory::redo(SlideTemplate current)
{
    return moveBetween(redo_, undo_, std::move(current));
}

void EditorHistory::clear()
{
    undo_.clear();
    redo_.clear();
}

} // namespace sorel
