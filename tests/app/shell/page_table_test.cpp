// The root's page table: one live page a name, the previous one gone when a view opens the next, a close that
// only takes the page still live, and the pages' snacks reaching the frame.
#include "app/app/page_table.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class Frame : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void snack(const QString& text);
};

class Page : public QObject {
    Q_OBJECT
public:
    explicit Page(QVariantList arguments) : arguments(std::move(arguments)) {}
    QVariantList arguments;
Q_SIGNALS:
    void snack(const QString& text);
};

class Table : public ::testing::Test {
protected:
    Table()
    {
        pages.add(u"bible"_s, [](const QVariantList& arguments) { return std::make_unique<Page>(arguments); });
        pages.add(u"search"_s, [](const QVariantList&) { return std::make_unique<QObject>(); });
        pages.add(u"panel"_s, [](const QVariantList&) { return std::make_unique<QObject>(); },
                  sorel::app::PageTable::Close::later);
        pages.add(u"browser"_s, [this](const QVariantList&) -> std::unique_ptr<QObject> {
            return browserPresent ? std::make_unique<QObject>() : nullptr;
        });
    }

    Frame frame;
    bool browserPresent = true;
    sorel::app::PageTable pages{&frame};
};

TEST_F(Table, OpeningAPageLetsThePreviousOfItsNameGoAndKeepsTheOthers)
{
    QPointer<QObject> first = pages.open(u"bible"_s, {u"bibles-fr"_s});
    QPointer<QObject> search = pages.open(u"search"_s, {});
    QPointer<QObject> second = pages.open(u"bible"_s, {u"bibles-en"_s});
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(search.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(static_cast<Page*>(second.data())->arguments, QVariantList{u"bibles-en"_s});
    EXPECT_EQ(pages.live(u"bible"_s), second.data());

    EXPECT_EQ(pages.open(u"inconnue"_s, {}), nullptr);
    // A page that cannot be made still lets the previous one go.
    QPointer<QObject> browser = pages.open(u"browser"_s, {});
    browserPresent = false;
    EXPECT_EQ(pages.open(u"browser"_s, {}), nullptr);
    EXPECT_TRUE(browser.isNull());
}

TEST_F(Table, AClosedPageGoesOnlyWhileItIsTheLiveOneAndAPanelOnALaterTurn)
{
    // The view of the replaced page goes after the new one was made; what it holds is null by then, as QML
    // nulls its references to destroyed objects, and must not take the new page.
    QPointer<QObject> stale = pages.open(u"search"_s, {});
    QPointer<QObject> live = pages.open(u"search"_s, {});
    pages.close(stale);
    QObject other;
    pages.close(&other);
    EXPECT_FALSE(live.isNull());
    pages.close(live);
    EXPECT_TRUE(live.isNull());
    EXPECT_EQ(pages.live(u"search"_s), nullptr);

    QPointer<QObject> panel = pages.open(u"panel"_s, {});
    pages.close(panel);
    EXPECT_FALSE(panel.isNull());
    EXPECT_EQ(pages.live(u"panel"_s), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
}

TEST_F(Table, APagesSnackReachesTheFrame)
{
    QSignalSpy snacks(&frame, &Frame::snack);
    auto* bible = static_cast<Page*>(pages.open(u"bible"_s, {}));
    pages.open(u"search"_s, {}); // no snack signal of its own: nothing to wire
    Q_EMIT bible->snack(u"Verset copié"_s);
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks.at(0).at(0).toString(), u"Verset copié"_s);
}

} // namespace

#include "page_table_test.moc"
