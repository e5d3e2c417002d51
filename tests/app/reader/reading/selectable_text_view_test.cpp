/*
 * Drives a SelectableTextView with synthetic mouse and key events in a shown window, then compares
 * what it reports, draws and copies with the source paragraphs. Small QML wrappers turn the view's
 * signals into properties, which the tests read back from the root item. A text position becomes a
 * window point by asking the paragraph's own text item for its caret rectangle, so no test depends
 * on font metrics. Paragraph items and their formats appear only as the event loop runs, so the
 * tests poll for them before checking. Offsets count UTF-16 units throughout, and the end of a
 * range is exclusive.
 */
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "ui/reading_text_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// "𝄞" is one character in two UTF-16 units; the third paragraph starts with it.
const QStringList kParagraphs{
    u"Au commencement était la Parole, et la Parole était avec Dieu."_s,
    u"Elle était au commencement avec Dieu. Toutes choses ont été faites par elle."_s,
    u"𝄞 et rien de ce qui a été fait n'a été fait sans elle."_s,
    u"En elle était la vie, et la vie était la lumière des hommes."_s,
};

// The handler counts the reports as well as keeping the last one, so a test can tell one report at
// release from several during a drag. Each report overwrites the text and parts of the one before.
const QByteArray kView = R"(
import QtQuick
import LaSorel.Ui
SelectableTextView {
    id: view
    property int reports: 0
    property string reportedText
    property var reportedParts: []
    onSelectionReported: (text, parts) => { reports++; reportedText = text; reportedParts = parts }
}
)";

// Gives null when the property does not hold a ReadingTextModel.
ui::ReadingTextModel* modelOf(const test::RenderedScene& scene)
{
    return scene.root()->property("textModel").value<ui::ReadingTextModel*>();
}

// Null while the list has no item at that index, which is normal for a row far outside the visible
// part. Callers therefore poll this until it is non-null, and fetch the item again after scrolling
// instead of keeping the pointer.
QQuickItem* paragraphItem(const test::RenderedScene& scene, int index)
{
    auto* list = scene.root()->property("list").value<QQuickItem*>();
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

// A null paragraph passes through as null, so a lookup can be chained on paragraphItem without a
// check in between.
QQuickItem* editOf(QQuickItem* paragraph)
{
    return paragraph ? test::findItem(paragraph, u"readingEdit"_s) : nullptr;
}

// The window point at the middle of the line of `offset`, just right of its caret (the left half of the character
// that follows it), so the text item maps the point back to that offset.
QPoint pointAt(const test::RenderedScene& scene, int paragraph, int offset)
{
    QQuickItem* edit = editOf(paragraphItem(scene, paragraph));
    EXPECT_TRUE(edit) << "paragraph " << paragraph;
    // EXPECT_TRUE records the failure but does not leave the function, so this return is what
    // keeps the null item from being used below.
    if (!edit)
        return {};
    QRectF caret;
    // The rectangle comes back in the text item's own coordinates, hence the mapping to the scene
    // afterwards. An offset between the two halves of a surrogate pair is no caret position, so
    // callers pass offsets at character edges.
    QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, caret), Q_ARG(int, offset));
    return edit->mapToScene(QPointF(caret.x() + 1, caret.center().y())).toPoint();
}

// A point `fraction` of the way from the caret of `from` to the caret of `to` on the same line.
QPoint pointBetween(const test::RenderedScene& scene, int paragraph, int from, int to, double fraction)
{
    // Both points already carry the one pixel shift of pointAt. With carets at x 100 and 120 and a
    // fraction of 0.8, the result is 101 + int(20 * 0.8) = 117. The y of the first point is used,
    // so both offsets must be on one visual line.
    const QPoint a = pointAt(scene, paragraph, from);
    const QPoint b = pointAt(scene, paragraph, to);
    return QPoint(a.x() + int((b.x() - a.x()) * fraction), a.y());
}

// Turns the parts into one string so that a failed comparison prints readable ranges: a single
// part (3, 3, 7) becomes "(3, 3-7)", and an empty list becomes an empty string.
QString describe(const QVariantList& parts)
{
    QStringList out;
    for (const QVariant& p : parts) {
        const QVariantMap m = p.toMap();
        out << u"(%1, %2-%3)"_s.arg(m[u"paragraph"_s].toInt()).arg(m[u"start"_s].toInt()).arg(m[u"end"_s].toInt());
    }
    return out.join(u' ');
}

