/*
 * Holds the table of musical indications a score can carry and finds rows in it, either by exact
 * code or by the way a mark is written on a page. The table is built on the first request and
 * never changes afterwards; two indexes, also built on first use, store pointers to its rows.
 * recognizeSolfaMark turns a written form into a row, trying dynamic signs first and the other
 * forms next. Two further expressions judge whether a text looks like a free indication or a
 * chord, without consulting the table.
 */
#include "core/models/solfa/solfa_marks.h"

#include "core/models/solfa/solfa_text.h"

#include <QHash>

#include <initializer_list>

namespace sorel {

namespace {

using K = SolfaMarkKind;

// The common builder of all rows. It decodes the literals as UTF-8, which the accents and musical
// signs need; the tempo and the level stay unset for rows that give none.
SolfaMarkDef markRow(const char* code, const char* shortForm, const char* label, const char* description, K kind,
    std::initializer_list<const char*> aliases = {}, std::optional<int> bpm = {}, std::optional<double> level = {})
{
    // The last, empty member is the alias list, filled by the loop below.
    SolfaMarkDef row{QString::fromUtf8(code), QString::fromUtf8(shortForm), QString::fromUtf8(label),
        QString::fromUtf8(description), kind, bpm, level, {}};
    for (const char* alias : aliases)
        row.aliases.append(QString::fromUtf8(alias));
    return row;
}

// One word serves as code, short form and label. buildMarkTable lowers the code afterwards, so
// "Largo" is shown with its capital but stored under "largo".
SolfaMarkDef tempoRow(const char* code, const char* description, int bpm, std::initializer_list<const char*> aliases = {})
{
    return markRow(code, code, code, description, K::tempo, aliases, bpm);
}

SolfaMarkDef dynamicRow(const char* code, const char* label, const char* description, double level,
    std::initializer_list<const char*> aliases = {})
{
    // The sign is both code and short form. The tempo has to be passed explicitly as nothing
    // because the level comes after it in markRow's parameters.
    return markRow(code, code, label, description, K::dynamic, aliases, std::nullopt, level);
}

// Two rules bind the rows. Codes must be unique, since a second row with the same code would
// replace the first in solfaMarkDef's index. Order matters as well, since recognizeSolfaMark gives
// a form shared by two rows to the earlier one: ">" is an alias of decresc and the short form of
// accent, and it is read as decresc because that row comes first.
QList<SolfaMarkDef> buildMarkTable()
{
    // Tempo rows rise from 24 to 200 beats per minute and dynamics from a level of 0.1 to 1.0.
    // Rows of the other kinds carry neither number, so code that uses one must allow for its
    // absence.
    QList<SolfaMarkDef> rows = {
        tempoRow("Larghissimo", "Extrêmement lent", 24),
        tempoRow("Grave", "Très lent et solennel", 35),
        tempoRow("Largo", "Lent et ample", 50, {"large"}),
        tempoRow("Lento", "Lent", 56, {"lent", "lentement"}),
        tempoRow("Adagio", "Lent, à l'aise", 70),
        tempoRow("Adagietto", "Assez lent, un peu plus allant qu'adagio", 76),
        tempoRow("Andante", "Modéré, « en marchant »", 88, {"allant"}),
        tempoRow("Andantino", "Un peu plus allant qu'andante", 96),
        tempoRow("Moderato", "Modéré", 108, {"modéré"}),
        tempoRow("Allegretto", "Assez vif, assez allant", 116),
        tempoRow("Allegro", "Vif et rapide", 132, {"vif", "joyeux", "gai"}),
        tempoRow("Vivace", "Très vif", 152),
        tempoRow("Presto", "Très rapide", 176),
        tempoRow("Prestissimo", "Extrêmement rapide", 200),

        markRow("accel", "accel.", "Accelerando", "Accélérer progressivement", K::tempoChange, {"accelerando"}),
        markRow("stringendo", "string.", "Stringendo", "Presser, accélérer en intensifiant", K::tempoChange,
            {"string"}),
        markRow("rit", "rit.", "Ritardando", "Ralentir progressivement", K::tempoChange,
            {"ritardando", "ritard", "ritenuto", "riten"}),
        markRow("rall", "rall.", "Rallentando", "Ralentir progressivement", K::tempoChange,
            {"rallentando", "ralentir", "ralentissez"}),
        markRow("allargando", "allarg.", "Allargando", "Ralentir en élargissant, avec plus d'ampleur",
            K::tempoChange, {"allarg"}),
        markRow("calando", "calando", "Calando", "Ralentir et diminuer le volume", K::tempoChange),
        markRow("atempo", "a tempo", "A tempo", "Reprendre le tempo précédent ou initial", K::tempoChange,
            {"a tempo"}),
        markRow("tempoprimo", "Tempo I", "Tempo primo", "Reprendre le premier tempo", K::tempoChange,
            {"tempo primo", "tempo i", "tempo 1"}),
        markRow("rubato", "rubato", "Rubato", "Assouplir légèrement le tempo pour l'expression", K::tempoChange),
        markRow("piumosso", "più mosso", "Più mosso", "Plus animé, plus rapide", K::tempoChange,
            {"più mosso", "piu mosso"}),
        markRow("menomosso", "meno mosso", "Meno mosso", "Moins animé, plus lent", K::tempoChange, {"meno mosso"}),

        dynamicRow("pppp", "Pianissississimo", "Extrêmement doux", 0.1),
        dynamicRow("ppp", "Pianississimo", "Très, très doux", 0.16),
        dynamicRow("pp", "Pianissimo", "Très doux", 0.24),
        dynamicRow("p", "Piano", "Doux", 0.34, {"doux"}),
        dynamicRow("mp", "Mezzo-piano", "Modérément doux", 0.46),
        dynamicRow("mf", "Mezzo-forte", "Modérément fort", 0.6),
        dynamicRow("f", "Forte", "Fort", 0.76, {"fort"}),
        dynamicRow("ff", "Fortissimo", "Très fort", 0.88),
        dynamicRow("fff", "Fortississimo", "Très, très fort", 0.96),
        dynamicRow("ffff", "Fortissississimo", "Extrêmement fort", 1.0),

        markRow("cresc", "cresc.", "Crescendo", "Augmenter progressivement le volume", K::dynamicChange,
            {"crescendo", "<"}),
        markRow("decresc", "decresc.", "Decrescendo", "Diminuer progressivement le volume", K::dynamicChange,
            {"decrescendo", "decres", ">"}),
        markRow("dim", "dim.", "Diminuendo", "Diminuer progressivement le volume", K::dynamicChange,
            {"diminuendo"}),
        markRow("sfz", "sfz", "Sforzando", "Accent soudain et marqué", K::dynamicChange, {"fz"}),
        markRow("sf", "sf", "Sforzato", "Son fortement accentué", K::dynamicChange),
        markRow("rf", "rf", "Rinforzando", "Renforcer progressivement ou ponctuellement", K::dynamicChange,
            {"rfz", "rinf"}),
        markRow("subp", "sub. p", "Subito piano", "Soudainement doux", K::dynamicChange,
            {"sub. p", "sub p", "subito piano"}),
        markRow("subf", "sub. f", "Subito forte", "Soudainement fort", K::dynamicChange,
            {"sub. f", "sub f", "subito forte"}),
        markRow("fp", "fp", "Forte-piano", "Fort, puis immédiatement doux", K::dynamicChange),
        markRow("pf", "pf", "Pianoforte", "Doux puis fort, selon le contexte", K::dynamicChange),

        markRow("legato", "legato", "Legato", "Notes liées, sans silence entre elles", K::articulation, {"lié"}),
        markRow("staccato", "·", "Staccato",
            "Notes détachées et raccourcies (un point au-dessus ou au-dessous de la note)", K::articulation,
            {"stacc", "staccato", "détaché"}),
        markRow("staccatissimo", "▾", "Staccatissimo", "Notes très courtes et très détachées (petit trait ou coin)",
            K::articulation),
        markRow("tenuto", "—", "Tenuto",
            "Tenir la note jusqu'à sa durée complète, en la mettant en valeur (petit trait)", K::articulation,
            {"ten"}),
        markRow("portato", "–·", "Portato", "Notes légèrement détachées mais soutenues (points sous une liaison)",
            K::articulation),
        markRow("marcato", "^", "Marcato", "Accent très marqué (accent en forme de coin)", K::articulation,
            {"marc"}),
        markRow("accent", ">", "Accent", "Attaquer la note avec plus d'intensité", K::articulation),
        markRow("nonlegato", "non leg.", "Non legato", "Notes séparées, sans être aussi courtes que le staccato",
            K::articulation, {"non legato"}),
        markRow("simile", "simile", "Simile", "Continuer de la même manière", K::articulation),

        markRow("fermata", "𝄐", "Point d'orgue (fermata)",
            "Prolonger la note ou le silence au-delà de sa durée écrite", K::ornament,
            {"point d'orgue", "fermata"}),
        markRow("trille", "tr", "Trille", "Alternance rapide entre la note écrite et celle du dessus", K::ornament,
            {"tr", "trill"}),
        markRow("mordant", "mord.", "Mordant", "Petit ornement rapide autour d'une note", K::ornament),
        markRow("appoggiature", "app.", "Appoggiature", "Note d'ornement qui s'appuie sur la note principale",
            K::ornament),
        markRow("acciaccature", "acc.", "Acciaccature",
            "Petite note jouée rapidement juste avant la note principale", K::ornament),
        markRow("tremolo", "trem.", "Tremolo", "Répéter très rapidement la note", K::ornament, {"trem"}),
        markRow("glissando", "gliss.", "Glissando", "Glisser continûment jusqu'à la note suivante", K::ornament,
            {"gliss"}),

        markRow("ferme", "fermé", "Fermé", "Bouche fermée (fredonné) ou son fermé", K::technique,
            {"bouche fermée", "bf"}),
        markRow("ouvert", "ouvert", "Ouvert", "Son ouvert", K::technique),
        markRow("pizz", "pizz.", "Pizzicato", "Pincer les cordes au lieu de les frotter", K::technique,
            {"pizzicato"}),
        markRow("arco", "arco", "Arco", "Jouer avec l'archet", K::technique),
        markRow("consord", "con sord.", "Con sordino", "Avec sourdine", K::technique, {"con sordino"}),
        markRow("senzasord", "senza sord.", "Senza sordino", "Sans sourdine", K::technique, {"senza sordino"}),
        markRow("solo", "Solo", "Solo", "Une voix seule", K::technique),
        markRow("tutti", "Tutti", "Tutti", "Tout le chœur", K::technique),
    };
    // The tempo rows' codes are the lower-case words.
    for (SolfaMarkDef& row : rows)
        if (row.kind == K::tempo)
            row.code = row.code.toLower();
    // The codes are final from here on: both indexes copy them once, so a code changed later would
    // still be found under its old spelling only.
    return rows;
}

QString withoutFinalDot(const QString& text)
{
    // Removes one dot at most. It is applied to the short forms in the index and to the text
    // looked up, so "rit." and "rit" meet on the same key.
    return text.endsWith(u'.') ? text.chopped(1) : text;
}

} // namespace

QString solfaMarkKindLabel(SolfaMarkKind kind)
{
    // Without a default branch, a compiler that checks switches over enumerations can point out a
    // kind added without its label.
    switch (kind) {
    case K::tempo:
        return QStringLiteral("Tempo et vitesse");
    case K::tempoChange:
        return QStringLiteral("Changements de tempo");
    case K::dynamic:
        return QStringLiteral("Nuances");
    case K::dynamicChange:
        return QStringLiteral("Changements de nuance et accents");
    case K::articulation:
        return QStringLiteral("Articulations et accents");
    case K::ornament:
        return QStringLiteral("Prolongation et ornements");
    case K::technique:
        return QStringLiteral("Autres indications");
    // Free text has no rows in the table; it shares the return below with any value outside the
    // enumeration.
    case K::text:
        break;
    }
    return QStringLiteral("Texte libre");
}

// The list is constant and lives until the program ends, so the reference and pointers to its rows
// can be kept by callers.
const QList<SolfaMarkDef>& solfaMarkTable()
{
    static const QList<SolfaMarkDef> rows = buildMarkTable();
    return rows;
}

const SolfaMarkDef* solfaMarkDef(const QString& code)
{
    // Built once, on first use, in table order (a function-local static: safe when threads race to it).
    static const QHash<QString, const SolfaMarkDef*> byCode = [] {
        // Storing addresses is sound because the rows sit in a static list that is never modified,
        // hence never moved.
        QHash<QString, const SolfaMarkDef*> index;
        for (const SolfaMarkDef& row : solfaMarkTable())
            index.insert(row.code, &row);
        return index;
    }();
    // The code must match exactly, case included: "allegro" is found, "Allegro" is not. Unknown
    // codes give null, which callers have to test, as isSolfaCellMark does.
    return byCode.value(code, nullptr);
}

// Takes a text as written and returns its row, or null when the whole text is not a known form; it
// does not search for a mark inside a longer sentence. Dynamic signs are tried first, with their
// spaces removed, and everything else goes through the index of written forms.
const SolfaMarkDef* recognizeSolfaMark(const QString& written)
{
    // Each sign accepted here is the code of a row, except fz and rfz, which are renamed before
    // the look-up. A sign added to the pattern needs a row or a renaming too, otherwise the
    // function returns null for it.
    static const QRegularExpression dynamicSign =
        solfaRegex(QStringLiteral("^(p{1,4}|mp|mf|f{1,4}|sfz|sf|fz|rfz?|fp|pf)$"));
    // simplified trims the ends and turns inner runs of spaces or line breaks into one space, so
    // "a   tempo" matches the alias "a tempo".
    const QString text = written.simplified();
    if (text.isEmpty())
        return nullptr;
    // Lowered, then freed of a final dot, exactly as the index prepares short forms: "Rit."
    // becomes "rit".
    const QString word = withoutFinalDot(text.toLower());
    QString compact = word;
    // Signs set with spaced letters are joined for the dynamic test alone: "m f" is read as mf.
    // The index below is asked with the spaces kept, since forms such as "sub p" and "più mosso"
    // contain them.
    compact.remove(u' ');
    if (dynamicSign.match(compact).hasMatch()) {
        // solfaMarkDef knows codes, not aliases, so these two spellings are first changed to the
        // codes of their rows.
        if (compact == u"fz")
            compact = QStringLiteral("sfz");
        else if (compact == u"rfz")
            compact = QStringLiteral("rf");
        return solfaMarkDef(compact);
    }
    // Every written form of the rows other than dynamics, the first row in table order keeping a form that two
    // share: one look-up instead of a walk lowering every row's texts (importers ask for every word of a page).
    static const QHash<QString, const SolfaMarkDef*> byForm = [] {
        QHash<QString, const SolfaMarkDef*> index;
        for (const SolfaMarkDef& row : solfaMarkTable()) {
            // Dynamics are recognised by their signs alone, in the branch above. Their labels stay
            // out of the index, so the word "Piano" gives no mark.
            if (row.kind == K::dynamic)
                continue;
            // Everything is lowered because the text looked up is. The label and the short form
            // are added beside the code, so "ritardando", "rit." and "rit" all lead to the same
            // row.
            QStringList forms = {row.code, row.label.toLower(), withoutFinalDot(row.shortForm.toLower())};
            for (const QString& alias : row.aliases)
                forms.append(alias.toLower());
            for (const QString& form : forms)
                if (!index.contains(form))
                    index.insert(form, &row);
        }
        return index;
    }();
    // Null tells the caller that the text is no mark of the table; it may still be a free
    // indication.
    return byForm.value(word, nullptr);
}

const QRegularExpression& solfaTextMarkRe()
{
    // Anchored at both ends, so the whole text must be an indication: "Couplet 2" and "Très doux"
    // match, "couplets" and a sentence containing "solo" do not. Some of these words also have a
    // row in the table, such as solo, tutti and vif; this expression only answers yes or no, and
    // the row comes from recognizeSolfaMark.
    static const QRegularExpression expression = solfaRegex(
        QStringLiteral("^(refrain|couplet( \\d+)?|coda|ch(œ|oe)ur|bis|fin|solo|tutti|intro(duction)?|pont|avec .+|"
                       "en .+ment|lent(ement)?|mod[ée]r[ée]|joyeux|doux|solennel|expressif|(trè|tre)s .+|majestueux|"
                       "calme|anim[ée]|vif|l[ée]ger)$"),
        SolfaCase::ignored);
    return expression;
}

const QRegularExpression& solfaChordRe()
{
    // Read in order: a root as a letter or a French note name, a quality, up to two digits, an
    // addition or alteration, a bracketed one, and a bass after a slash. "Solm7/Ré" splits into
    // Sol, m, 7 and /Ré; "C#m7b5" into C, #, m, 7 and b5. In "Fa#7" the letter F is tried first,
    // but the closing anchor then forces the engine back to Fa. Everything after the root is
    // optional, so a lone "A" or "La" matches as well: a match shows the shape of a chord, and
    // context must decide the rest.
    static const QRegularExpression expression = solfaRegex(QStringLiteral(
        "^(?:[A-G](?:#|b|♯|♭)?|(?:Do|Ré|Re|Mi|Fa|Sol|La|Si)(?:#|b|♯|♭)?)(?:m|min|maj|M|dim|aug|sus[24]?|add)?"
        "\\d{0,2}(?:sus[24]|add\\d|maj\\d|[b#]\\d{1,2})?(?:\\((?:add|sus|[b#])?\\d{1,2}\\))?"
        "(?:/(?:[A-G]|Do|Ré|Re|Mi|Fa|Sol|La|Si)(?:#|b)?)?$"));
    return expression;
}

} // namespace sorel
