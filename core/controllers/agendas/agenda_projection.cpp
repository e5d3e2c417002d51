/*
 * Maps the slides of an agenda to keys and back, and builds the content shown for a position. Keys
 * start with the agenda's scene, which ties a key on the layer to its agenda; the kind decides
 * whether positions count cards or items. Negative positions stand for the whole list throughout.
 */
#include "core/controllers/agendas/agenda_projection.h"

#include "core/models/markup/markup.h"

#include <QStringList>

#include <algorithm>

namespace sorel {

QString agendaScene(const QString& agendaId) { return QStringLiteral("agenda:") + agendaId; }

int agendaSlides(const Agenda& agenda)
{
    return int(isCardKind(agenda.kind) ? agenda.cards().size() : agenda.items.size());
}

QString agendaKey(const Agenda& agenda, int position)
{
    const QString prefix = agendaScene(agenda.id) + QLatin1Char(':');
    if (position < 0)
        return prefix + QStringLiteral("liste");
    if (isCardKind(agenda.kind))
        return prefix + QStringLiteral("carte") + QString::number(position);
    return prefix + QString::number(position);
}

std::optional<int> agendaPositionOf(const Agenda& agenda, const QString& key)
{
    // The closing colon keeps ids apart: a key of agenda "ab" does not start with "agenda:a:".
    const QString prefix = agendaScene(agenda.id) + QLatin1Char(':');
    if (!key.startsWith(prefix))
        return std::nullopt;
    QString rest = key.mid(prefix.size());
    if (rest == QStringLiteral("liste"))
        return agendaListPosition;
    // Drops the five letters of "carte", so "carte3" and "3" both read as 3; "carte" alone leaves
    // an empty text, which is refused as unreadable.
    if (rest.startsWith(QStringLiteral("carte")))
        rest.remove(0, 5);
    bool ok = false;
    const int position = rest.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    // Not compared with the number of slides: a key made before items were removed can give a
    // position past the end, which agendaContent clamps.
    return position;
}

namespace {

QString joinedTexts(const QList<AgendaItem>& items, int start, int end)
{
    QStringList texts;
    // `end` is exclusive, so equal bounds give an empty text.
    for (int i = start; i < end; ++i)
        texts << items[i].text;
    return texts.join(QLatin1Char('\n'));
}

} // namespace

std::optional<ProjectedContent> agendaContent(const Agenda& agenda, int position)
{
    if (agenda.items.isEmpty())
        return std::nullopt;
    const QString dateLabel = agendaDateLabel(agenda.date.date());
    QString body;
    QString bandText;
    QString key;
    QString element;
    QString suite;
    QString card;
    QString cardCount;
    if (position < 0) {
        body = joinedTexts(agenda.items, 0, int(agenda.items.size()));
        bandText = QStringLiteral("<b>") + agenda.title + QStringLiteral("</b> · ") + dateLabel
                   + QStringLiteral("\n\n") + body;
        key = agendaKey(agenda, position);
    } else if (isCardKind(agenda.kind)) {
        const QList<AgendaCard> cards = agenda.cards();
        const int index = std::clamp(position, 0, int(cards.size()) - 1);
        body = joinedTexts(agenda.items, cards[index].start, cards[index].end);
        bandText = body;
        // The key uses the clamped index, unlike that of a single item: position 7 in an agenda of
        // 3 cards gives "carte2".
        key = agendaKey(agenda, index);
        suite = agenda.suiteOf(index);
        // Counted from 1 for display: index 0 of 3 cards fills the fields with "1" and "3".
        card = QString::number(index + 1);
        cardCount = QString::number(cards.size());
    } else {
        const int index = std::clamp(position, 0, int(agenda.items.size()) - 1);
        body = agenda.items[index].text;
        bandText = body;
        // A position past the end shows the last item under the key asked for.
        key = agendaKey(agenda, position);
        // Filled only for a single item; for the list and for cards it stays empty.
        element = stripMarkup(body);
    }

    ProjectedContent content;
    content.layer = ProjectionLayer::agenda;
    content.key = key;
    content.title = agenda.title;
    content.scene = agendaScene(agenda.id);
    ProjectedBand band;
    band.text = bandText;
    // The band text keeps its markup, while the text fields below get it stripped.
    band.styled = true;
    content.bands = {band};
    content.fields = agenda.blockFields();
    content.fields.insert(QStringLiteral("type"), agendaKindName(agenda.kind));
    content.fields.insert(QStringLiteral("titre"), agenda.title);
    content.fields.insert(QStringLiteral("date"), dateLabel);
    content.fields.insert(QStringLiteral("references"), stripMarkup(body));
    // Inserted even when empty, so these names are present whatever the kind of slide.
    content.fields.insert(QStringLiteral("element"), element);
    content.fields.insert(QStringLiteral("suite"), suite);
    content.fields.insert(QStringLiteral("carte"), card);
    content.fields.insert(QStringLiteral("cartes"), cardCount);
    return content;
}

} // namespace sorel
