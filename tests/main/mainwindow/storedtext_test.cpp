#include "app/startup.h"
#include "data/datasource.h"
#include "data/flexgrid.h"
#include "testenv.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// Text that would be markup, a picture or an entity if it were read as HTML. The picture is a real file
// of 400 x 400 pixels: a label that loaded it would grow to its height.
QStringList hostileTexts(const QString& picture)
{
    return {QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"/dev/zero\"> Lake"),
            QStringLiteral("&amp; &lt;i&gt; &#65;"), QStringLiteral("<img src=\"%1\">").arg(picture),
            QStringLiteral("<table><tr><td>a</td></tr></table>")};
}

// Every text field of every row of the table gets one of the texts, in turn; dates stay dates.
void fillTable(TestEnv& env, const QString& table, const QStringList& texts)
{
    QSqlQuery info(env.database.connection());
    ASSERT_TRUE(info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)));
    QStringList sets;
    QStringList values;
    while (info.next()) {
        const QString field = info.value(1).toString();
        if (field == QLatin1String("Date") || field == QLatin1String("Deposit Received"))
            continue;
        sets << QStringLiteral("\"%1\" = ?").arg(field);
        values << texts.at(values.size() % texts.size());
    }
    QSqlQuery update(env.database.connection());
    ASSERT_TRUE(update.prepare(QStringLiteral("UPDATE \"%1\" SET %2").arg(table, sets.join(QStringLiteral(", ")))));
    for (const QString& v : values)
        update.addBindValue(v);
    ASSERT_TRUE(update.exec());
}

// Every label of the window that shows one of the texts shows it as the same characters, as plain text,
// and loads nothing.
int expectShownAsText(QWidget* window, const QStringList& texts)
{
    int shown = 0;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!texts.contains(label->text()))
            continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << window->objectName().toStdString() << " " << label->objectName().toStdString();
        EXPECT_LT(label->sizeHint().height(), 100) << label->objectName().toStdString();
    }
    window->grab(); // drawn, too
    return shown;
}

class StoredText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::red);
        picture = pictures.filePath(QStringLiteral("big.png"));
        ASSERT_TRUE(image.save(picture));
        texts = hostileTexts(picture);
        for (const char* table : {"Booking", "Phone", "Guide Info"})
            fillTable(env, QLatin1String(table), texts);
        registerWindows(env.services);
        main = env.windows.show(QStringLiteral("frmMain"));
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    }
    void trigger(const char* action)
    {
        auto* a = main->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
        QCoreApplication::processEvents();
    }
    void click(QWidget* window, const char* button)
    {
        auto* b = window->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
        QCoreApplication::processEvents();
    }

    TestEnv env;
    QTemporaryDir pictures;
    QString picture;
    QStringList texts;
    QWidget* main = nullptr;
};

TEST_F(StoredText, EveryViewShowsStoredMarkupAsTheSameCharacters)
{
    trigger("mnuBookings");
    // Labels: date, lake, type, client twice, the customer and the trip results.
    EXPECT_GE(expectShownAsText(main->findChild<QWidget*>(QStringLiteral("PicBookings")), texts), 30);
    trigger("mnuContacts");
    EXPECT_GE(expectShownAsText(main->findChild<QWidget*>(QStringLiteral("PicContacts")), texts), 8);

    // The grids' tool tips are markup: the stored text is escaped and reads back as itself.
    auto* grid = main->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
    ASSERT_NE(grid, nullptr);
    int tips = 0;
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        const QModelIndex index = grid->model()->index(0, column);
        const QString shown = index.data(Qt::DisplayRole).toString();
        if (!texts.contains(shown))
            continue;
        ++tips;
        const QString tip = index.data(Qt::ToolTipRole).toString();
        EXPECT_EQ(QTextDocumentFragment::fromHtml(tip).toPlainText(), shown) << tip.toStdString();
    }
    EXPECT_GT(tips, 10);

    trigger("mnuBookings");
    env.messages.expectOk(); // the stored picture path is no picture
    click(main, "cmdPictures");
    QWidget* picture = env.windows.find<QWidget>(QStringLiteral("frmPicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(expectShownAsText(picture, texts), 1); // Label5, the lake (Label4 is a date)
    picture->close();

    click(main, "cmdAddtrip");
    QWidget* trip = env.windows.find<QWidget>(QStringLiteral("frmAddtrip"));
    ASSERT_NE(trip, nullptr);
    EXPECT_GE(expectShownAsText(trip, texts), 3);
    click(trip, "cmdCancel");

    click(main, "cmdInvoice");
    QWidget* invoice = env.windows.find<QWidget>(QStringLiteral("frmInvoice"));
    ASSERT_NE(invoice, nullptr);
    EXPECT_GE(expectShownAsText(invoice, texts), 8); // the letterhead
    click(invoice, "cmdExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
