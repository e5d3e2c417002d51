// The score editor's ribbon as data: its seven tabs, and for each tab the command groups, one row per control,
// each row with its texts (already in the interface language), when it is enabled and selected, the value it
// shows and what a tap runs (one controller operation, or an action of the editor page). The rows are built again
// from the controller, its document and the page's inputs at each controller notification; the view compares
// them by value and touches only the controls whose row changed. The title row's save indicator and the small
// conversions the rows use (margins in millimetres, font lists) are here too, so that the views decide nothing.
#pragma once

#include "core/app/translations.h"
#include "core/controllers/scores/score_editor_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

class ScoreEditorController;

enum class RibbonTab { file, home, insert, layout, play, view, help };

constexpr std::array<std::pair<RibbonTab, std::string_view>, 7> enumNames(RibbonTab)
{
    return {{{RibbonTab::file, "file"},
             {RibbonTab::home, "home"},
             {RibbonTab::insert, "insert"},
             {RibbonTab::layout, "layout"},
             {RibbonTab::play, "play"},
             {RibbonTab::view, "view"},
             {RibbonTab::help, "help"}}};
}

// "file", "home", …: the names the views know the tabs by.
QString ribbonTabName(RibbonTab tab);
std::optional<RibbonTab> ribbonTabNamed(const QString& name);
// "Fichier", "Accueil", … "Aide": French, and the translation key.
QString ribbonTabLabel(RibbonTab tab);
// The tab buttons of the title row: every tab, or only "Lecture" while the tools are hidden on the projection.
QList<RibbonTab> ribbonTabs(bool playOnly);
// `play` while `playOnly`, else the user's tab (which `playOnly` leaves as it is).
RibbonTab ribbonShownTab(RibbonTab chosen, bool playOnly);

enum class RibbonControl {
    bigTool,
    smallTool,
    smallButton,
    dropdown,
    fontRow,
    numberRow,
    headerTile,
    // A line of text (the tempo, the sounding key, the zoom).
    label,
    slider,
    chip,
    // A voice's name field and octave choice.
    voiceRow,
    field,
    // The play and stop tools, which follow the player themselves.
    playTool,
    stopTool,
};

// What a row asks of the editor page rather than of the controller.
enum class RibbonPageAction {
    none,
    exportPdf,
    print,
    exportJson,
    properties,
    toggleMarks,
    // With the mode's name as the row's value.
    setViewMode,
    setPlayingFrame,
    toggleProjection,
    // The score list ("/partitions").
    close,
    // The chord dialog on the cursor.
    chord,
    shortcuts,
};

// What the page gives the ribbon besides its controller.
struct RibbonInputs {
    bool marksShown = false;
    bool projectionMode = false;
    bool projected = false;
    bool playOnly = false;
    // The interface language ("fr" shows the French texts).
    QString language = QStringLiteral("fr");
};

struct RibbonRow {
    // Stable and unique: "home.paste", "insert.verse.2", "layout.margin.left".
    QString id;
    RibbonTab tab = RibbonTab::home;
    // The group's label as shown; the rows of one group follow each other.
    QString group;
    // Rows of one group with the same column stand one under the other; with the same line too, side by side.
    int column = 0;
    int line = 0;
    RibbonControl control = RibbonControl::smallTool;
    // A glyph name of the interface's icon set; empty for none.
    QString icon;
    QString text;
    QString tooltip;
    bool enabled = true;
    bool selected = false;
    // Number rows: the whole number, with `minimum` and `maximum`; dropdowns, tiles and fields: the value shown;
    // font rows: {family, size, bold?, italic?}; voice rows: {name, hint, octave}.
    QVariant value;
    int minimum = 0;
    int maximum = 0;
    // Number rows: whether the minus and the plus button may move the value.
    bool canDecrease = false;
    bool canIncrease = false;
    // Dropdowns and octave choices: [{value, text}] in order.
    QVariantList entries;
    // The control's width in units; 0 for its own.
    double width = 0;
    // An icon colour of its own ("#FFE5484D"); empty for the usual ones.
    QString accent;
    // Field hints.
    QString hint;

    // A tap, a choice (the chosen value) or a step (the new number); none with `page` or for what only shows.
    std::function<void(ScoreEditorController&, const QVariant&)> run;
    // The end of a drag (the tempo slider).
    std::function<void(ScoreEditorController&)> release;
    RibbonPageAction page = RibbonPageAction::none;

    // Everything the view shows; what a tap runs is left out, since it follows from the rest.
    bool sameLook(const RibbonRow& other) const;
};

// Every row of every tab, tab after tab, groups in order.
std::vector<RibbonRow> ribbonRows(const ScoreEditorController& controller, const RibbonInputs& inputs);

// `shown` in French, else the translation of `key` (a French text that differs only to tell two meanings apart).
QString translateAs(const QString& shown, const QString& key, const QString& language, const TrArgs& args = {});

// The save indicator of the title row.
struct RibbonSaveIndicator {
    enum class Kind { pending, saved, failed };
    Kind kind = Kind::saved;
    QString text;
    // The store's error while the last write failed; empty otherwise.
    QString tooltip;
    bool operator==(const RibbonSaveIndicator&) const = default;
};
RibbonSaveIndicator ribbonSaveIndicator(const ScoreEditorState& state, int version, const QString& language);

// The play tool's and the quick play's label: "Pause" while playing and not paused, "Reprendre" while paused,
// "Lecture" otherwise; in the interface language.
QString ribbonPlayLabel(bool playing, bool paused, const QString& language);

// A margin in points as whole millimetres (halves away from zero), and back.
int marginMillimetres(double points);
double millimetresToPoints(int millimetres);

// The font row's families: `current`, the usual families of scores, then `installed`, each once, in that order.
QStringList ribbonFontFamilies(const QString& current, const QStringList& installed);
// The font row's sizes, ascending, with `current` in its place: [{value, text}], 10.5 as "10.5", 11 as "11".
QVariantList ribbonFontSizes(double current);
// The font families a header reset gives back; the notes and lyrics are left as they are.
SolfaTypography withDefaultHeaderFonts(SolfaTypography typography);

// The miniature of a header style: lines top to bottom, each a list of {kind: "strong"|"light"|"text", width,
// height, text, align: "left"|"centre"|"right"|"across"}.
QVariantList headerStyleMiniature(SolfaHeaderStyle style);

} // namespace sorel
