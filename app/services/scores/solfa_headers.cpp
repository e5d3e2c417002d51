/*
 * Reads a score's header data from the document a controller holds, packs the texts and fonts into
 * a map for QML and passes the height questions on to the core, keeping nothing between calls.
 */
#include "app/services/scores/solfa_headers.h"

#include "core/controllers/scores/score_editor_controller.h"
#include "core/json/json.h"
#include "core/models/solfa/solfa_grid_painter.h"
#include "core/models/solfa/solfa_layout.h"
#include "core/models/solfa/solfa_sheet_header.h"

namespace sorel::app {

namespace {

// The cast yields null for a null pointer as well as for an object of another type, which is what
// gives the callers their empty map and zero heights. The returned pointer is borrowed from the
// controller and is used only within the call.
const SolfaDoc* docOf(QObject* controller)
{
    const auto* editor = qobject_cast<ScoreEditorController*>(controller);
    return editor ? &editor->doc() : nullptr;
}

} // namespace

// Takes a document rather than a controller, so code without an editor can build the same map.
QVariantMap SolfaHeaders::headerOf(const SolfaDoc& doc)
{
    // One stored field feeds two entries: the parts of the split go out as "info" and "reference".
    const auto [info, reference] = splitSolfaInfo(doc.info);
    const SolfaTypography& t = doc.typography;
    return {
        {QStringLiteral("style"), json::text(std::string(json::nameOf(doc.headerStyle)))},
        {QStringLiteral("title"), doc.title},
        {QStringLiteral("time"), doc.time},
        {QStringLiteral("info"), info},
        {QStringLiteral("reference"), reference},
        {QStringLiteral("choir"), doc.choir.trimmed()},
        {QStringLiteral("keyText"), solfaHeaderKeyText(doc)},
        {QStringLiteral("author"), doc.author.trimmed()},
        {QStringLiteral("titleFamily"), solfaInstalledFamily(t.titleFont)},
        {QStringLiteral("titleSize"), t.titleSize},
        {QStringLiteral("titleBold"), t.titleBold},
        {QStringLiteral("titleItalic"), t.titleItalic},
        {QStringLiteral("infoFamily"), solfaInstalledFamily(t.infoFont)},
        {QStringLiteral("infoSize"), t.infoSize},
        {QStringLiteral("infoItalic"), t.infoItalic},
        {QStringLiteral("referenceFamily"), solfaInstalledFamily(t.referenceFont)},
        {QStringLiteral("referenceSize"), t.referenceSize},
    };
}

QVariantMap SolfaHeaders::of(QObject* controller) const
{
    const SolfaDoc* doc = docOf(controller);
    return doc ? headerOf(*doc) : QVariantMap{};
}

double SolfaHeaders::headlineHeight(QObject* controller, double scale, double width) const
{
    const SolfaDoc* doc = docOf(controller);
    return doc ? solfaHeadlineHeight(*doc, scale, width) : 0;
}

double SolfaHeaders::sheetHeaderHeight(QObject* controller, double scale, double width) const
{
    const SolfaDoc* doc = docOf(controller);
    return doc ? solfaSheetHeaderHeight(*doc, scale, width) : 0;
}

} // namespace sorel::app

#include "moc_solfa_headers.cpp"
