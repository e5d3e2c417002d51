#include "core/models/templates/template_list.h"

#include "core/models/ids.h"
#include "core/models/songbooks/normalize_for_search.h"

#include <algorithm>

namespace sorel {

namespace {

// The search folds accents written as separate combining marks too (names pasted from other programs).
QString searchKey(const QString& text)
{
    QString decomposed = text.normalized(QString::NormalizationForm_D);
    decomposed.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return normalizeForSearch(decomposed);
}

bool nameMatches(const QString& name, const QString& folded)
{
    return folded.isEmpty() || searchKey(name).contains(folded);
}

} // namespace

std::vector<SlideTemplate> filterTemplates(const std::vector<SlideTemplate>& templates,
                                           const std::optional<QString>& folder, const QString& query)
{
    const QString q = searchKey(query.trimmed());
    std::vector<SlideTemplate> kept;
    for (const SlideTemplate& t : templates)
        if ((!folder || t.folder == *folder) && nameMatches(t.name, q))
            kept.push_back(t);
    return kept;
}

QStringList templateFolders(const std::vector<SlideTemplate>& templates, bool announcement,
                            const QStringList& storedFolders)
{
    if (announcement)
        return storedFolders;
    QStringList folders;
    for (const SlideTemplate& t : templates)
        if (!t.folder.isEmpty() && !folders.contains(t.folder))
            folders << t.folder;
    return folders;
}

std::optional<QString> shownFolder(const std::optional<QString>& filter, const QStringList& folders)
{
    if (filter && !filter->isEmpty() && !folders.contains(*filter))
        return std::nullopt;
    return filter;
}

int rootCount(const std::vector<SlideTemplate>& templates, const QStringList& folders)
{
    return int(std::count_if(templates.begin(), templates.end(), [&](const SlideTemplate& t) {
        return t.folder.isEmpty() || !folders.contains(t.folder);
    }));
}

int folderCount(const std::vector<SlideTemplate>& templates, const QString& folder)
{
    return int(std::count_if(templates.begin(), templates.end(),
                             [&](const SlideTemplate& t) { return t.folder == folder; }));
}

QStringList presetFolders(const std::vector<SlideTemplate>& presets)
{
    QStringList folders;
    for (const SlideTemplate& p : presets)
        if (!folders.contains(p.folder))
            folders << p.folder;
    return folders;
}

std::vector<SlideTemplate> galleryPresets(const std::vector<SlideTemplate>& presets,
                                          const std::optional<QString>& folder, const QString& query)
{
    const QString q = searchKey(query.trimmed());
    std::vector<SlideTemplate> shown;
    for (const SlideTemplate& p : presets)
        if ((!folder || p.folder == *folder) && (nameMatches(p.name, q) || nameMatches(p.folder, q)))
            shown.push_back(p);
    return shown;
}

std::vector<TemplateElement> withNewElementIds(const std::vector<TemplateElement>& elements)
{
    std::vector<TemplateElement> copies = elements;
    for (TemplateElement& e : copies)
        e.id = newOutputId();
    return copies;
}

SlideTemplate templateFromPreset(const SlideTemplate& preset, bool announcement,
                                 const std::optional<QString>& category, const QString& folder)
{
    SlideTemplate made;
    made.id = newOutputId();
    made.name = preset.name == u"Vierge"
        ? (announcement ? QStringLiteral("Nouvelle annonce") : QStringLiteral("Nouveau modèle"))
        : preset.name;
    made.elements = withNewElementIds(preset.elements);
    made.background = preset.background;
    made.alwaysVisible = announcement || preset.alwaysVisible;
    made.category = category;
    made.folder = folder;
    return made;
}

SlideTemplate duplicateTemplate(const SlideTemplate& source, const QString& name)
{
    return source.copyWith(newOutputId(), name, withNewElementIds(source.elements));
}

SlideTemplate copyForOtherMode(const SlideTemplate& source)
{
    SlideTemplate copy;
    copy.id = newOutputId();
    copy.name = source.name;
    copy.elements = withNewElementIds(source.elements);
    copy.background = source.background;
    copy.alwaysVisible = source.alwaysVisible;
    return copy;
}

QString themeFileSuggestion(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    for (qsizetype i = 0; i < safe.size() && safe.at(i) == u'.'; ++i)
        safe[i] = u'_';
    return safe + QStringLiteral(".lstheme");
}

QString withThemeExtension(const QString& path)
{
    return path.toLower().endsWith(QLatin1String(".lstheme")) ? path : path + QStringLiteral(".lstheme");
}

std::vector<Json> themeTemplates(const std::vector<SlideTemplate>& templates)
{
    std::vector<Json> maps;
    for (const SlideTemplate& t : templates)
        maps.push_back(t.copyWith({}, {}, {}, {}, {}, QString()).toJson());
    return maps;
}

} // namespace sorel
