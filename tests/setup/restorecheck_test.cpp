// What Restore and the start take as the program's database: each field declared as Quorvik declares it, as
// SQLite reads the declaration (blanks and capitals aside), since SQLite stores what is typed by that
// declaration; and a refusal that says in a few lines what is wrong, however much is.

#include "app/windowfactories.h"
#include "data/filecheck.h"
#include "dbfiles.h"
#include "setup/databasefile.h"
#include "setup/dbutility.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace quorvik::test {
namespace {

// What a field of a booking holds after "01234" and "250.00" were stored in it, as the file gives it back.
QStringList storedBack(const QString& path)
{
    if (!execOn(path, QStringLiteral("UPDATE Booking SET ZipCode = '01234', \"Total Charge\" = '250.00' "
                                     "WHERE rowid = (SELECT min(rowid) FROM Booking)")))
        return {};
    const QStringList rows = rowsOf(path);
    for (const QString& row : rows) {
        if (!row.startsWith(QLatin1String("Booking|")))
            continue;
        // "Booking", the rowid, then the fields in order.
        const QStringList fields = row.split(QLatin1Char('|'));
        const QStringList names = Database::fieldNames(QStringLiteral("Booking"));
        return {fields.value(2 + names.indexOf(QStringLiteral("ZipCode"))),
                fields.value(2 + names.indexOf(QStringLiteral("Total Charge")))};
    }
    return {};
}

struct DeclaredType
{
    const char* name;
    const char* type; // in place of TEXT for "ZipCode" and "Total Charge" of Booking
    bool taken;
    const char* affinity; // what SQLite makes of it
    bool storesAsTyped;   // "01234" and "250.00" come back as typed
};

void PrintTo(const DeclaredType& c, std::ostream* os)
{
    *os << c.name;
}

class BackupFieldType : public ::testing::TestWithParam<DeclaredType>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(program()));
        ASSERT_TRUE(QDir().mkpath(backups()));
    }
    QString program() const { return m_dir.filePath(QStringLiteral("program")); }
    QString backups() const { return m_dir.filePath(QStringLiteral("backups")); }
    QString live() const { return program() + QStringLiteral("/trelby.mdb"); }
    QString backupFile() const { return backups() + QStringLiteral("/trelby.mdb"); }

    QTemporaryDir m_dir;
};

