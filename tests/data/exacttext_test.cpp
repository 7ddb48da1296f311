/*
 * Checks that a multi-line box bound to the Remarks field of the bookings gives back its stored
 * text exactly, byte for byte, including CR LF pairs, lone CRs, no-break spaces and the Unicode
 * line and paragraph separators. The ExactBox tests run once for every pairing of a stored text
 * with a plain or a rich box. SetUp gives rows 1 and 2 the same remarks, and moving between them
 * is what makes the data source write. writes() reads SQLite's change counter to tell whether any
 * write ran. The last test drives ExactText directly on a QPlainTextEdit through cursor edits,
 * cut, paste and setPlainText.
 */
#include "data/datasource.h"
#include "data/exacttext.h"
#include "testenv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// The Unicode no-break space, line separator and paragraph separator, used so the stored texts
// hold characters that must come back unchanged.
const QChar kNbsp(0x00A0);
const QChar kLine(0x2028);
const QChar kParagraph(0x2029);

// One stored remark and the name that labels its test cases.
struct Stored
{
    const char* name;
    QString text;
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const Stored& s, std::ostream* os)
{
    *os << s.name;
}

// The "empty" case is a null QString, so an empty remark is covered too.
const Stored kStored[] = {
    {"crlf", QStringLiteral("Met at the ramp.\r\nFished the points.\r\n")},
    {"lone_cr", QStringLiteral("Met at the ramp.\rFished the points.")},
    {"lf", QStringLiteral("one\ntwo\n\nthree")},
    {"nbsp", QStringLiteral("12") + kNbsp + QStringLiteral("lb walleye") + kNbsp},
    {"line_separator", QStringLiteral("north") + kLine + QStringLiteral("shore")},
    {"paragraph_separator", QStringLiteral("north") + kParagraph + QStringLiteral("shore")},
    {"mixed", QStringLiteral("a\r\nb\rc\n") + kLine + kNbsp + kParagraph + QStringLiteral("\r\r\n\n end\r")},
    {"empty", QString()},
};

// A small window with a multi-line box of either kind bound to the remarks of the bookings.
class Box
{
public:
    // The window owns the box and the data source. The source is opened before binding, and the
    // window is shown and exposed before the tests send keys.
    Box(TestEnv& env, bool plain) : window(std::make_unique<QWidget>())
    {
        if (plain)
            box = new QPlainTextEdit(window.get());
        else
            box = new QTextEdit(window.get());
        data = new DataSource(env.database, QStringLiteral("Booking"), window.get());
        EXPECT_TRUE(data->open());
        data->bind(box, QStringLiteral("Remarks"));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The box takes focus first so that the key goes to it.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key(key), modifiers);
    }

    std::unique_ptr<QWidget> window;
    // Held as a plain QWidget so one pointer serves both kinds, as ExactText::text accepts either.
    QWidget* box = nullptr;
    DataSource* data = nullptr;
};

