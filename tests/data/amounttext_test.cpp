/*
 * Tests the text conversions of amounts, typed keys and dates, and of the fixed-point Currency
 * type. Parameterized suites run amountText, storeTypedDate and readCurrency over tables of input
 * and expected output in the US locale. PrintTo shows only the input, in test names and in failure
 * messages. The other tests cover German decimal commas, independence from the C library's numeric
 * locale, trimming of trailing zeros, key filtering, day numbers, and exact Currency sums and
 * formatting.
 */
#include "data/amounttext.h"
#include "data/keyfilter.h"
#include "platform/datetext.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

using namespace quorvik;

namespace {

// One input text and the text that amountText must give back for it.
struct AmountCase
{
    const char* in;
    const char* out;
};

// Shows only the input, so a failing case names what was typed.
void PrintTo(const AmountCase& c, std::ostream* os)
{
    *os << '"' << c.in << '"';
}

class AmountTextUs : public ::testing::TestWithParam<AmountCase>
{
};

TEST_P(AmountTextUs, RewritesWithTwoDecimals)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(amountText(QString::fromUtf8(GetParam().in), us).toStdString(), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AmountTextUs,
    ::testing::Values(AmountCase{"150", "150.00"}, AmountCase{"12.346", "12.35"}, AmountCase{"12.345", "12.35"},
                      AmountCase{"0.005", "0.01"}, AmountCase{"-0.005", "-0.01"}, AmountCase{"-25.5", "-25.50"},
                      AmountCase{".5", "0.50"}, AmountCase{"0", "0.00"}, AmountCase{"-0.001", "0.00"},
                      AmountCase{"1,234.5", "1234.50"}, AmountCase{"99.995", "100.00"}, AmountCase{"2.675", "2.68"},
                      AmountCase{"1234567.891", "1234567.89"}, AmountCase{"Ask the client", "Ask the client"},
                      AmountCase{"3/4", "3/4"}, AmountCase{"", ""}, AmountCase{" ", " "}));

TEST(AmountText, UsesTheLocaleDecimalSeparator)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    // The German locale writes and reads a decimal comma.
    EXPECT_EQ(amountText(QStringLiteral("150"), de), QStringLiteral("150,00"));
    EXPECT_EQ(amountText(QStringLiteral("12,346"), de), QStringLiteral("12,35"));
    EXPECT_EQ(formatAmount(-25.5, de), QStringLiteral("-25,50"));
    // plainNumber keeps only the decimals it needs, while formatAmount always writes two.
    EXPECT_EQ(plainNumber(-25.5, de), QStringLiteral("-25,5"));
}

// The C library's locale (set from the user's session at start) changes nothing: the same texts as above,
// with the C library on a comma locale.
TEST(AmountText, IsIndependentOfTheCLibraryLocale)
{
    // Copies the name of the C library's numeric locale, because the pointer setlocale returns may
    // change with the next call; the name is restored after the loop.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
        SCOPED_TRACE(name);
        // Both locales must exist on the machine, and the message points to the script that
        // generates them.
        ASSERT_NE(std::setlocale(LC_NUMERIC, name), nullptr) << "the locale is not generated (scripts/setup.sh)";
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        EXPECT_EQ(formatAmount(250.0, us), QStringLiteral("250.00"));
        EXPECT_EQ(formatAmount(249.5, de), QStringLiteral("249,50"));
        EXPECT_EQ(amountText(QStringLiteral("12.345"), us), QStringLiteral("12.35"));
        // Fifteen digits are read back without loss and without scientific notation.
        EXPECT_EQ(amountText(QStringLiteral("123456789012345"), de), QStringLiteral("123456789012345,00"));
        EXPECT_EQ(amountText(QStringLiteral("-0,005"), de), QStringLiteral("-0,01"));
        EXPECT_EQ(plainNumber(-25.5, us), QStringLiteral("-25.5"));
        EXPECT_EQ(readAmount(QStringLiteral("1.234,5"), de), 1234.5);
        EXPECT_EQ(storeAmount(QStringLiteral("249,50"), de), QStringLiteral("249.50"));
        // Currency counts ten-thousandths, so "2,675" reads as 26750.
        EXPECT_EQ(readCurrency(QStringLiteral("2,675"), de), Currency(26750));
    }
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(AmountText, PlainNumberDropsTrailingZeros)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(plainNumber(100.0, us), QStringLiteral("100"));
    EXPECT_EQ(plainNumber(150.0 - 175.0, us), QStringLiteral("-25"));
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet it prints as 0.3.
    EXPECT_EQ(plainNumber(0.1 + 0.2, us), QStringLiteral("0.3"));
}

