// New elements: their starting properties, their stored form, and how each insertion lands in the template.
#include "tests/core/templates/template_editor/editor_fixture.h"

#include "core/controllers/templates/new_element.h"
#include "core/models/ids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::EditorFixture;

namespace {

// The round-trip test walks this list and also takes its expected number of distinct ids from its
// length, sixteen here. A kind missing from the list is therefore skipped without any check
// failing.
const ElementType allKinds[] = {ElementType::text, ElementType::rect, ElementType::ellipse, ElementType::line,
    ElementType::image, ElementType::triangle, ElementType::rightTriangle, ElementType::rhombus,
    ElementType::polygon, ElementType::star, ElementType::arrow, ElementType::doubleArrow, ElementType::spectrum,
    ElementType::video, ElementType::icon, ElementType::effect};

} // namespace

// The table pins the geometry on a 1920 × 1080 slide. Most kinds are centred on (960, 540): text
// starts at 360 and is 1200 wide, so its middle is 360 + 600 = 960, and 440 + 100 = 540
// vertically. The spectrum instead sits on the bottom edge, 780 + 300 = 1080, and the effect
// covers the whole slide.
TEST(NewElement, EachKindStartsOnItsOwnRectangleWithItsOwnColours)
{
    struct Case {
        ElementType kind;
        bool rounded;
        QRectF rect;
        json::Argb fill;
        double radius;
    };
    // Rows are needed for both values of `rounded` on a rectangle, because the flag changes
    // nothing but the radius, from 0 to 40. A line has height 0: its rectangle gives its two ends,
    // and its visible thickness comes from the stroke width.
    const Case cases[] = {
        {ElementType::text, false, {360, 440, 1200, 200}, 0, 0},
        {ElementType::rect, false, {660, 390, 600, 300}, 0xCC0B1B2E, 0},
        {ElementType::rect, true, {660, 390, 600, 300}, 0xCC0B1B2E, 40},
        {ElementType::line, false, {660, 540, 600, 0}, 0, 0},
        {ElementType::image, false, {760, 340, 400, 400}, 0, 0},
        {ElementType::arrow, false, {710, 440, 500, 200}, 0xFFE2B657, 0},
        {ElementType::doubleArrow, false, {710, 440, 500, 200}, 0xFFE2B657, 0},
        {ElementType::spectrum, false, {0, 780, 1920, 300}, 0xFFFFE29A, 0},
        {ElementType::video, false, {480, 270, 960, 540}, 0, 0},
        {ElementType::icon, false, {860, 440, 200, 200}, 0, 0},
        {ElementType::effect, false, {0, 0, 1920, 1080}, 0xFF3B1E8C, 0},
        {ElementType::ellipse, false, {810, 390, 300, 300}, 0xFF2B5BCF, 0},
        {ElementType::triangle, false, {810, 390, 300, 300}, 0xFF2B5BCF, 0},
        {ElementType::rightTriangle, false, {810, 390, 300, 300}, 0xFF2B5BCF, 0},
        {ElementType::rhombus, false, {810, 390, 300, 300}, 0xFF2B5BCF, 0},
        {ElementType::polygon, false, {810, 390, 300, 300}, 0xFF2B5BCF, 0},
        {ElementType::star, false, {810, 390, 300, 300}, 0xFF2B5BCF, 0},
        // The rounded flag belongs to rectangles only.
        {ElementType::ellipse, true, {810, 390, 300, 300}, 0xFF2B5BCF, 0},
    };
    for (const Case& c : cases) {
        const TemplateElement e = newElement(c.kind, c.rounded);
        SCOPED_TRACE(label(c.kind).toStdString());
        EXPECT_EQ(e.type, c.kind);
        EXPECT_EQ(e.rect, c.rect);
        EXPECT_EQ(e.fill, c.fill);
        EXPECT_EQ(e.radius, c.radius);
        // A few of the starting values common to every kind.
        EXPECT_EQ(e.shadowColor, 0xD9000000u);
        EXPECT_EQ(e.lineFillPadH, 20);
        EXPECT_EQ(e.countdownTo, QStringLiteral("10:00"));
        EXPECT_TRUE(e.timer);
        EXPECT_EQ(e.sides, 5);
        EXPECT_EQ(e.font, QStringLiteral("Literata"));
        EXPECT_FALSE(e.locked);
        EXPECT_EQ(e.loop, LoopMotion{});
    }
}

