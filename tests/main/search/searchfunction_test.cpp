/*
 * Tests the SQL function quorvik_contains that registerSearchFunction adds to an sqlite
 * connection, and the searchFolded helper. Each case opens a fresh in-memory database in SetUp,
 * registers the function, and runs one SELECT with the field and the word bound as parameters,
 * comparing its integer answer with 1 or 0. The cases show a literal substring test after case
 * folding and composing, where no character acts as a wildcard and a NULL or empty field never
 * matches.
 */
#include "main/search/bookingfinder.h"

#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quorvik;

namespace {

struct MatchCase
{
    const char* field; // nullptr: NULL
    const char* word;
    // The expected answer: true for 1, false for 0.
    bool found;
};

// Prints field and word so a failing case is readable, with NULL for a null field.
void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << (c.field ? c.field : "NULL") << " / " << c.word;
}

class SearchFunction : public ::testing::TestWithParam<MatchCase>
{
protected:
    void SetUp() override
    {
        // In memory, so every case starts empty and nothing reaches disk.
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        // ASSERT ends the case at once if the function cannot be registered.
        ASSERT_TRUE(registerSearchFunction(m_db));
    }
    void TearDown() override { sqlite3_close(m_db); }

    // The function's answer, both values bound.
    int contains(const char* field, const char* word)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, "SELECT quorvik_contains(?1, ?2)", -1, &stmt, nullptr), SQLITE_OK);
        // A null field leaves parameter 1 unbound, which sqlite reads as NULL.
        if (field)
            sqlite3_bind_text(stmt, 1, field, -1, SQLITE_STATIC);
        // SQLITE_STATIC fits because the strings outlive the statement.
        sqlite3_bind_text(stmt, 2, word, -1, SQLITE_STATIC);
        // The SELECT has no FROM, so exactly one row comes back.
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        // Read before finalize, which frees the statement and its result.
        const int result = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return result;
    }

    sqlite3* m_db = nullptr;
};

TEST_P(SearchFunction, MatchesLiterallyIgnoringCase)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(contains(c.field, c.word), c.found ? 1 : 0);
}

// "Crank bait" against "crankbait" shows blanks are not skipped; the empty-word cases show any
// non-empty field matches, even a single blank, while an empty or NULL field does not.
INSTANTIATE_TEST_SUITE_P(
    Words, SearchFunction,
    ::testing::Values(
        // a piece of the text, either case
        MatchCase{"Crankbait", "crank", true}, MatchCase{"crankbait", "BAIT", true},
        MatchCase{"Crankbait", "jig", false}, MatchCase{"Crank bait", "crankbait", false},
        // letters beyond ASCII
        MatchCase{"Ørsted Bay", "ørsted", true}, MatchCase{"ørsted bay", "ØRSTED", true},
        MatchCase{"ÉTANG du Nord", "étang", true}, MatchCase{"étang", "ÉTANG", true},
        MatchCase{"Zürichsee", "ZÜRICH", true}, MatchCase{"ΣΩΣ", "σωσ", true}, MatchCase{"Ελλάς", "ΕΛΛΆΣ", true},
        // ß is ss, and ẞ is ß
        MatchCase{"Straße", "STRASSE", true}, MatchCase{"STRASSE", "straße", true},
        MatchCase{"Strasse", "STRAẞE", true}, MatchCase{"STRAẞE", "straße", true}, MatchCase{"Straße", "ß", true},
        // a composed and a decomposed é are the same letter
        MatchCase{"Cafe\xCC\x81", "CAFÉ", true}, MatchCase{"Café", "cafe\xCC\x81", true},
        MatchCase{"Cafe", "café", false},
        // a sign that folds to an ASCII letter, in an ASCII text
        MatchCase{"Kettle",
                  "\xE2\x84\xAA"
                  "ettle",
                  true},
        // no character is a wildcard or query text
        MatchCase{"O'Brien", "o'b", true}, MatchCase{"OBrien", "o'b", false}, MatchCase{"100% sure", "0% s", true},
        MatchCase{"100 sure", "%", false}, MatchCase{"a_b", "_", true}, MatchCase{"ab", "a_", false},
        MatchCase{"what?", "T?", true}, MatchCase{"what", "?", false}, MatchCase{"a*b", "*", true},
        MatchCase{"ab", "a*", false}, MatchCase{"[abc]", "[A", true}, MatchCase{"b", "[abc]", false},
        MatchCase{"C:\\lures", "\\L", true}, MatchCase{"say \"hi\"", "\"HI\"", true},
        MatchCase{"x') OR 1=1 --", "') or 1=1", true}, MatchCase{"anything", "') OR 1=1 --", false},
        // blanks are characters too
        MatchCase{"two  blanks", "  ", true}, MatchCase{"one blank", "  ", false},
        // an empty word finds every field that holds a value
        MatchCase{"x", "", true}, MatchCase{" ", "", true}, MatchCase{"", "", false}, MatchCase{nullptr, "", false},
        MatchCase{nullptr, "a", false}, MatchCase{"", "a", false}));

TEST(SearchFolded, FoldsCaseComposesAndSpellsSharpSAsSS)
{
    // Lower case; for "Straße" and "STRAẞE" the sharp s also becomes "ss", and the last check
    // composes a decomposed letter.
    EXPECT_EQ(searchFolded(QStringLiteral("ÉTANG")), QStringLiteral("étang"));
    EXPECT_EQ(searchFolded(QStringLiteral("Straße")), QStringLiteral("strasse"));
    EXPECT_EQ(searchFolded(QStringLiteral("STRAẞE")), QStringLiteral("strasse"));
    EXPECT_EQ(searchFolded(QString::fromUtf8("e\xCC\x81")), QStringLiteral("é"));
}

} // namespace
