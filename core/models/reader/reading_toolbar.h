// What the reading toolbar beside a reading view shows: in projection usage mode the switches of the projection
// (on or off, freeze, texts hidden), always previous and next, and the optional listen and PDF export buttons,
// which come and go with the projection. The view only draws these entries and runs their actions.
#pragma once

#include <QList>
#include <QString>

namespace sorel {

struct ReadingToolbarInputs {
    bool projectionMode = false;
    bool live = false;
    bool frozen = false;
    bool textHidden = false;
    bool hasListen = false;
    bool listenWhileLive = false;
    bool hasExport = false;
};

struct ReadingToolbarEntry {
    enum class Action { ToggleProjection, ToggleFreeze, ToggleTextHidden, Previous, Next };
    Action action;
    // A French source text.
    QString tooltip;
    bool selected = false;
    bool enabled = true;
    bool operator==(const ReadingToolbarEntry&) const = default;
};

struct ReadingToolbarLayout {
    // In order: the projection switches (projection mode only), previous, next.
    QList<ReadingToolbarEntry> fixed;
    // The entries that slide in and out below them.
    bool separator = false;
    bool listen = false;
    bool exportPdf = false;
};

// Previous and next carry no tooltip here: the page gives them ("Verset précédent", "Paragraphe suivant"...).
ReadingToolbarLayout readingToolbarLayout(const ReadingToolbarInputs& in);

} // namespace sorel