// These are the values that differ by kind and have no column in the table above. Text starts at
// size 72 where a rectangle keeps 64, so the size depends on the kind as well.
TEST(NewElement, KindsWithTheirOwnTextsAndMotions)
{
    const TemplateElement text = newElement(ElementType::text);
    EXPECT_EQ(text.text, QStringLiteral("Texte"));
    EXPECT_EQ(text.size, 72);
    // A text passed as third argument replaces the placeholder "Texte" entirely and is kept
    // literally, braces included; the rounded flag has to be passed only to reach it.
    EXPECT_EQ(newElement(ElementType::text, false, QStringLiteral("{titre}")).text, QStringLiteral("{titre}"));
    EXPECT_EQ(newElement(ElementType::rect).size, 64);

    const TemplateElement line = newElement(ElementType::line);
    EXPECT_EQ(line.stroke, 0xFFE2B657u);
    EXPECT_EQ(line.strokeWidth, 6);

    const TemplateElement spectrum = newElement(ElementType::spectrum);
    EXPECT_EQ(spectrum.name, QStringLiteral("Spectre"));
    EXPECT_EQ(spectrum.fill2, 0xFFF6B44Bu);

    EXPECT_TRUE(newElement(ElementType::video).cover);
    EXPECT_FALSE(newElement(ElementType::image).cover);

    const TemplateElement icon = newElement(ElementType::icon);
    EXPECT_EQ(icon.color, 0xFFE2B657u);
    // The extra parentheses are required: the preprocessor does not treat braces as grouping, so
    // without them the commas inside the initialiser would split it into several macro arguments.
    EXPECT_EQ(icon.enter, (ElementMotion{MotionKind::pop, 600, 0, MotionEase::back, 1}));
    EXPECT_EQ(icon.exit, ElementMotion{});

    const TemplateElement effect = newElement(ElementType::effect);
    EXPECT_EQ(effect.name, QStringLiteral("Effet"));
    EXPECT_EQ(effect.stroke, 0xFF2EC5FFu);
    EXPECT_EQ(effect.enter, (ElementMotion{MotionKind::fade, 1200, 0, MotionEase::easeOut, 1}));
    EXPECT_EQ(effect.exit, (ElementMotion{MotionKind::fade, 500, 0, MotionEase::easeIn, 1}));
}

// Each new element is written, turned into text, parsed again and read back. Going through the
// text matters, since it also exercises how numbers are printed and parsed, which passing the JSON
// value straight to the reader would skip.
TEST(NewElement, EveryKindRoundTripsThroughItsStoredFormWithItsNumberForms)
{
    const QRegularExpression shortId(QStringLiteral("^[0-9a-f]{8}$"));
    // A set drops duplicates, so its size equals the number of kinds at the end only if no two new
    // elements received the same id.
    QSet<QString> ids;
    for (const ElementType kind : allKinds) {
        SCOPED_TRACE(label(kind).toStdString());
        const TemplateElement e = newElement(kind);
        EXPECT_TRUE(shortId.match(e.id).hasMatch()) << e.id.toStdString();
        ids.insert(e.id);
        const Json stored = e.toJson();
        TemplateElement read = TemplateElement::fromJson(json::parse(json::dump(stored)));
        // Three starting values are written only once their feature is on (a countdown, an outline, scrolling),
        // and an element read without them takes the reader's own defaults instead.
        EXPECT_FALSE(stored.contains("timer") || stored.contains("textStroke") || stored.contains("scrollGap"));
        // Copying these three is sound only because the check above showed that none of them was
        // stored. Were one of them written, this would hide a value read back wrongly.
        read.timer = e.timer;
        read.textStroke = e.textStroke;
        read.scrollGap = e.scrollGap;
        EXPECT_EQ(read, e);
        // Compared as text: the JSON values' equality takes 5 and 5.0 for the same number.
        EXPECT_EQ(json::dump(read.toJson()), json::dump(stored));
        // Colours must stay whole numbers in the stored form. An opaque one such as 0xFFE2B657 is
        // above the signed 32-bit range, so a conversion on the way could easily turn it into
        // another number form.
        EXPECT_TRUE(stored["fill"].is_number_integer());
        EXPECT_TRUE(stored["stroke"].is_number_integer());
    }
    EXPECT_EQ(ids.size(), std::size(allKinds));
}