// Uses the same keys that describe() reads, so expected and reported parts go through the same
// formatting.
QVariantMap part(int paragraph, int start, int end)
{
    return {{u"paragraph"_s, paragraph}, {u"start"_s, start}, {u"end"_s, end}};
}

// Checks with EXPECT because ASSERT cannot be used in a function that returns a value. Callers
// must assert on root() themselves before going on.
test::RenderedScene shownView(const QStringList& paragraphs, QSize size = {700, 500})
{
    auto scene = test::renderQml(kView, size, {{u"paragraphs"_s, paragraphs}});
    EXPECT_TRUE(scene.root());
    if (!scene.root())
        return scene;
    // The first row shows that the list has been laid out; before that, no caret could be located.
    EXPECT_TRUE(test::processEventsUntil([&] { return paragraphItem(scene, 0) != nullptr; }));
    // Keys go to the active window only.
    scene.view->requestActivate();
    // Activation is granted by the window system some time after the request, so it has to be
    // waited for.
    EXPECT_TRUE(test::processEventsUntil([&] { return scene.view->isActive(); }));
    return scene;
}

} // namespace

// The drag runs from the end of the text towards its start, yet the text and the parts are
// expected in document order. The press lies at 0.8 of the pair's width, nearer its right edge, so
// it must resolve to offset 2 and take both UTF-16 units.
TEST(SelectableTextView, DragAcrossThreeParagraphsIsReportedOnceAtRelease)
{
    auto scene = shownView(kParagraphs);
    ASSERT_TRUE(scene.root());
    QQuickView* window = scene.view.get();
    // Backwards, from the right half of the pair "𝄞" in the third paragraph to "commencement" in the first.
    QTest::mousePress(window, Qt::LeftButton, {}, pointBetween(scene, 2, 0, 2, 0.8));
    // Moving through the middle paragraph makes the selection cross two paragraph borders in
    // separate steps, as a real drag would.
    QTest::mouseMove(window, pointAt(scene, 1, 20));
    QTest::mouseMove(window, pointAt(scene, 0, 10));
    // A second move inside the first paragraph checks that the moving end still follows the
    // pointer after the last border was crossed: it goes from offset 10 to 3, the "c" of
    // "commencement".
    QTest::mouseMove(window, pointAt(scene, 0, 3));
    EXPECT_EQ(scene.root()->property("reports").toInt(), 0) << "nothing while the button is down";
    EXPECT_EQ(modelOf(scene)->selectedText().left(4), u"comm"_s) << "the selection follows the drag";
    QTest::mouseRelease(window, Qt::LeftButton, {}, pointAt(scene, 0, 3));

    EXPECT_EQ(scene.root()->property("reports").toInt(), 1);
    // Paragraphs are joined by one newline, which belongs to none of the parts: the offsets in the
    // parts stay relative to their own paragraph.
    const QString expected = kParagraphs[0].mid(3) + u'\n' + kParagraphs[1] + u'\n' + u"𝄞"_s;
    EXPECT_EQ(scene.root()->property("reportedText").toString(), expected);
    EXPECT_EQ(describe(scene.root()->property("reportedParts").toList()),
              describe({part(0, 3, int(kParagraphs[0].size())), part(1, 0, int(kParagraphs[1].size())),
                        part(2, 0, 2)}));
    // Each paragraph draws its own share of the one selection.
    QQuickItem* middle = editOf(paragraphItem(scene, 1));
    // The paragraph's own selection may be updated after the model's. Its end is 0 while nothing
    // is selected, so a positive value marks the update.
    ASSERT_TRUE(test::processEventsUntil([&] { return middle->property("selectionEnd").toInt() > 0; }));
    EXPECT_EQ(middle->property("selectionStart").toInt(), 0);
    EXPECT_EQ(middle->property("selectionEnd").toInt(), kParagraphs[1].size());
    // The drag never reached the fourth paragraph, so its item must hold no selection.
    EXPECT_EQ(editOf(paragraphItem(scene, 3))->property("selectedText").toString(), QString());

    // Copy puts exactly the selected source text on the clipboard.
    QGuiApplication::clipboard()->clear();
    // The clipboard was emptied just before, so text left there by another test cannot make the
    // comparison pass.
    QTest::keySequence(window, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}

TEST(SelectableTextView, RightClickChangesNothingAndAClickClearsAtRelease)
{
    auto scene = shownView(kParagraphs);
    ASSERT_TRUE(scene.root());
    QQuickView* window = scene.view.get();
    // Selects "elle" in "En elle était": offsets 3 to 7, four characters. This is the first
    // report, so the counts further down start from 1.
    QTest::mousePress(window, Qt::LeftButton, {}, pointAt(scene, 3, 3));
    QTest::mouseMove(window, pointAt(scene, 3, 7));
    QTest::mouseRelease(window, Qt::LeftButton, {}, pointAt(scene, 3, 7));
    ASSERT_EQ(describe(scene.root()->property("reportedParts").toList()), describe({part(3, 3, 7)}));

    // The click lands in another paragraph than the selection, where a left click would have
    // cleared it.
    QTest::mouseClick(window, Qt::RightButton, {}, pointAt(scene, 1, 5));
    EXPECT_EQ(scene.root()->property("reports").toInt(), 1) << "a right click reports nothing";
    EXPECT_EQ(modelOf(scene)->selectedText(), u"elle"_s) << "and keeps the selection";

    // Far from the last press, so that it is no double click.
    QTest::mousePress(window, Qt::LeftButton, {}, pointAt(scene, 0, 40));
    EXPECT_EQ(scene.root()->property("reports").toInt(), 1) << "cleared, reported at release";
    QTest::mouseRelease(window, Qt::LeftButton, {}, pointAt(scene, 0, 40));
    // Clearing counts as a report of its own, with an empty text and an empty list of parts, so an
    // owner learns that nothing is selected any more.
    EXPECT_EQ(scene.root()->property("reports").toInt(), 2);
    EXPECT_EQ(scene.root()->property("reportedText").toString(), QString());
    EXPECT_EQ(scene.root()->property("reportedParts").toList(), QVariantList());
}

// A heading with its own click target above the paragraphs, named rows with a background each, and the pointer
// events the view hands its owner.
const QByteArray kFramedView = R"(
import QtQuick
import LaSorel.Ui
SelectableTextView {
    id: view
    property int headingClicks: 0
    property var taps: []
    property var presses: []
    paragraphNames: ["first", "second", "third", "fourth"]
    headerContent: Rectangle {
        objectName: "heading"
        implicitHeight: 60
        MouseArea { anchors.fill: parent; onClicked: view.headingClicks++ }
    }
    paragraphBackground: Rectangle { objectName: "frame:" + parent.paragraphIndex }
    onParagraphTapped: (paragraph, offset, modifiers) => taps = taps.concat([paragraph + ":" + offset])
    onParagraphPressed: (paragraph, offset, button, modifiers, x, y) => presses = presses.concat([paragraph + ":" + button])
}
)";

