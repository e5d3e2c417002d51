#include "core/models/templates/standard_templates.h"

#include "core/models/templates/template_fill.h"

#include <algorithm>

namespace sorel {

namespace {

SettingsVertical settingsVertical(ProjectionVertical v)
{
    switch (v) {
    case ProjectionVertical::top: return SettingsVertical::top;
    case ProjectionVertical::center: return SettingsVertical::center;
    case ProjectionVertical::bottom: return SettingsVertical::bottom;
    }
    return SettingsVertical::center;
}

} // namespace

StandardTemplateSettings standardTemplateSettings(const ProjectionSettings& p)
{
    StandardTemplateSettings s;
    s.font = p.font;
    s.size = p.size;
    s.lineHeight = p.lineHeight;
    s.align = p.align;
    s.vertical = settingsVertical(p.vertical);
    s.bold = p.bold;
    s.italic = p.italic;
    s.upper = p.upper;
    s.underline = p.underline;
    s.shadow = p.shadow;
    s.autoSize = p.autoSize;
    s.marginPct = p.marginPct;
    s.showTitle = p.showTitle;
    s.titleAtBottom = p.titleAtBottom;
    s.verseNumbers = p.verseNumbers;
    s.maxVerses = static_cast<int>(p.maxVerses);
    s.songSentences = static_cast<int>(p.songSentences);
    s.sermonSentences = static_cast<int>(p.sermonSentences);
    s.spectrumStyle = p.spectrumStyle;
    s.spectrumPalette = p.spectrumPalette;
    s.spectrumSize = p.spectrumSize;
    s.spectrumPosition = settingsVertical(p.spectrumPosition);
    s.spectrumOpacity = p.spectrumOpacity;
    s.textColor = p.textColor();
    return s;
}


QString layerLabel(const QString& layer)
{
    static const QHash<QString, QString> labels{{QStringLiteral("fond"), QStringLiteral("Fond (image, vidéo)")},
        {QStringLiteral("audio"), QStringLiteral("Audio (spectre)")},
        {QStringLiteral("web"), QStringLiteral("Navigateur (page web)")},
        {QStringLiteral("agenda"), QStringLiteral("Agenda")}, {QStringLiteral("cantiques"), QStringLiteral("Cantiques")},
        {QStringLiteral("bible"), QStringLiteral("Bible")},
        {QStringLiteral("citations"), QStringLiteral("Citations (sermons)")},
        {QStringLiteral("annonces"), QStringLiteral("Annonces (message, compte à rebours)")}};
    return labels.value(layer, layer);
}

SlideTemplate standardTemplate(const QString& layer, const StandardTemplateSettings& s, const IdGenerator& ids)
{
    const double m = s.marginPct * canvasWidth / 100;
    const double e = std::max(0.6 * m, 8.0);
    const bool titleTop = s.showTitle && !s.titleAtBottom;
    const bool titleBottom = s.showTitle && s.titleAtBottom;
    const double topInset = titleTop ? e + 82 : e;
    const double bottomInset = titleBottom ? e + 82 : e;

    SlideTemplate t;
    t.id = ids();
    t.name = layerLabel(layer).section(u' ', 0, 0) + QStringLiteral(" — Standard");
    t.category = layer;

    auto zone = [&](const QString& text, const QRectF& rect) {
        TemplateElement z(ids(), ElementType::text, rect);
        z.text = text;
        z.font = s.font;
        z.bold = s.bold;
        z.italic = s.italic;
        z.textCase = s.upper ? TextCase::upper : TextCase::none;
        z.align = s.align;
        z.lineHeight = s.lineHeight;
        z.shadow = s.shadow;
        return z;
    };

    const QString mainText = layer == u"bible" ? QStringLiteral("{bible.texte}")
        : layer == u"cantiques"                ? QStringLiteral("{cantiques.texte}")
        : layer == u"agenda"                   ? QStringLiteral("{agendas.tous.texte}")
                                               : QStringLiteral("{sermons.texte}");
    TemplateElement main = zone(mainText, QRectF(QPointF(m, topInset), QPointF(canvasWidth - m, canvasHeight - bottomInset)));
    main.size = s.size;
    main.color = s.textColor;
    main.underline = s.underline;
    main.vAlign = s.vertical == SettingsVertical::top ? -1 : s.vertical == SettingsVertical::center ? 0 : 1;
    main.fit = s.autoSize ? TextFit::both : TextFit::shrink;
    main.split = layer == u"bible" ? std::max(s.maxVerses, 1)
        : layer == u"cantiques"    ? s.songSentences
        : layer == u"citations"    ? s.sermonSentences
                                   : 0;
    main.verseNumbers = layer == u"bible" && s.verseNumbers;
    t.elements.push_back(main);

    if (s.showTitle) {
        const double top = titleBottom ? canvasHeight - e - 70 : e;
        TemplateElement title = zone(layer == u"bible" ? QStringLiteral("{bible.reference}") : QStringLiteral("{titre}"),
            QRectF(m, top, canvasWidth - 2 * m, 70));
        title.size = std::max(s.size * 0.5, 40.0);
        title.color = (s.textColor & 0x00FFFFFFu) | (json::Argb(0.8 * 255 + 0.5) << 24);
        t.elements.push_back(title);
    }
    return t;
}

SlideTemplate standardAudioTemplate(const StandardTemplateSettings& s, const IdGenerator& ids)
{
    const double h = canvasHeight * std::clamp(s.spectrumSize, 5.0, 100.0) / 100;
    const double top = s.spectrumPosition == SettingsVertical::top ? 0
        : s.spectrumPosition == SettingsVertical::center           ? (canvasHeight - h) / 2
                                                                    : canvasHeight - h;
    SlideTemplate t;
    t.id = ids();
    t.name = QStringLiteral("Audio — Spectre");
    t.category = QStringLiteral("audio");
    TemplateElement e(ids(), ElementType::spectrum, QRectF(0, top, canvasWidth, h));
    e.name = QStringLiteral("Spectre");
    e.opacity = std::clamp(s.spectrumOpacity / 100, 0.0, 1.0);
    e.spectrumStyle = s.spectrumStyle.isEmpty() ? QStringLiteral("barres") : s.spectrumStyle;
    e.palette = s.spectrumPalette;
    t.elements.push_back(e);
    return t;
}

TemplateData sampleTemplateData(const std::optional<QString>& layer, std::optional<QDateTime> now)
{
    const QString version = QStringLiteral("Louis Segond 1910");
    const QString abbreviation = QStringLiteral("LSG");
    auto sample = [](const char* layerName, const char* title, std::initializer_list<std::pair<const char*, QString>> fields,
                      const QString& band) {
        FieldContent c;
        c.layer = QString::fromUtf8(layerName);
        c.title = QString::fromUtf8(title);
        c.bands = {band};
        for (const auto& [k, v] : fields)
            c.fields.insert(QString::fromUtf8(k), v);
        return c;
    };
    auto q = [](const char* text) { return QString::fromUtf8(text); };
    const QString references = QStringLiteral("Jean 3:16-18 (%1)\n« Titre du sermon » §4 27/11/1965").arg(abbreviation);
    const QHash<QString, FieldContent> samples{
        {QStringLiteral("bible"),
            sample("bible", "Jean 3:16",
                {{"livre", q("Jean")}, {"chapitre", q("3")}, {"versets", q("16")}, {"reference", q("Jean 3:16")},
                    {"version", version}, {"abreviation", abbreviation}},
                q("Car Dieu a tant aimé le monde qu'il a donné son Fils unique, afin que quiconque croit en lui ne "
                  "périsse point, mais qu'il ait la vie éternelle."))},
        {QStringLiteral("cantiques"),
            sample("cantiques", "12. Grâce infinie",
                {{"titre", q("Grâce infinie")}, {"numero", q("12")}, {"recueil", q("A-S")}},
                q("Grâce infinie, quel doux son,\nDieu m'a sauvé, moi le pécheur."))},
        {QStringLiteral("citations"),
            sample("citations", "Titre du sermon",
                {{"titre", q("Titre du sermon")}, {"reference", q("« Titre du sermon » §4")}, {"date", q("27/11/1965")},
                    {"paragraphe", q("§4")}, {"annee", q("1965")}, {"code", q("65-1127")}, {"orateur", q("Orateur")},
                    {"type", q("Sermon")}, {"lieu", q("Salle, Ville, Pays")}, {"salle", q("Salle")},
                    {"ville", q("Ville")}, {"pays", q("Pays")}, {"langue", q("Français")}},
                q("Exemple de paragraphe d'un sermon, tel qu'il sera projeté."))},
        {QStringLiteral("agenda"),
            sample("agenda", "Culte du dimanche",
                {{"type", q("citations")}, {"titre", q("Culte du dimanche")}, {"date", q("04/01/2026")},
                    {"references", references}, {"suite", q("Suite 1")}, {"carte", q("2")}, {"cartes", q("2")},
                    {"titre_1", q("Lectures du jour")}, {"titre_2", q("Prédication")}, {"titre_3", q("Sainte-Cène")}},
                references)},
    };
    TemplateData data;
    data.content = samples.value(layer && samples.contains(*layer) ? *layer : QStringLiteral("citations"));
    data.contents = samples;
    data.message = QStringLiteral("Bienvenue ! Le culte commence à 10 h.");
    data.countdownTarget = now.value_or(QDateTime::currentDateTime()).addSecs(330);
    data.countdownCaption = QStringLiteral("Le culte commence dans");
    data.countdownEndText = QStringLiteral("Le culte commence");
    data.now = now;
    data.preview = true;
    return data;
}

} // namespace sorel