// The expected colours come from the same table that the editor offers, so changing an effect's
// colours there needs no change here. Only the number of effects and a few names are fixed in the
// test.
TEST(NewElement, EffectsTakeTheColoursAndShortNameOfTheirKey)
{
    ASSERT_EQ(effectKinds().size(), 13u);
    for (const EffectKind& kind : effectKinds()) {
        const TemplateElement e = newEffect(QString::fromLatin1(kind.key));
        EXPECT_EQ(e.effect, QLatin1String(kind.key));
        EXPECT_EQ(e.fill, kind.fill);
        EXPECT_EQ(e.fill2, kind.fill2);
        EXPECT_EQ(e.stroke, kind.stroke);
        // The name given to the element must not carry a parenthesised part; the exact names of
        // two effects are checked after the loop.
        EXPECT_FALSE(e.name.contains(QStringLiteral(" (")));
    }
    EXPECT_EQ(newEffect(QStringLiteral("bokeh")).name, QStringLiteral("Bokeh"));
    EXPECT_EQ(newEffect(QStringLiteral("points")).name, QStringLiteral("Motif : points"));
    // An unknown key is not refused. It is kept in the element as given, while the name and fill
    // are those of a plain new effect.
    const TemplateElement unknown = newEffect(QStringLiteral("inconnu"));
    EXPECT_EQ(unknown.name, QStringLiteral("Effet"));
    EXPECT_EQ(unknown.fill, 0xFF3B1E8Cu);
    EXPECT_EQ(unknown.effect, QStringLiteral("inconnu"));
}

TEST(NewElement, ShapeShortcutsAreTenDistinctLetters)
{
    QString letters;
    for (const ShapeShortcut& shape : shapeShortcuts())
        letters += shape.letter;
    // The letters are joined in table order, so this one comparison checks their number, their
    // order and that none repeats. The indices below rely on that order: 1 is O, the rounded
    // rectangle, and 9 is A, the arrow.
    EXPECT_EQ(letters, QStringLiteral("ROEGLHPSDA"));
    EXPECT_EQ(shapeShortcuts()[1].label(), QStringLiteral("Rectangle arrondi"));
    EXPECT_EQ(shapeShortcuts()[9].label(), QStringLiteral("Flèche"));
}

// Elements are stored back to front, so "in front" means the last place and "behind all" the
// first. The fixture's template starts with three, which puts the two stars at indices 3 and 4.
TEST(Insertion, AnElementGoesInFrontChosenAloneAndAnEffectBehindAll)
{
    EditorFixture f;
    auto editor = f.editor();
    // Starting with two elements chosen shows that an insertion replaces the whole selection, not
    // just the primary.
    editor->setSelected(QStringLiteral("A-1"));
    editor->setOthers({QStringLiteral("A-2")});
    QSignalSpy focus(editor.get(), &TemplateEditor::focusCanvas);

    editor->insert(ElementType::star);
    editor->insert(ElementType::star);
    const std::vector<TemplateElement>& elements = editor->workingCopy()->elements;
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[3].rect, elements[4].rect) << "a second insertion covers the first";
    EXPECT_EQ(editor->selected(), elements[4].id);
    EXPECT_TRUE(editor->others().isEmpty());
    EXPECT_EQ(editor->tab(), 0);
    EXPECT_EQ(editor->undoCount(), 2u);
    EXPECT_EQ(focus.size(), 2);

    editor->addEffect(QStringLiteral("aurore"));
    // The working copy is fetched again after each further edit instead of going on with the
    // reference taken above.
    EXPECT_EQ(editor->workingCopy()->elements.front().effect, QStringLiteral("aurore"));
    EXPECT_EQ(editor->selected(), editor->workingCopy()->elements.front().id);
    EXPECT_EQ(focus.size(), 2) << "an effect leaves the focus where it is";

    editor->insert(ElementType::text, false, QStringLiteral("{bible.texte}"));
    EXPECT_EQ(editor->workingCopy()->elements.back().text, QStringLiteral("{bible.texte}"));
    // The tab follows the kind inserted: the star left it at 0, text moves it to 1. The undo count
    // is then two stars, one effect and one text, four steps.
    EXPECT_EQ(editor->tab(), 1);
    EXPECT_EQ(editor->undoCount(), 4u);
}