// One press can mean a tap, the start of a selection or a click for the heading, and this checks
// that each reaches only its own receiver. Taps are kept as "paragraph:offset" and presses as
// "paragraph:button", where Qt numbers the left button 1 and the right button 2.
TEST(SelectableTextView, AClickTapsItsParagraphADragSelectsAndTheHeadingKeepsItsOwnClicks)
{
    auto scene = test::renderQml(kFramedView, {700, 500}, {{u"paragraphs"_s, kParagraphs}});
    ASSERT_TRUE(scene.root());
    // Waits for the last paragraph, since points in all four are used. The window is not activated
    // because no keys are sent here.
    ASSERT_TRUE(test::processEventsUntil([&] { return paragraphItem(scene, 3) != nullptr; }));
    QQuickView* window = scene.view.get();
    EXPECT_EQ(paragraphItem(scene, 1)->objectName(), u"second"_s);
    EXPECT_TRUE(test::findItem(paragraphItem(scene, 2), u"frame:2"_s)) << "each row has its background";
    // Reads the property again at each call, so the result reflects the events sent so far.
    auto strings = [&](const char* name) {
        QStringList out;
        for (const QVariant& value : scene.root()->property(name).toList())
            out << value.toString();
        return out;
    };

    QTest::mouseClick(window, Qt::LeftButton, {}, pointAt(scene, 1, 5));
    EXPECT_EQ(strings("taps"), QStringList{u"1:5"_s});
    EXPECT_EQ(strings("presses"), QStringList{u"1:1"_s});

    // Far from the click, so that the press is no double click.
    QTest::mousePress(window, Qt::LeftButton, {}, pointAt(scene, 3, 3));
    QTest::mouseMove(window, pointAt(scene, 3, 7));
    QTest::mouseRelease(window, Qt::LeftButton, {}, pointAt(scene, 3, 7));
    // The list still holds just the earlier click, while the press that began the drag was added
    // to the presses.
    EXPECT_EQ(strings("taps"), QStringList{u"1:5"_s}) << "a drag is no tap";
    EXPECT_EQ(modelOf(scene)->selectedText(), u"elle"_s);

    QTest::mouseClick(window, Qt::RightButton, {}, pointAt(scene, 0, 10));
    EXPECT_EQ(strings("presses").last(), u"0:2"_s) << "the secondary button is told too";
    // The right click adds a press but no tap.
    EXPECT_EQ(strings("taps").size(), 1);

    QQuickItem* heading = test::findItem(scene.root(), u"heading"_s);
    ASSERT_TRUE(heading);
    // The heading is 60 high, so y 30 is its vertical middle.
    QTest::mouseClick(window, Qt::LeftButton, {}, heading->mapToScene(QPointF(20, 30)).toPoint());
    EXPECT_EQ(scene.root()->property("headingClicks").toInt(), 1);
    // The three are the left click, the press that began the drag and the right click.
    EXPECT_EQ(strings("presses").size(), 3) << "the heading's press is not the text's";
    EXPECT_EQ(modelOf(scene)->selectedText(), u"elle"_s) << "and leaves the selection alone";
}

