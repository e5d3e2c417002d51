// The template list's pure parts: the folder and search filter, the folders of each mode, the preset gallery's
// filter, the templates the commands make and the theme file name offered; and the editor's sample data with
// the agenda's block fields.
#include "core/controllers/templates/editor_samples.h"
#include "core/models/agendas/agenda.h"
#include "core/models/templates/template_list.h"
#include "core/models/templates/template_presets.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

SlideTemplate named(const QString& id, const QString& name, const QString& folder = {})
{
    SlideTemplate t;
    t.id = id;
    t.name = name;
    t.folder = folder;
    t.elements.emplace_back(id + u"-1"_s, ElementType::rect, QRectF(0, 0, 10, 10));
    return t;
}

QStringList idsOf(const std::vector<SlideTemplate>& list)
{
    QStringList ids;
    for (const SlideTemplate& t : list)
        ids << t.id;
    return ids;
}

const std::vector<SlideTemplate>& sampleList()
{
    static const std::vector<SlideTemplate> list{
        named(u"a"_s, u"Église du matin"_s), named(u"b"_s, u"Cantique"_s, u"Chants"_s),
        named(u"c"_s, u"Eglise bis"_s, u"Chants"_s), named(u"d"_s, u"Annonce longue"_s, u"Infos"_s),
        // A name written with a combining accent.
        named(u"e"_s, u"E\u0301glise (de\u0301compose\u0301)"_s)};
    return list;
}

} // namespace