// `element()` is the primary, and each addition becomes the primary, so every check looks at the
// latest one. Three additions make three undo steps.
TEST(Insertion, PickedIconsPhotosAndVideosTakeTheValueReturned)
{
    EditorFixture f;
    auto editor = f.editor();
    editor->addIcon(QStringLiteral("bold:heart"));
    EXPECT_EQ(editor->element()->icon, QStringLiteral("bold:heart"));
    editor->addPhoto(QStringLiteral("asset:photos/lac.jpg"));
    // Unlike an inserted image, which is a 400 × 400 square without cover, a photo fills the slide
    // and has cover on.
    EXPECT_EQ(editor->element()->rect, QRectF(0, 0, 1920, 1080));
    EXPECT_TRUE(editor->element()->cover);
    EXPECT_EQ(editor->element()->imagePath, QStringLiteral("asset:photos/lac.jpg"));
    editor->addVideo(QStringLiteral("/media/intro.mp4"));
    EXPECT_EQ(editor->element()->type, ElementType::video);
    EXPECT_EQ(editor->element()->imagePath, QStringLiteral("/media/intro.mp4"));
    EXPECT_EQ(editor->undoCount(), 3u);
}

TEST(Insertion, AnImageIsCopiedIntoTheProjectionFolderOrUsedWhereItLiesWithoutOne)
{
    EditorFixture f;
    const QString chosen = f.dir.filePath(QStringLiteral("choisie.png"));
    // The content is not a real picture. The import succeeds all the same, so it copies bytes
    // without needing to decode them.
    test::writeFile(chosen, "image");
    auto editor = f.editor();
    ASSERT_TRUE(editor->addImage(chosen));
    const QString copied = editor->element()->imagePath;
    // The stored path must be that of the copy, directly inside `modeles`, and the bytes must
    // match; the original could then go without affecting the template.
    EXPECT_EQ(QFileInfo(copied).dir().path(), QDir(f.folder()).filePath(QStringLiteral("modeles")));
    EXPECT_EQ(test::readFile(copied), "image");
    EXPECT_EQ(editor->element()->rect, QRectF(760, 340, 400, 400));
    EXPECT_FALSE(editor->element()->cover);

    TemplateEditor withoutFolder(false, QStringLiteral("A"), {f.screens.get(), nullptr, nullptr});
    withoutFolder.current();
    ASSERT_TRUE(withoutFolder.addImage(chosen));
    // With no folder to copy into, the import still succeeds and the element points at the file
    // the user chose.
    EXPECT_EQ(withoutFolder.element()->imagePath, chosen);
}

TEST(Insertion, AFailedImageCopyInsertsNothingAndSaysWhy)
{
    struct Case {
        const char* name;
        bool missingSource;
    };
    for (const Case c : {Case{"an unreadable file", true}, Case{"a folder that cannot be made", false}}) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        const QString chosen = f.dir.filePath(QStringLiteral("choisie.png"));
        // The file was never written; removing it merely guarantees that it is absent, so reading
        // the source is what fails in this case.
        if (c.missingSource)
            QFile::remove(chosen);
        else {
            test::writeFile(chosen, "image");
            // A file where the images' folder should be: neither root nor anyone can make it.
            test::writeFile(QDir(f.folder()).filePath(QStringLiteral("modeles")), "pas un dossier");
        }
        auto editor = f.editor();
        editor->setSelected(QStringLiteral("A-1"));
        // One edit and a selection are made first, so that the checks below have something to
        // lose: a failed import must leave the count at 1 rather than 0 or 2, and keep A-1 chosen.
        editor->moveChosen(QPointF(1, 1));
        // Taken by value, since a reference would follow the working copy and make the comparison
        // below succeed whatever happened.
        const SlideTemplate before = *editor->workingCopy();
        QSignalSpy snacks(editor.get(), &TemplateEditor::snack);

        EXPECT_FALSE(editor->addImage(chosen));
        EXPECT_EQ(*editor->workingCopy(), before);
        EXPECT_EQ(editor->undoCount(), 1u);
        EXPECT_EQ(editor->selected(), QStringLiteral("A-1"));
        ASSERT_EQ(snacks.size(), 1);
        EXPECT_TRUE(snacks[0][0].toString().startsWith(QStringLiteral("Image non importée : ")))
            << snacks[0][0].toString().toStdString();
        // The prefix alone would satisfy the check above, so the message must also be longer than
        // it, meaning that some reason follows.
        EXPECT_GT(snacks[0][0].toString().size(), QStringLiteral("Image non importée : ").size());
    }
}