// Works on the model alone, without a view. The style names paragraph 2 while the model is still
// empty, so it must be held until the paragraphs arrive and then be given out for that row only.
TEST(SelectableTextView, StylesGivenBeforeTheirParagraphsAreKept)
{
    ui::ReadingTextModel model;
    model.setStyles({QVariantMap{{u"paragraph"_s, 2}, {u"start"_s, 0}, {u"end"_s, 4}, {u"bold"_s, true}}});
    model.setParagraphs(kParagraphs);
    const QVariantList spans = model.data(model.index(2), ui::ReadingTextModel::SpansRole).toList();
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans.first().toMap().value(u"end"_s).toInt(), 4);
    EXPECT_TRUE(model.data(model.index(1), ui::ReadingTextModel::SpansRole).toList().isEmpty());
}

TEST(SelectableTextView, PlayingSentenceIsRestyledAndScrolledIntoSight)
{
    QStringList paragraphs;
    // Eighty paragraphs are far more than 400 pixels can show, so paragraph 60 starts out of sight
    // and becomes visible only if the view scrolls by itself.
    for (int i = 0; i < 80; ++i)
        paragraphs.append(u"Paragraphe %1. Une phrase qui se lit. Une autre phrase qui suit."_s.arg(i));
    auto scene = shownView(paragraphs, {600, 400});
    ASSERT_TRUE(scene.root());
    auto* list = scene.root()->property("list").value<QQuickItem*>();
    const QVariantMap playingStyle{{u"background"_s, QColor(Qt::yellow)}, {u"bold"_s, true}};
    scene.root()->setProperty("playingStyle", playingStyle);

    // In paragraph 60, "Paragraphe 60. " takes 15 characters, the next sentence 22 and the space
    // after it 1, so the start is 38. The sentence runs to the end of the paragraph, at 64, which
    // gives a run of 26.
    const int start = int(paragraphs[60].indexOf(u"Une autre"_s));
    QMetaObject::invokeMethod(scene.root(), "setPlaying", Q_ARG(QVariant, 60), Q_ARG(QVariant, start),
                              Q_ARG(QVariant, int(paragraphs[60].size())));
    // Followed: the sentence ends up inside the visible part of the list.
    auto sentenceInSight = [&] {
        // Looked up at each poll because the row may not exist until the list has scrolled near
        // it.
        QQuickItem* item = paragraphItem(scene, 60);
        if (!item || !item->isVisible())
            return false;
        // Mapped to the list itself rather than to its moving content, so the result is relative
        // to the visible area and changes with scrolling.
        const QRectF inList = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        return inList.top() >= 0 && inList.bottom() <= list->height();
    };
    ASSERT_TRUE(test::processEventsUntil(sentenceInSight));

    // Restyled: the sentence's characters carry the playing style, the rest of the paragraph none.
    auto formatsOf = [&](int index) {
        // These are the formats laid over the text by its layout, not formatting stored in the
        // document, so the source text stays unchanged. Reading the first block is enough because
        // a paragraph holds no line break.
        auto* document = editOf(paragraphItem(scene, index))->property("textDocument").value<QQuickTextDocument*>();
        return document->textDocument()->firstBlock().layout()->formats();
    };
    auto describeFormats = [&](int index) {
        QStringList out;
        for (const auto& r : formatsOf(index))
            out << u"%1+%2 %3 %4"_s.arg(r.start).arg(r.length).arg(r.format.background().color().name())
                       .arg(r.format.fontWeight());
        return out.join(u", "_s).toStdString();
    };
    // Start, length, colour and weight are all compared, so a run that covers the whole paragraph
    // or carries half of the style is refused.
    auto isPlayingRun = [&](const QTextLayout::FormatRange& r) {
        return r.start == start && r.length == paragraphs[60].size() - start
            && r.format.background().color() == QColor(Qt::yellow) && r.format.fontWeight() == QFont::Bold;
    };
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto formats = formatsOf(60);
        // The size is tested first, which guards the access to formats[0] while no style has been
        // applied yet.
        return formats.size() == 1 && isPlayingRun(formats[0]);
    })) << describeFormats(60);

    // The next sentence, in the next paragraph: the previous one loses its style.
    QMetaObject::invokeMethod(scene.root(), "setPlaying", Q_ARG(QVariant, 61), Q_ARG(QVariant, 0),
                              Q_ARG(QVariant, 14));
    // The range 0 to 14 is "Paragraphe 61.". Both conditions must hold in the same poll: the old
    // sentence is plain again and the new one is styled.
    ASSERT_TRUE(test::processEventsUntil([&] { return formatsOf(60).isEmpty() && formatsOf(61).size() == 1; }));
}

