// The undo and redo history of the template editor: whole template snapshots, so an undo restores exactly what
// was there. A commit caps the undo side at `limit` and empties the redo side, so the two never hold more than
// `limit` snapshots together.
#pragma once

#include "core/models/templates/slide_template.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace sorel {

class EditorHistory {
public:
    static constexpr std::size_t limit = 100;

    // Keeps `before` as the newest undo step (the oldest goes past the limit) and forgets the redo side.
    void record(SlideTemplate before);
    // The snapshot to show instead of `current`, which moves to the other side; none when there is nothing.
    std::optional<SlideTemplate> undo(SlideTemplate current);
    std::optional<SlideTemplate> redo(SlideTemplate current);
    void clear();

    std::size_t undoCount() const { return undo_.size(); }
    std::size_t redoCount() const { return redo_.size(); }

private:
    std::vector<SlideTemplate> undo_;
    std::vector<SlideTemplate> redo_;
};

} // namespace sorel