class ExactBox : public ::testing::TestWithParam<std::tuple<Stored, bool>>
{
protected:
    // Rows 1 and 2 get identical remarks, so after a move the box shows the same stored text
    // again, and each row can be checked on its own.
    void SetUp() override
    {
        env.exec(QStringLiteral("DELETE FROM Booking"));
        QSqlQuery q(env.database.connection());
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO Booking (rowid, Date, Name, Remarks) VALUES (?, ?, ?, ?)")));
        for (int row : {1, 2}) {
            q.addBindValue(row);
            q.addBindValue(QStringLiteral("2026-06-0%1").arg(row));
            q.addBindValue(QStringLiteral("Client %1").arg(row));
            q.addBindValue(stored());
            ASSERT_TRUE(q.exec());
        }
    }
    const QString& stored() const { return std::get<0>(GetParam()).text; }
    bool plain() const { return std::get<1>(GetParam()); }
    // Read back as UTF-8 so that tests compare bytes.
    QByteArray remarks(int row)
    {
        return env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Remarks")).toUtf8();
    }
    // SQLite's total_changes() counts the rows changed on this connection. Equal counts before and
    // after a step mean that step wrote nothing.
    int writes()
    {
        QSqlQuery q(env.database.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT total_changes()")) && q.next());
        return q.value(0).toInt();
    }

    TestEnv env;
};

// Shown and left untouched, the box writes nothing.
TEST_P(ExactBox, AnUntouchedBoxWritesNothing)
{
    Box b(env, plain());
    const int before = writes();
    // Merely showing the text must already give it back exactly.
    EXPECT_EQ(ExactText::text(b.box), stored());
    // Leaving the row and coming back is the point where an edited box would be written.
    ASSERT_TRUE(b.data->moveNext());
    ASSERT_TRUE(b.data->moveFirst());
    b.data->close();
    EXPECT_EQ(writes(), before);
    // The comparison is in hex so that a changed invisible character shows up in the failure
    // output.
    EXPECT_EQ(remarks(1).toHex(), stored().toUtf8().toHex());
}

// Edited, it writes its text exactly, with only what the user typed changed.
TEST_P(ExactBox, AnEditedBoxWritesTheStoredTextWithTheEditsOnly)
{
    // A typed Return takes on the stored text's own line break. For "crlf" and "mixed" it becomes
    // CR LF, and for any other text, "lone_cr" included, it becomes LF.
    const QString newline = stored().contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    Box b(env, plain());
    // Ctrl+End then "!" appends, and Ctrl+Home then "Ok" and Return puts a new first line in
    // front. For "empty" this gives "Ok", a line break and "!".
    b.type(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(b.box, QStringLiteral("!"));
    b.type(Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(b.box, QStringLiteral("Ok"));
    b.type(Qt::Key_Return);
    ASSERT_TRUE(b.data->moveNext()); // leaving the row writes the box
    EXPECT_EQ(remarks(1).toHex(), (QStringLiteral("Ok") + newline + stored() + QStringLiteral("!")).toUtf8().toHex());

    // Typed and taken back: nothing is written.
    const int before = writes();
    b.type(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(b.box, QStringLiteral("xy"));
    b.type(Qt::Key_Backspace);
    b.type(Qt::Key_Backspace);
    // Back to row 1, which leaves row 2, whose box holds "xy" typed and then erased.
    ASSERT_TRUE(b.data->moveFirst());
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(remarks(2).toHex(), stored().toUtf8().toHex());

    // A character deleted in the middle takes only that character away (a CR LF is one character there).
    if (stored().size() > 4) {
        // The cursor ends up after the stored text's first character, so Delete removes its second
        // one, at index 1.
        b.type(Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 4; ++i) // past "Ok", the line break and the first character
            b.type(Qt::Key_Right);
        b.type(Qt::Key_Delete);
        // Leaving row 1 writes it.
        ASSERT_TRUE(b.data->moveLast());
        // For "mixed", which begins "a\r\nb", the deleted character is the CR LF, so two code
        // units go and the expected text starts "ab\rc".
        const bool pair = stored().mid(1, 2) == QLatin1String("\r\n");
        QString expected = stored();
        expected.remove(1, pair ? 2 : 1);
        EXPECT_EQ(remarks(1).toHex(),
                  (QStringLiteral("Ok") + newline + expected + QStringLiteral("!")).toUtf8().toHex());
    }
}

// Each stored text is paired with a rich box and a plain one, which gives names such as
// "crlf_plain" and "nbsp_rich".
INSTANTIATE_TEST_SUITE_P(Boxes, ExactBox, ::testing::Combine(::testing::ValuesIn(kStored), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_plain" : "_rich");
                         });

// Text pasted or set by the program goes in as it is, apart from its line breaks, which follow the text's own.
TEST(ExactText, FollowsEveryChangeOfTheDocument)
{
    QPlainTextEdit edit;
    ExactText::setText(&edit, QStringLiteral("a\r\nb") + kNbsp);
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    // The inserted LF comes back as CR LF because the text that was set uses CR LF.
    cursor.insertText(QStringLiteral("\nc") + kLine);
    EXPECT_EQ(ExactText::text(&edit), QStringLiteral("a\r\nb") + kNbsp + QStringLiteral("\r\nc") + kLine);
    cursor.setPosition(0);
    // Positions 0 to 3 cover "a", the CR LF (one position in the document) and "b", so the
    // no-break space is what remains at the front.
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_EQ(ExactText::text(&edit), kNbsp + QStringLiteral("\r\nc") + kLine);
    edit.selectAll();
    edit.cut();
    EXPECT_EQ(ExactText::text(&edit), QString());
    // The text was emptied by the cut, yet the pasted LF still comes back as CR LF, so the break
    // kind chosen earlier outlasts the empty text.
    QGuiApplication::clipboard()->setText(QStringLiteral("p") + kNbsp + QStringLiteral("q\nr"));
    edit.paste();
    EXPECT_EQ(ExactText::text(&edit), QStringLiteral("p") + kNbsp + QStringLiteral("q\r\nr"));
    edit.setPlainText(QStringLiteral("x\ny"));
    EXPECT_EQ(ExactText::text(&edit), QStringLiteral("x\r\ny"));
}

} // namespace
