#include "app/startup.h"
#include "data/database.h"
#include "testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// A box of the booking editor and the field it writes.
struct BoxCase
{
    const char* box;
    const char* field;
};

struct AltCase
{
    const char* name;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.box;
}

void PrintTo(const AltCase& c, std::ostream* os)
{
    *os << c.name;
}

QString textOf(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(box))
        return combo->currentText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        return plain->toPlainText();
    return QStringLiteral("<not a box>");
}

QString storedField(TestEnv& env, const QString& field, qint64 rowid)
{
    QSqlQuery q(env.database.connection());
    q.prepare(QStringLiteral("SELECT %1 FROM Booking WHERE rowid = ?").arg(Database::quoted(field)));
    q.addBindValue(rowid);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).toString();
}

// Types plain letters through the window, key by key.
void typeInto(QWindow* window, const char* text)
{
    for (const char* c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

qint64 lastBooking(TestEnv& env)
{
    QSqlQuery q(env.database.connection());
    return q.exec(QStringLiteral("SELECT max(rowid) FROM Booking")) && q.next() ? q.value(0).toLongLong() : 0;
}

// The booking editor as New Booking on the main window opens it.
class AltKeys : public ::testing::Test
{
protected:
    AltKeys() { registerWindows(env.services); }

    QWidget* openNewBooking()
    {
        QWidget* main = env.windows.show(QStringLiteral("frmMain"));
        if (!main)
            return nullptr;
        auto* newBooking = main->findChild<QPushButton*>(QStringLiteral("cmdAddbooking"));
        if (!newBooking)
            return nullptr;
        newBooking->click();
        QWidget* editor = env.windows.find(QStringLiteral("frmBooking"));
        if (editor && !QTest::qWaitForWindowActive(editor))
            return nullptr;
        return editor;
    }

    // The client's name box, focused.
    static QLineEdit* focusName(QWidget* editor)
    {
        auto* name = editor->findChild<QLineEdit*>(QStringLiteral("Text2"));
        if (name)
            name->setFocus(Qt::TabFocusReason);
        return name && name->hasFocus() ? name : nullptr;
    }

    TestEnv env;
};

class UnusedAltKey : public AltKeys, public ::testing::WithParamInterface<std::tuple<BoxCase, AltCase>>
{
};

// Alt (or Meta) with a letter that is no access key of the window types nothing: what is saved is what was
// typed without it.
TEST_P(UnusedAltKey, TypesNothingAndTheSavedFieldHasOnlyTheTypedText)
{
    const auto& [c, alt] = GetParam();
    QPointer<QWidget> editor = openNewBooking();
    ASSERT_NE(editor, nullptr);
    auto* box = editor->findChild<QWidget*>(QString::fromLatin1(c.box));
    ASSERT_NE(box, nullptr);
    // Keys go where the user's would: the box's own line for an editable drop-down.
    QWidget* target = box;
    if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit())
        target = combo->lineEdit();
    target->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(target->hasFocus());

    // Through the window, as the window system delivers them: access keys are tried first.
    QWindow* window = editor->windowHandle();
    typeInto(window, "Ab");
    QTest::keyClick(window, Qt::Key_Q, alt.modifiers);
    QTest::keyClick(window, Qt::Key_J, alt.modifiers);
    typeInto(window, "c");
    EXPECT_EQ(textOf(box), QStringLiteral("Abc"));

    auto* save = editor->findChild<QPushButton*>(QStringLiteral("cmdOK"));
    ASSERT_NE(save, nullptr);
    if (QString::fromLatin1(c.box) != QStringLiteral("Text2"))
        editor->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("Named"));
    save->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_EQ(storedField(env, QString::fromLatin1(c.field), lastBooking(env)), QStringLiteral("Abc"));
}

INSTANTIATE_TEST_SUITE_P(
    BookingEditor, UnusedAltKey,
    ::testing::Combine(::testing::Values(BoxCase{"Text2", "Name"}, BoxCase{"Text9", "Lodging"},
                                         BoxCase{"cmbState", "State"}, BoxCase{"DBCombo1", "Lake"},
                                         BoxCase{"Text1", "Notes"}, BoxCase{"Text11", "Billing Notes"}),
                       ::testing::Values(AltCase{"Alt", Qt::AltModifier},
                                         AltCase{"AltShift", Qt::AltModifier | Qt::ShiftModifier},
                                         AltCase{"Meta", Qt::MetaModifier})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).box) + "_" + std::get<1>(info.param).name;
    });

// An access key of the window still runs its command from a box: Alt+S saves what was typed.
TEST_F(AltKeys, AnAccessKeyStillRunsItsCommand)
{
    QPointer<QWidget> editor = openNewBooking();
    ASSERT_NE(editor, nullptr);
    QLineEdit* name = focusName(editor);
    ASSERT_NE(name, nullptr);
    typeInto(editor->windowHandle(), "Dee");
    QTest::keyClick(editor->windowHandle(), Qt::Key_S, Qt::AltModifier);
    // The button shows itself pressed for a moment, then runs.
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull() || !editor->isVisible(), 10000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
    EXPECT_EQ(storedField(env, QStringLiteral("Name"), lastBooking(env)), QStringLiteral("Dee"));
}

// Ctrl with Alt is left to the keyboard, which may type a character with it.
TEST_F(AltKeys, CtrlAltIsLeftToTheBox)
{
    QPointer<QWidget> editor = openNewBooking();
    ASSERT_NE(editor, nullptr);
    QLineEdit* name = focusName(editor);
    ASSERT_NE(name, nullptr);
    QTest::keyClick(editor->windowHandle(), Qt::Key_At, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(name->text(), QStringLiteral("@"));
}

} // namespace