TEST(KeyFilter, PassesBackspacePeriodSlashAndDigitsOnly)
{
    for (int code = 0; code < 256; ++code) {
        // In ASCII, '.' to '9' runs '.', '/' and then '0' to '9', so of all 256 codes only
        // backspace (8), the period, the slash and the ten digits pass.
        const bool expected = code == 8 || (code >= '.' && code <= '9');
        EXPECT_EQ(keyPasses(code), expected) << code;
    }
}

TEST(KeyFilter, CharacterCodesOfKeys)
{
    EXPECT_EQ(characterCode(Qt::Key_Backspace, QString()), 8);
    EXPECT_EQ(characterCode(Qt::Key_A, QStringLiteral("a")), 'a');
    EXPECT_EQ(characterCode(Qt::Key_Slash, QStringLiteral("/")), '/');
    EXPECT_EQ(characterCode(Qt::Key_Return, QStringLiteral("\r")), 13);
    // Keys with no printable character give -1, and so does tab even with its "\t" text, while
    // return gives 13.
    EXPECT_EQ(characterCode(Qt::Key_Left, QString()), -1);
    EXPECT_EQ(characterCode(Qt::Key_Tab, QStringLiteral("\t")), -1);
}

struct DateCase
{
    // typed is what the user entered; stored is what storeTypedDate must store for it.
    const char* typed;
    const char* stored;
};

void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << '"' << c.typed << '"';
}

class TypedDate : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(TypedDate, IsStoredAsADateWhenItReadsAsOne)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(storeTypedDate(QString::fromUtf8(GetParam().typed), us).toStdString(), GetParam().stored);
}

// Dates that read in US order are stored as yyyy-MM-dd, and the two-digit 05 reads as 2005. ISO
// input is kept as it is. Text that is not a valid date, such as one with month 13, stays as
// typed.
INSTANTIATE_TEST_SUITE_P(Cases, TypedDate,
                         ::testing::Values(DateCase{"5/14/2005", "2005-05-14"}, DateCase{"12/1/2005", "2005-12-01"},
                                           DateCase{"2005-05-14", "2005-05-14"}, DateCase{"5/14/05", "2005-05-14"},
                                           DateCase{"next Tuesday", "next Tuesday"},
                                           DateCase{"13/40/2005", "13/40/2005"}, DateCase{"", ""}));

TEST(DateText, ShowsStoredDatesInTheShortFormWithAFourDigitYear)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(displayDate(QStringLiteral("2005-05-14"), us), QStringLiteral("5/14/2005"));
    EXPECT_EQ(displayDate(QStringLiteral("sometime in May"), us), QStringLiteral("sometime in May"));
    const QLocale de(QLocale::German, QLocale::Germany);
    // The German short form is day.month.year.
    EXPECT_EQ(displayDate(QStringLiteral("2005-05-14"), de), QStringLiteral("14.05.2005"));
    EXPECT_EQ(storeTypedDate(QStringLiteral("14.05.2005"), de), QStringLiteral("2005-05-14"));
    // No configured locale: the stored form, which fits a narrow column and reads back.
    EXPECT_EQ(displayDate(QStringLiteral("2005-05-14"), QLocale::c()), QStringLiteral("2005-05-14"));
    EXPECT_EQ(storeTypedDate(QStringLiteral("2005-05-14"), QLocale::c()), QStringLiteral("2005-05-14"));
}

