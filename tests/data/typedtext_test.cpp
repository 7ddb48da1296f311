/*
 * Tests the locale rules for text typed into or shown in boxes. readTypedDate reads a typed date
 * in the locale's short form and accepts several looser forms. displayAmount and storeAmount turn
 * an amount between the file's period form and the locale's decimal sign and back, while
 * readAmount and readCurrency read the number. keyPasses and filterKeys decide which keys a box
 * takes. Each parameterised suite lists inputs with expected results, and its PrintTo names the
 * case in test output.
 */
#include "data/amounttext.h"
#include "platform/datetext.h"
#include "data/keyfilter.h"
#include "qtprinters.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvik;

namespace {

struct TypedDateCase
{
    const char* locale;
    const char* typed;
    // nullptr marks text that must not be read as a date.
    const char* date; // yyyy-MM-dd, or nullptr when the text is no date
};

// Found by gtest for this parameter type, so a failure names the locale and text instead of
// dumping bytes.
void PrintTo(const TypedDateCase& c, std::ostream* os)
{
    *os << c.locale << " \"" << c.typed << '"';
}

class TypedDateText : public ::testing::TestWithParam<TypedDateCase>
{
};

TEST_P(TypedDateText, ReadsTheLocaleShortFormLeniently)
{
    const auto& c = GetParam();
    const auto date = readTypedDate(QString::fromUtf8(c.typed), QLocale(QLatin1String(c.locale)));
    if (c.date) {
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->toString(Qt::ISODate).toStdString(), c.date);
    } else {
        // gtest builds this streamed text only when the expectation fails, that is when date does
        // hold a value.
        EXPECT_FALSE(date.has_value()) << date->toString(Qt::ISODate).toStdString();
    }
}

// Under en_US, eight digits read as month, day, four-digit year (02292024) and six digits as
// month, day, two-digit year: 052027 gives 05, 20, 27. Two-digit years split, with 27 going to
// 2027 and 45 to 1945. Surrounding spaces, dashes and the ISO form are accepted. en_GB and fr_FR
// put the day first, so 5/20/2027 fails under en_GB (month 20) and 03/04/2025 is the 3rd of April
// under fr_FR.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedDateText,
    ::testing::Values(
        TypedDateCase{"en_US", "5/20/2027", "2027-05-20"}, TypedDateCase{"en_US", "12/1/2026", "2026-12-01"},
        TypedDateCase{"en_US", "3/3/2025", "2025-03-03"}, TypedDateCase{"en_US", "2/29/2024", "2024-02-29"},
        TypedDateCase{"en_US", "01/05/2027", "2027-01-05"}, TypedDateCase{"en_US", "02292024", "2024-02-29"},
        TypedDateCase{"en_US", "052027", "2027-05-20"}, TypedDateCase{"en_US", "052027x", nullptr},
        TypedDateCase{"en_US", "050127", "2027-05-01"}, TypedDateCase{"en_US", "5/20/27", "2027-05-20"},
        TypedDateCase{"en_US", "5/20/45", "1945-05-20"}, TypedDateCase{"en_US", " 5/20/2027 ", "2027-05-20"},
        TypedDateCase{"en_US", "5-20-2027", "2027-05-20"}, TypedDateCase{"en_US", "2027-05-20", "2027-05-20"},
        TypedDateCase{"en_US", "2/30/2025", nullptr}, TypedDateCase{"en_US", "2/29/2025", nullptr},
        TypedDateCase{"en_US", "13/1/2025", nullptr}, TypedDateCase{"en_US", "5/20", nullptr},
        TypedDateCase{"en_US", "5/20/202", nullptr}, TypedDateCase{"en_US", "5/20/20277", nullptr},
        TypedDateCase{"en_US", "0/10/2025", nullptr}, TypedDateCase{"en_US", "tomorrow", nullptr},
        TypedDateCase{"en_US", "5/20/2027x", nullptr}, TypedDateCase{"en_US", "", nullptr},
        TypedDateCase{"en_US", "1/1/1600", nullptr}, TypedDateCase{"en_GB", "20/5/2027", "2027-05-20"},
        TypedDateCase{"en_GB", "5/20/2027", nullptr}, TypedDateCase{"en_GB", "29/02/2024", "2024-02-29"},
        TypedDateCase{"de_DE", "20.5.2027", "2027-05-20"}, TypedDateCase{"de_DE", "1.12.2026", "2026-12-01"},
        TypedDateCase{"de_DE", "29022024", "2024-02-29"}, TypedDateCase{"de_DE", "30.02.2025", nullptr},
        TypedDateCase{"de_DE", "morgen", nullptr}, TypedDateCase{"fr_FR", "03/04/2025", "2025-04-03"},
        TypedDateCase{"C", "2027-05-20", "2027-05-20"}, TypedDateCase{"C", "2024-2-29", "2024-02-29"}));