TEST(FilterTemplates, FolderAndQueryTable)
{
    struct Case {
        std::optional<QString> folder;
        QString query;
        QStringList ids;
    };
    const std::vector<Case> cases{
        {std::nullopt, u""_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {u""_s, u""_s, {u"a"_s, u"e"_s}},
        {u"Chants"_s, u""_s, {u"b"_s, u"c"_s}},
        // A folder that no template lies in any more keeps nothing: the page turns it into all templates.
        {u"Disparu"_s, u""_s, {}},
        // Folder names are exact: no case folding, no trimming.
        {u"chants"_s, u""_s, {}},
        {std::nullopt, u"eglise"_s, {u"a"_s, u"c"_s, u"e"_s}},
        {std::nullopt, u"  ÉGLISE  "_s, {u"a"_s, u"c"_s, u"e"_s}},
        {std::nullopt, u"E\u0301glise"_s, {u"a"_s, u"c"_s, u"e"_s}},
        {std::nullopt, u"decompose"_s, {u"e"_s}},
        {std::nullopt, u"annonce longue"_s, {u"d"_s}},
        {std::nullopt, u"   "_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {u"Chants"_s, u"eglise"_s, {u"c"_s}},
        // Only the name is searched, never the folder.
        {std::nullopt, u"infos"_s, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(filterTemplates(sampleList(), c.folder, c.query)), c.ids)
            << c.folder.value_or(u"<none>"_s).toStdString() << " / " << c.query.toStdString();
}

TEST(TemplateFolders, EachMode)
{
    // Templates: the folders they lie in, in order of first appearance, the root left out.
    EXPECT_EQ(templateFolders(sampleList(), false, {u"Ignoré"_s}), (QStringList{u"Chants"_s, u"Infos"_s}));
    // Announcements: the stored list as it stands, empty folders too.
    EXPECT_EQ(templateFolders(sampleList(), true, {u"Vide"_s, u"Chants"_s}), (QStringList{u"Vide"_s, u"Chants"_s}));
    EXPECT_TRUE(templateFolders({}, false, {}).isEmpty());

    const QStringList folders{u"Chants"_s};
    EXPECT_EQ(shownFolder(u"Chants"_s, folders), u"Chants"_s);
    EXPECT_EQ(shownFolder(u""_s, folders), u""_s);
    EXPECT_EQ(shownFolder(u"Infos"_s, folders), std::nullopt);
    EXPECT_EQ(shownFolder(std::nullopt, folders), std::nullopt);
    // A template in a folder that is not listed counts at the root.
    EXPECT_EQ(rootCount(sampleList(), folders), 3);
    EXPECT_EQ(folderCount(sampleList(), u"Chants"_s), 2);
}

TEST(PresetGallery, FoldersAndSearch)
{
    const std::vector<SlideTemplate> presets = templatePresets();
    ASSERT_EQ(presets.size(), 7u);
    EXPECT_EQ(presetFolders(presets), QStringList{u""_s});
    EXPECT_EQ(galleryPresets(presets, std::nullopt, {}).size(), 7u);
    EXPECT_EQ(galleryPresets(presets, u""_s, {}).size(), 7u);
    std::vector<SlideTemplate> tiers = galleryPresets(presets, std::nullopt, u"  Tiers  "_s);
    ASSERT_EQ(tiers.size(), 2u);
    EXPECT_EQ(tiers[0].name, u"Tiers inférieur"_s);
    EXPECT_EQ(tiers[1].name, u"Tiers titre"_s);
    // The preset comes back as it is, id and all.
    EXPECT_TRUE(tiers[0] == presets[1]);

    std::vector<SlideTemplate> grouped{named(u"x"_s, u"Accueil"_s, u"Église"_s), named(u"y"_s, u"Fin"_s)};
    EXPECT_EQ(presetFolders(grouped), (QStringList{u"Église"_s, u""_s}));
    EXPECT_EQ(idsOf(galleryPresets(grouped, std::nullopt, u"eglise"_s)), QStringList{u"x"_s});
    EXPECT_EQ(idsOf(galleryPresets(grouped, u""_s, u"eglise"_s)), QStringList{});
}

TEST(TemplateCommands, MadeTemplatesGetNewIds)
{
    const std::vector<SlideTemplate> presets = templatePresets();
    const SlideTemplate& lower = presets[1];
    ASSERT_FALSE(lower.elements.empty());
    const SlideTemplate made = templateFromPreset(lower, false, u"bible"_s, u"Dossier"_s);
    EXPECT_NE(made.id, lower.id);
    EXPECT_EQ(made.id.size(), 8);
    EXPECT_EQ(made.name, lower.name);
    EXPECT_EQ(made.category, u"bible"_s);
    EXPECT_EQ(made.folder, u"Dossier"_s);
    EXPECT_EQ(made.background, lower.background);
    ASSERT_EQ(made.elements.size(), lower.elements.size());
    QSet<QString> old;
    for (const TemplateElement& e : lower.elements)
        old.insert(e.id);
    for (std::size_t i = 0; i < made.elements.size(); ++i) {
        EXPECT_FALSE(old.contains(made.elements[i].id));
        TemplateElement same = made.elements[i];
        same.id = lower.elements[i].id;
        EXPECT_TRUE(same == lower.elements[i]) << i;
    }

    EXPECT_EQ(templateFromPreset(presets[0], false, {}, {}).name, u"Nouveau modèle"_s);
    const SlideTemplate blank = templateFromPreset(presets[0], true, {}, {});
    EXPECT_EQ(blank.name, u"Nouvelle annonce"_s);
    EXPECT_TRUE(blank.alwaysVisible);

    SlideTemplate source = named(u"s"_s, u"Source"_s, u"Chants"_s);
    source.category = u"cantiques"_s;
    source.alwaysVisible = true;
    const SlideTemplate twin = duplicateTemplate(source, u"Source (copie)"_s);
    EXPECT_NE(twin.id, source.id);
    EXPECT_NE(twin.elements[0].id, source.elements[0].id);
    EXPECT_EQ(twin.folder, u"Chants"_s);
    EXPECT_EQ(twin.category, u"cantiques"_s);
    EXPECT_EQ(twin.name, u"Source (copie)"_s);

    const SlideTemplate other = copyForOtherMode(source);
    EXPECT_NE(other.id, source.id);
    EXPECT_EQ(other.name, u"Source"_s);
    EXPECT_EQ(other.category, std::nullopt);
    EXPECT_EQ(other.folder, u""_s);
    EXPECT_TRUE(other.alwaysVisible);

    const std::vector<Json> packed = themeTemplates({source});
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(packed[0].value("folder", std::string("<absent>")), "<absent>");
    EXPECT_EQ(packed[0].value("id", std::string()), "s");
}

TEST(ThemeFileNames, SuggestionAndExtension)
{
    const std::vector<std::pair<QString, QString>> suggestions{
        {u"Noël"_s, u"Noël.lstheme"_s},
        {u"a/b\\c"_s, u"a_b_c.lstheme"_s},
        {u"..cachés"_s, u"__cachés.lstheme"_s},
        {u"x\u0000y\ty"_s, u"x_y_y.lstheme"_s},
        {u"v1.2"_s, u"v1.2.lstheme"_s},
    };
    for (const auto& [name, suggested] : suggestions)
        EXPECT_EQ(themeFileSuggestion(name), suggested) << name.toStdString();
    EXPECT_EQ(withThemeExtension(u"/tmp/Thème"_s), u"/tmp/Thème.lstheme"_s);
    EXPECT_EQ(withThemeExtension(u"/tmp/Thème.LSTHEME"_s), u"/tmp/Thème.LSTHEME"_s);
    EXPECT_EQ(withThemeExtension(u"/tmp/a.lstheme.zip"_s), u"/tmp/a.lstheme.zip.lstheme"_s);
}

namespace {

Agenda agendaOf(AgendaKind kind, QList<AgendaBlock> blocks)
{
    Agenda a;
    a.kind = kind;
    a.blocks = std::move(blocks);
    return a;
}

QString agendaField(const TemplateData& data, const QString& field)
{
    return data.contents.value(u"agenda"_s).fields.value(field);
}

} // namespace

TEST(EditorSamples, BlockFieldsFillTheSampleAgenda)
{
    EditorSamples samples;
    AgendaState state;
    state.agendas = {agendaOf(AgendaKind::chorale, {{u"Offrande"_s, u""_s}, {u"Titre 1"_s, u"Autre"_s},
                                                    {u"  "_s, u"sans nom"_s}}),
                     agendaOf(AgendaKind::versets, {{u"Offrande"_s, u"Second"_s}})};
    EXPECT_TRUE(samples.sync(state));
    // The first block of a field wins; without text the name stands for it; a nameless block is left out.
    EXPECT_EQ(samples.blockValues(),
              (EditorSamples::Entries{{u"offrande"_s, u"Offrande"_s}, {u"titre_1"_s, u"Autre"_s}}));
    const auto data = samples.sample(u"bible"_s);
    EXPECT_EQ(agendaField(*data, u"offrande"_s), u"Offrande"_s);
    // The sample's own field wins over a block of the same name, and no label is made for a standard field.
    EXPECT_EQ(agendaField(*data, u"titre_1"_s), u"Lectures du jour"_s);
    const auto& labels = samples.blockLabels();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const auto& l) {
        return l.first == u"{agendas.chorale.offrande}" && l.second == u"Agendas › chorale › bloc « Offrande »";
    }));
    EXPECT_TRUE(std::none_of(labels.begin(), labels.end(),
                             [](const auto& l) { return l.first.contains(u"titre_1"); }));
    EXPECT_EQ(data->now, EditorSamples::now());
    EXPECT_TRUE(data->animate);
    EXPECT_TRUE(data->preview);
    EXPECT_FALSE(samples.still(u"bible"_s)->animate);

    // One object per category until the blocks change; an equal agenda state changes nothing.
    EXPECT_EQ(samples.sample(u"bible"_s), data);
    const auto still = samples.still(u"bible"_s);
    EXPECT_EQ(samples.still(u"bible"_s), still);
    EXPECT_FALSE(samples.sync(state));
    EXPECT_EQ(samples.sample(u"bible"_s), data);

    // Once the block has a text, the text shows, and both caches are made again.
    state.agendas[0].blocks[0].text = u"Quête"_s;
    EXPECT_TRUE(samples.sync(state));
    EXPECT_NE(samples.sample(u"bible"_s), data);
    EXPECT_NE(samples.still(u"bible"_s), still);
    EXPECT_EQ(agendaField(*samples.sample(u"agenda"_s), u"offrande"_s), u"Quête"_s);
    EXPECT_EQ(samples.sample(u"agenda"_s)->content->fields.value(u"offrande"_s), u"Quête"_s);
    EXPECT_TRUE(samples.valuesText().contains(u"offrande=Quête"));
}

TEST(EditorSamples, NoCategoryShowsTheQuotationAtTenOClock)
{
    EditorSamples samples;
    const auto data = samples.sample(std::nullopt);
    ASSERT_TRUE(data->content);
    EXPECT_EQ(data->content->layer, u"citations"_s);
    EXPECT_EQ(data->countdownTarget, EditorSamples::now().addSecs(330));
    EXPECT_EQ(EditorSamples::now().time(), QTime(10, 0));
}