TEST(DateText, DayNumbersCountFromTheLastDaysOf1899)
{
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2 and 14 May 2005 is day 38486.
    EXPECT_EQ(dayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(dayNumber(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(dayNumber(QDate(2005, 5, 14)), 38486);
}

} // namespace

namespace {

struct CurrencyCase
{
    const char* in;
    // nullopt where readCurrency must refuse the text.
    std::optional<Currency> value;
};

void PrintTo(const CurrencyCase& c, std::ostream* os)
{
    *os << '"' << c.in << '"';
}

class CurrencyUs : public ::testing::TestWithParam<CurrencyCase>
{
};

TEST_P(CurrencyUs, ReadsExactlyWithinTheRange)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(readCurrency(QString::fromUtf8(GetParam().in), us), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, CurrencyUs,
                         ::testing::Values(CurrencyCase{"275.00", 2'750'000}, CurrencyCase{"-5.75", -57'500},
                                           CurrencyCase{".5", 5'000}, CurrencyCase{"1,234.5", 12'345'000},
                                           CurrencyCase{"0.12345", 1'235}, CurrencyCase{"0.12344", 1'234},
                                           CurrencyCase{"123456789012345.67", 1'234'567'890'123'456'700},
                                           CurrencyCase{"922337203685477.5807", 9'223'372'036'854'775'807},
                                           CurrencyCase{"922337203685477.5808", std::nullopt},
                                           CurrencyCase{"1000000000000000", std::nullopt},
                                           CurrencyCase{"1e3", 10'000'000}, CurrencyCase{"1/2", std::nullopt},
                                           CurrencyCase{"", std::nullopt}, CurrencyCase{" ", std::nullopt},
                                           CurrencyCase{"abc", std::nullopt}));

TEST(Currency, SumsAndTextsAreExact)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(addCurrency(2'500'000, 250'000), 2'750'000);
    // A sum past either end of the range gives nullopt.
    EXPECT_EQ(addCurrency(std::numeric_limits<Currency>::max(), 1), std::nullopt);
    EXPECT_EQ(addCurrency(std::numeric_limits<Currency>::min(), -1), std::nullopt);
    EXPECT_EQ(plainCurrency(2'750'000, us), QStringLiteral("275"));
    EXPECT_EQ(plainCurrency(-57'500, us), QStringLiteral("-5.75"));
    // plainCurrency drops trailing zeros but keeps up to four decimals.
    EXPECT_EQ(plainCurrency(1'234, de), QStringLiteral("0,1234"));
    EXPECT_EQ(formatCurrency(2'750'000, us), QStringLiteral("275.00"));
    EXPECT_EQ(formatCurrency(-57'500, us), QStringLiteral("-5.75"));
    EXPECT_EQ(formatCurrency(50, us), QStringLiteral("0.01"));   // halves away from zero
    EXPECT_EQ(formatCurrency(-50, us), QStringLiteral("-0.01")); // on both sides
    // -49 is -0.0049, which rounds to zero and is printed without a sign.
    EXPECT_EQ(formatCurrency(-49, us), QStringLiteral("0.00"));
    // The .5807 of the largest value and the .5808 of the smallest both round to .58.
    EXPECT_EQ(formatCurrency(9'223'372'036'854'775'807, us), QStringLiteral("922337203685477.58"));
    EXPECT_EQ(formatCurrency(std::numeric_limits<Currency>::min(), us), QStringLiteral("-922337203685477.58"));
    EXPECT_EQ(formatCurrency(123'450, de), QStringLiteral("12,35"));
    EXPECT_EQ(readCurrency(QStringLiteral("12,5"), de), 125'000);
}

} // namespace