struct AmountFormCase
{
    const char* locale;
    // The file always uses the period as decimal sign.
    const char* stored; // the file's form
    const char* shown;  // what the box shows
};

void PrintTo(const AmountFormCase& c, std::ostream* os)
{
    *os << c.locale << " \"" << c.stored << '"';
}

class AmountForm : public ::testing::TestWithParam<AmountFormCase>
{
};

// A stored amount is shown with the locale's decimal sign and stored back byte for byte.
TEST_P(AmountForm, ShowsTheLocaleSignAndStoresTheFileForm)
{
    const auto& c = GetParam();
    const QLocale locale(QLatin1String(c.locale));
    const QString stored = QString::fromUtf8(c.stored);
    // Round trip, for example de_DE: '250.00' is shown as '250,00', and storeAmount turns that
    // back into '250.00'. Text that is not a plain decimal, such as '3/4', 'Ask', 'None', the
    // empty string or ' 5' with its space, passes both ways unchanged.
    const QString shown = displayAmount(stored, locale);
    EXPECT_EQ(shown.toStdString(), c.shown);
    EXPECT_EQ(storeAmount(shown, locale), stored);
    // The stored amount reads as the same number whatever the locale.
    const auto read = readAmount(shown, locale);
    const auto fileRead = readAmount(stored, QLocale::c());
    EXPECT_EQ(read.has_value(), fileRead.has_value());
    if (read && fileRead)
        EXPECT_DOUBLE_EQ(*read, *fileRead);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AmountForm,
    ::testing::Values(AmountFormCase{"en_US", "250.00", "250.00"}, AmountFormCase{"en_US", ".07", ".07"},
                      AmountFormCase{"en_US", "1,234.5", "1,234.5"}, AmountFormCase{"en_US", "3/4", "3/4"},
                      AmountFormCase{"en_US", "Ask", "Ask"}, AmountFormCase{"en_US", " 5", " 5"},
                      AmountFormCase{"en_GB", "2.675", "2.675"}, AmountFormCase{"de_DE", "250.00", "250,00"},
                      AmountFormCase{"de_DE", ".07", ",07"}, AmountFormCase{"de_DE", "2.675", "2,675"},
                      AmountFormCase{"de_DE", "-25.50", "-25,50"}, AmountFormCase{"de_DE", "1", "1"},
                      AmountFormCase{"de_DE", "3/4", "3/4"}, AmountFormCase{"de_DE", "None", "None"},
                      AmountFormCase{"de_DE", "", ""}, AmountFormCase{"fr_FR", "1.005", "1,005"},
                      AmountFormCase{"fr_FR", "0", "0"}));

