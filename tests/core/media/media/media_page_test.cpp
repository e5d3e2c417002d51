/*
 * Checks the plain functions behind the media page, which turn projection settings, a kind or a
 * path into the names, marks, captions and file filters to show, without a window or a controller.
 * Several tests pass a table of cases through one function, with background() preparing the
 * settings. The kind of background in force comes first in these rules: the settings keep an image
 * and a video path side by side, and the stored path marks a tile only while its kind is chosen.
 * The last test uses a real file, because a picture's version depends on what is on disk.
 */
#include "core/controllers/media/media_page.h"
#include "core/models/projection/projection_settings.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace sorel {
namespace {

ProjectionSettings background(ProjectionBackground kind, const QString& image = {}, const QString& video = {})
{
    ProjectionSettings settings;
    settings.background = kind;
    // A null image, which is the default argument, keeps the default of the settings. An empty but
    // non-null string would replace it. The video path is stored in both cases.
    if (!image.isNull())
        settings.bgImage = image;
    settings.bgVideo = video;
    return settings;
}

TEST(MediaPage, SidebarNamesTheProjectionBackground)
{
    struct Case {
        ProjectionSettings settings;
        QString name;
    };
    // The first row stores a photo but has the colour in force, so the photo is not named. For
    // paths, the part after the last separator is shown, with backslashes counting as separators
    // too. A video background without a path gives a dash instead of an empty name.
    const Case cases[] = {
        {background(ProjectionBackground::color, QStringLiteral("/m/images/photo.jpg")), "Couleur unie"},
        {background(ProjectionBackground::image, QStringLiteral("ciel")), "Modèle « ciel »"},
        {background(ProjectionBackground::image, QStringLiteral("degrade:#1B3A6B,#4F7CC2")), "Dégradé du Catalogue"},
        // A key whose codes do not read is no gradient: it is named as a path would be.
        {background(ProjectionBackground::image, QStringLiteral("degrade:#1B3A6B,bleu")), "degrade:#1B3A6B,bleu"},
        {background(ProjectionBackground::image, QStringLiteral("/profil/projection/fonds/1765900000000.png")),
         "1765900000000.png"},
        {background(ProjectionBackground::image, QStringLiteral("C:\\Images\\Noël\\crèche.webp")), "crèche.webp"},
        {background(ProjectionBackground::image, QStringLiteral("sans-dossier.jpg")), "sans-dossier.jpg"},
        {background(ProjectionBackground::video, QStringLiteral("ciel"), QStringLiteral("/m/videos/intro.mp4")),
         "intro.mp4"},
        {background(ProjectionBackground::video, QStringLiteral("ciel"), QString()), "—"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(projectionBackgroundName(c.settings), c.name) << c.settings.bgImage.toStdString();
}

TEST(MediaPage, TileIsCurrentOnlyForThePathOfTheBackgroundKindInForce)
{
    const MediaItem image{QStringLiteral("/m/images/a.jpg"), MediaKind::image, {}};
    const MediaItem video{QStringLiteral("/m/videos/b.mp4"), MediaKind::video, {}};
    // Both paths are stored from the start and never change. Only the kind moves below, so each
    // change of answer comes from the kind alone.
    ProjectionSettings settings = background(ProjectionBackground::image, image.path, video.path);
    EXPECT_TRUE(isCurrentBackground(settings, image));
    EXPECT_FALSE(isCurrentBackground(settings, video));
    settings.background = ProjectionBackground::video;
    EXPECT_FALSE(isCurrentBackground(settings, image));
    EXPECT_TRUE(isCurrentBackground(settings, video));
    settings.background = ProjectionBackground::color;
    EXPECT_FALSE(isCurrentBackground(settings, image));
    EXPECT_FALSE(isCurrentBackground(settings, video));
}

TEST(MediaPage, SectionFollowsTheBrowserFlagThenTheKind)
{
    struct Case {
        MediaPageChoice choice;
        MediaSection section;
    };
    // The browser flag wins over the kind, as the last row shows with an image kind and the flag
    // set. Without the flag, a missing kind means the backgrounds section.
    const Case cases[] = {
        {{std::nullopt, false}, MediaSection::backgrounds},
        {{MediaKind::image, false}, MediaSection::images},
        {{MediaKind::video, false}, MediaSection::videos},
        {{MediaKind::audio, false}, MediaSection::audios},
        {{std::nullopt, true}, MediaSection::browser},
        {{MediaKind::image, true}, MediaSection::browser},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.choice.section(), c.section);
}

TEST(MediaPage, FormatsLineAndImportGroupsComeFromTheExtensionLists)
{
    // The whole line is compared, which fixes the order of the 18 extensions as well as their
    // number.
    EXPECT_EQ(mediaFormatsLine(MediaKind::image),
              "Formats : JPG, JPEG, JFIF, PNG, GIF, WEBP, BMP, ICO, TIF, TIFF, TGA, PSD, PNM, PPM, PGM, PBM, EXR, PVR.");

    const QStringList groups = mediaImportFilters();
    ASSERT_EQ(groups.size(), 4);
    // The first group joins the three lists in the order images, videos, audios: it starts with
    // the image patterns and, as checked below, ends with the audio ones.
    EXPECT_TRUE(groups[0].startsWith("Images, vidéos et audios (*.jpg *.jpeg "));
    EXPECT_TRUE(groups[1].startsWith("Images (*.jpg "));
    EXPECT_TRUE(groups[2].startsWith("Vidéos (*.mp4 "));
    EXPECT_TRUE(groups[3].startsWith("Audios (*.mp3 "));
    EXPECT_TRUE(groups[1].endsWith("*.exr *.pvr)"));
    EXPECT_TRUE(groups[0].endsWith("*.mid *.midi)"));
    // 18 + 18 + 24 patterns in the first group, each kind's own in the others.
    EXPECT_EQ(groups[0].count(QStringLiteral("*.")), 60);
    EXPECT_EQ(groups[2].count(QStringLiteral("*.")), 18);
    EXPECT_EQ(groups[3].count(QStringLiteral("*.")), 24);
    // Choosing a background image offers the same group as the import dialog, so the two cannot
    // drift apart.
    EXPECT_EQ(backgroundImageFilters(), QStringList{groups[1]});
}

TEST(MediaPage, PanelMarksAndCaptionsFollowTheSettings)
{
    const auto& colors = plainBackgroundColors();
    // Collects the index of each marked colour instead of stopping at the first, so two swatches
    // marked at once would show up in the result.
    const auto selectedColors = [&](const ProjectionSettings& settings) {
        QList<int> selected;
        for (std::size_t i = 0; i < colors.size(); ++i)
            if (isCurrentColor(settings, colors[i]))
                selected << int(i);
        return selected;
    };
    // The same for the models, by key. An empty list means that no model is marked.
    const auto selectedModels = [](const ProjectionSettings& settings) {
        QStringList selected;
        for (const NamedGradient& model : namedGradients())
            if (isCurrentModel(settings, QString::fromUtf8(model.key)))
                selected << model.key;
        return selected;
    };

    // The defaults: opaque black selected, no model although "ciel" is the stored image.
    ProjectionSettings settings;
    EXPECT_EQ(selectedColors(settings), QList<int>{1});
    EXPECT_TRUE(selectedModels(settings).isEmpty());
    EXPECT_FALSE(showsCheckerboard(settings));
    EXPECT_EQ(backgroundDimCaption(settings), "Pour les images, modèles et vidéos");
    EXPECT_EQ(textDimCaption(settings), "Couleur du texte telle quelle");

    // Colours are written as 0xAARRGGBB, so this is black with alpha 0: fully transparent, the
    // first swatch.
    settings.bgColor = 0x00000000;
    EXPECT_EQ(selectedColors(settings), QList<int>{0});
    EXPECT_TRUE(showsCheckerboard(settings));
    // Any colour of alpha 0 is transparent, but only the exact value marks the swatch.
    settings.bgColor = 0x00FF0000;
    EXPECT_TRUE(showsCheckerboard(settings));
    EXPECT_TRUE(selectedColors(settings).isEmpty());

    // bgColor is left transparent on purpose. With an image in force it no longer counts, and the
    // checkerboard disappears.
    settings.background = ProjectionBackground::image;
    settings.bgImage = QStringLiteral("ciel");
    EXPECT_EQ(selectedModels(settings), QStringList{"ciel"});
    EXPECT_TRUE(selectedColors(settings).isEmpty());
    EXPECT_FALSE(showsCheckerboard(settings));
    // The same default dimming as before, 35, is now given as a figure: over a plain colour the
    // caption says what the setting applies to instead.
    EXPECT_EQ(backgroundDimCaption(settings), "35 % de noir par-dessus le fond");
    settings.dimPct = 42.6;
    // Captions round to a whole percentage, 42.6 to 43. The setting itself need not be a whole
    // number.
    EXPECT_EQ(backgroundDimCaption(settings), "43 % de noir par-dessus le fond");
    settings.textDimPct = 20;
    EXPECT_EQ(textDimCaption(settings), "20 % de noir dans le texte");

    // The two ends of the palette are fixed along with its length, because the marks above are
    // checked by index.
    EXPECT_EQ(colors.size(), 18u);
    EXPECT_EQ(colors.front(), 0x00000000u);
    EXPECT_EQ(colors.back(), 0xFF0047BBu);
}

TEST(MediaPage, DarkeningSliderGivesOnlyMultiplesOfFiveWithinRange)
{
    // The value is rounded to the nearest multiple of 5, halves going up, and kept between 0 and
    // 80: 37 / 5 = 7.4 gives 35, 38 / 5 = 7.6 gives 40, and 2.5 gives 5. Infinity is treated like
    // NaN and gives 0, not the upper limit that 200 gets.
    const std::pair<double, double> cases[] = {
        {-3, 0}, {0, 0}, {2.4, 0}, {2.5, 5}, {37, 35}, {38, 40}, {79, 80}, {80, 80}, {200, 80}, {NAN, 0}, {INFINITY, 0},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(darkeningValue(given), expected) << given;
    // A step of 0.37 falls at irregular places between the multiples and runs past both limits.
    // Comparing fmod with exactly 0 works because doubles hold small multiples of 5 exactly.
    for (double value = -10; value <= 100; value += 0.37) {
        const double stepped = darkeningValue(value);
        EXPECT_EQ(std::fmod(stepped, 5.0), 0.0) << value;
        EXPECT_GE(stepped, 0);
        EXPECT_LE(stepped, 80);
    }
}

TEST(MediaPage, PictureVersionChangesOnlyWithTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    // A missing file has an empty version, not an error, which also keeps it apart from any file
    // that exists.
    EXPECT_EQ(pictureVersion(path), QString());
    test::writeFile(path, "premier");
    const QString first = pictureVersion(path);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(pictureVersion(path), first);

    // Removed, then another file at the same path (same size, another time): another version.
    ASSERT_TRUE(QFile::remove(path));
    test::writeFile(path, "second!");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Both contents are 7 bytes long, so the size cannot tell the files apart. Five seconds are
    // enough for the time to differ even on a file system that stores it coarsely.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_NE(pictureVersion(path), first);
}

} // namespace
} // namespace sorel