TEST_P(BackupFieldType, IsRestoredOnlyWhenDeclaredAsQuorvikDeclaresIt)
{
    const DeclaredType& c = GetParam();
    ASSERT_TRUE(makeDatabase(live(), 40, QStringLiteral("live")));
    ASSERT_TRUE(makeDatabase(backupFile(), 20, QStringLiteral("saved")));
    QString error;
    const QString type = QString::fromUtf8(c.type);
    ASSERT_TRUE(execOn(backupFile(),
                       QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                      "replace(replace(sql, '\"ZipCode\" TEXT', '\"ZipCode\" %1'), "
                                      "'\"Total Charge\" TEXT', '\"Total Charge\" %1') WHERE name = 'Booking'; "
                                      "PRAGMA writable_schema = OFF;")
                           .arg(type),
                       &error))
        << error.toStdString();
    // What the declaration does to what a user types (tried on a copy: the backup keeps the texts stored before,
    // which the whole-file check reports as wrong values in a field of another type).
    const QString copy = m_dir.filePath(QStringLiteral("copy.mdb"));
    ASSERT_TRUE(QFile::copy(backupFile(), copy));
    const QStringList typed{QStringLiteral("01234"), QStringLiteral("250.00")};
    EXPECT_EQ(storedBack(copy) == typed, c.storesAsTyped) << storedBack(copy).join(' ').toStdString();
    const QStringList saved = rowsOf(backupFile());
    const QByteArray before = hashOf(live());

    const FileResult result = restoreDatabaseFile(live(), backups(), {});
    const auto refusedAtStart = Database::check(backupFile(), Database::Depth::Schema);
    if (c.taken) {
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(rowsOf(live()), saved);
        EXPECT_FALSE(refusedAtStart.has_value()) << refusedAtStart->toStdString();
        return;
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(hashOf(live()), before);
    EXPECT_EQ(filesIn(program()), QStringList{QStringLiteral("trelby.mdb")});
    ASSERT_TRUE(refusedAtStart.has_value());
    for (const QString& refusal : {result.error, *refusedAtStart}) {
        // Names the field, the type as written and what SQLite makes of it.
        EXPECT_TRUE(refusal.contains(QLatin1String("the field \"ZipCode\" of the table \"Booking\"")))
            << refusal.toStdString();
        const QString written = type.simplified().isEmpty() ? QStringLiteral("declared without a type")
                                                            : QStringLiteral("declared \"%1\"").arg(type.simplified());
        EXPECT_TRUE(refusal.contains(written)) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QLatin1String(c.affinity))) << refusal.toStdString();
    }
    EXPECT_TRUE(result.error.contains(QDir::toNativeSeparators(backupFile()))) << result.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Types, BackupFieldType,
    ::testing::Values(
        // A blank inside the name makes two words; neither reads as TEXT, and SQLite keeps numbers as numbers.
        DeclaredType{"TE_XT", "TE XT", false, "NUMERIC", false},
        DeclaredType{"T_EXT_over_lines", "T\n EXT", false, "NUMERIC", false},
        DeclaredType{"INTEGER", "INTEGER", false, "INTEGER", false},
        DeclaredType{"NUMERIC", "NUMERIC", false, "NUMERIC", false}, DeclaredType{"REAL", "REAL", false, "REAL", false},
        DeclaredType{"no_type", "", false, "BLOB", true},
        // Stored as typed, yet not Quorvik's declaration: refused all the same.
        DeclaredType{"VARCHAR_10", "VARCHAR(10)", false, "TEXT", true},
        DeclaredType{"TEXTS", "TEXTS", false, "TEXT", true},
        DeclaredType{"TEXT_TEXT", "TEXT TEXT", false, "TEXT", true},
        // Quorvik's own, in other capitals or with other blanks around it.
        DeclaredType{"text", "text", true, "TEXT", true}, DeclaredType{"Text", "Text", true, "TEXT", true},
        DeclaredType{"TEXT_with_blanks_around", "  \t TEXT\n ", true, "TEXT", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A backup with about seventy pages that no table uses: SQLite names each of them.
bool makeUnusedPages(const QString& path)
{
    return makeDatabase(path, 1, QStringLiteral("x")) &&
           execOn(path, QStringLiteral("CREATE TABLE junk (x); "
                                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70) "
                                       "INSERT INTO junk SELECT randomblob(3000) FROM n; "
                                       "PRAGMA writable_schema = ON; DELETE FROM sqlite_master WHERE name = 'junk'; "
                                       "PRAGMA writable_schema = OFF;"));
}

TEST(RefusalLines, ARestoreRefusalShowsAFewLinesOfWhatIsWrongNotAScreenful)
{
    TestEnv env;
    QTemporaryDir elsewhere;
    const QString saved = elsewhere.filePath(QStringLiteral("saved"));
    ASSERT_TRUE(QDir().mkpath(saved));
    const QString backup = saved + QStringLiteral("/trelby.mdb");
    ASSERT_TRUE(makeUnusedPages(backup));
    // SQLite's own report is long.
    ASSERT_GE(integrityOf(backup).count(QLatin1String("is never used")), 60) << integrityOf(backup).toStdString();

    env.windows.registerFactory(QStringLiteral("frmDbutility"), makeDatabaseUtility);
    env.database.close();
    auto* utility = qobject_cast<DatabaseUtility*>(env.windows.show(QStringLiteral("frmDbutility")));
    ASSERT_NE(utility, nullptr);
    const QByteArray before = hashOf(env.databasePath());
    env.files.expect(backup);
    env.messages.expectOk();
    utility->findChild<QPushButton*>(QStringLiteral("cmdRestore"))->click();
    ASSERT_TRUE(QTest::qWaitFor([utility] { return !utility->isBusy(); }, 20000));
    ASSERT_EQ(env.messages.count(), 1);
    const QStringList lines = env.messages.last().text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("Database has not been restored."));
    // The warning, what is wrong with which file, three lines of SQLite's report and how many more it has.
    EXPECT_LE(lines.size(), 7) << env.messages.last().text.toStdString();
    EXPECT_TRUE(lines.at(1).contains(QDir::toNativeSeparators(backup))) << lines.at(1).toStdString();
    EXPECT_TRUE(env.messages.last().text.contains(QLatin1String("is never used")));
    EXPECT_TRUE(lines.last().startsWith(QLatin1String("and ")) && lines.last().endsWith(QLatin1String(" more.")))
        << lines.last().toStdString();
    EXPECT_EQ(hashOf(env.databasePath()), before);

    // The start's checks of the same file say as little.
    const auto atStart = Database::check(backup, Database::Depth::WholeFile);
    ASSERT_TRUE(atStart.has_value());
    EXPECT_LE(atStart->count(QLatin1Char('\n')), 5) << atStart->toStdString();
    std::atomic_bool stop{false};
    const auto found = FileCheck::checkFile(backup, stop);
    ASSERT_TRUE(found.has_value());
    EXPECT_LE(found->count(QLatin1Char('\n')), 3) << found->toStdString();
    EXPECT_TRUE(found->endsWith(QLatin1String(" more."))) << found->toStdString();
}

} // namespace
} // namespace quorvik::test