TEST(AmountForm, TypedPeriodOrLocaleSignStoresThePeriod)
{
    const QLocale de(QStringLiteral("de_DE"));
    // Under de_DE a typed comma is stored as a period, and a typed period is taken as the decimal
    // sign as it is.
    EXPECT_EQ(storeAmount(QStringLiteral("12,5"), de), QStringLiteral("12.5"));
    EXPECT_EQ(storeAmount(QStringLiteral("12.5"), de), QStringLiteral("12.5"));
    EXPECT_EQ(*readAmount(QStringLiteral("12.5"), de), 12.5);
    // '2.675' reads as 2.675, not as the grouped 2675.
    EXPECT_EQ(*readAmount(QStringLiteral("2.675"), de), 2.675);
    // readCurrency returns a whole number; both cases fit a scale of 10000, so 2.675 gives 26750
    // and -1.005 gives -10050.
    EXPECT_EQ(*readCurrency(QStringLiteral("2.675"), de), 26750);
    EXPECT_EQ(*readCurrency(QStringLiteral("-1,005"), de), -10050);
    // Grouped text keeps the locale's rules and is left as typed.
    EXPECT_EQ(*readAmount(QStringLiteral("1.000,5"), de), 1000.5);
    EXPECT_EQ(storeAmount(QStringLiteral("1.000,5"), de), QStringLiteral("1.000,5"));
    // Under a locale writing the period nothing is rewritten.
    const QLocale us(QStringLiteral("en_US"));
    // Even odd text such as '12.5.' or '-0' is stored unchanged.
    for (const char* text : {"250.00", "1,000", " 7", "12.5.", "-0"})
        EXPECT_EQ(storeAmount(QLatin1String(text), us), QLatin1String(text));
}

TEST(KeyFilter, TakesTheLocaleDecimalSign)
{
    // de_DE and fr_FR take both their own comma and the period; en_US refuses the comma, and
    // letters are refused.
    EXPECT_TRUE(keyPasses(',', QLocale(QStringLiteral("de_DE"))));
    EXPECT_TRUE(keyPasses(',', QLocale(QStringLiteral("fr_FR"))));
    EXPECT_TRUE(keyPasses('.', QLocale(QStringLiteral("de_DE"))));
    EXPECT_FALSE(keyPasses(',', QLocale(QStringLiteral("en_US"))));
    EXPECT_FALSE(keyPasses('a', QLocale(QStringLiteral("de_DE"))));
}

struct KeyCase
{
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // '12' is typed before the key, so Backspace has something to delete: '12' becomes '1'.
    const char* text; // the box's text after "12" and the key
    // True when the refusal callback must run exactly once.
    bool refused;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilteredKey : public ::testing::TestWithParam<KeyCase>
{
};

// Alt, Ctrl and Meta combinations are commands, never typed characters, and never refused.
TEST_P(FilteredKey, CommandsAreNeverTypedNorRefused)
{
    const auto& c = GetParam();
    QLineEdit box;
    int refused = 0;
    // The callback counts refused keys, so the test can check that a refused key both changes
    // nothing and is reported once.
    filterKeys(&box, [&refused] { ++refused; });
    QTest::keyClicks(&box, QStringLiteral("12"));
    QTest::keyClick(&box, c.key, c.modifiers);
    EXPECT_EQ(box.text().toStdString(), c.text);
    EXPECT_EQ(refused, c.refused ? 1 : 0);
}

// Every case with Alt, Ctrl or Meta leaves '12' and is not refused. A plain letter is refused,
// while a digit, a period and Backspace edit the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilteredKey,
    ::testing::Values(KeyCase{"AltX", Qt::Key_X, Qt::AltModifier, "12", false},
                      KeyCase{"AltShiftX", Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier, "12", false},
                      KeyCase{"MetaX", Qt::Key_X, Qt::MetaModifier, "12", false},
                      KeyCase{"CtrlAltX", Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, "12", false},
                      KeyCase{"CtrlK", Qt::Key_K, Qt::ControlModifier, "12", false},
                      KeyCase{"AltDigit", Qt::Key_5, Qt::AltModifier, "12", false},
                      KeyCase{"Letter", Qt::Key_X, Qt::NoModifier, "12", true},
                      KeyCase{"Digit", Qt::Key_5, Qt::NoModifier, "125", false},
                      KeyCase{"Period", Qt::Key_Period, Qt::NoModifier, "12.", false},
                      KeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, "1", false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

} // namespace