TEST(SelectableTextView, StyledRunsLeaveOffsetsAndCopyToTheSource)
{
    auto scene = shownView(kParagraphs);
    ASSERT_TRUE(scene.root());
    // Overlapping runs merge; the text items keep the plain source text.
    scene.root()->setProperty("styles", QVariantList{
        // The first two runs overlap from 3 to 15. The last one names paragraph 9 of a text that
        // has four, and must have no effect on the others.
        QVariantMap{{u"paragraph"_s, 0}, {u"start"_s, 0}, {u"end"_s, 15}, {u"color"_s, QColor(Qt::red)}},
        QVariantMap{{u"paragraph"_s, 0}, {u"start"_s, 3}, {u"end"_s, 30}, {u"italic"_s, true}},
        QVariantMap{{u"paragraph"_s, 9}, {u"start"_s, 0}, {u"end"_s, 3}, {u"bold"_s, true}}});
    QQuickItem* edit = editOf(paragraphItem(scene, 0));
    auto* document = edit->property("textDocument").value<QQuickTextDocument*>();
    ASSERT_TRUE(test::processEventsUntil([&] { return !document->textDocument()->firstBlock().layout()->formats().isEmpty(); }));
    const auto formats = document->textDocument()->firstBlock().layout()->formats();
    // The overlap splits the text into three runs: 0-3 red, 3-15 red and italic, 15-30 italic.
    // Their lengths are 3, 12 and 15.
    ASSERT_EQ(formats.size(), 3);
    EXPECT_EQ(formats[0].start, 0);
    EXPECT_EQ(formats[0].length, 3);
    EXPECT_FALSE(formats[0].format.fontItalic());
    EXPECT_EQ(formats[1].start, 3);
    EXPECT_EQ(formats[1].length, 12);
    EXPECT_TRUE(formats[1].format.fontItalic());
    EXPECT_EQ(formats[1].format.foreground().color(), QColor(Qt::red));
    EXPECT_EQ(formats[2].length, 15);
    // Styling must not put markup into the text, or every offset reported after it would shift.
    EXPECT_EQ(edit->property("text").toString(), kParagraphs[0]);

    // Ctrl+A takes everything at once (no mouse involved) and copies it as it stands.
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, pointAt(scene, 0, 2));
    QTest::keySequence(scene.view.get(), QKeySequence::SelectAll);
    // There is no release to wait for with the keyboard, so the report is expected as soon as the
    // keys are handled.
    EXPECT_EQ(scene.root()->property("reportedText").toString(), kParagraphs.join(u'\n'));
    QTest::keySequence(scene.view.get(), QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kParagraphs.join(u'\n'));
}
