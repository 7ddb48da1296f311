// Repair over the damage set: each kind of damage keeps the rows its pages still hold, in their own tables
// and unchanged, never fewer than SQLite reads from the damaged file; the new file passes the whole-file
// check and start-up's checks, and the damaged original is kept byte for byte. What cannot be mended is
// refused with its reason and the live file stays as it was.

#include "damageset.h"
#include "data/pagereader.h"
#include "setup/databasefile.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace quorvik::test {
namespace {

// The generated file, made once for all cases.
const QString& pristineSet()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        path = dir->filePath(QStringLiteral("set.mdb"));
        QString error;
        if (!makeDamageSet(path, &error))
            qFatal("the damage set cannot be made: %s", qPrintable(error));
    }
    return path;
}

// Rows by table and rowid, as rowsOf() gives them.
using RowMap = QMap<QString, QMap<qint64, QStringList>>;

RowMap byTable(const QStringList& rows)
{
    RowMap map;
    for (const QString& row : rows) {
        QStringList fields = row.split(QLatin1Char('|'));
        const QString table = fields.takeFirst();
        const qint64 rowid = fields.takeFirst().toLongLong();
        map[table].insert(rowid, fields);
    }
    return map;
}

// The rows SQLite reads from each table of a file before it meets damage.
qint64 rowsSqliteReads(const QString& path)
{
    qint64 rows = 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // Reads a file shorter than its pages too.
        sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
        for (const QString& table : Database::tableNames()) {
            sqlite3_stmt* stmt = nullptr;
            // A row with every field empty (or zeros) is what SQLite reads from zeros: no row of the program.
            const QByteArray sql = QStringLiteral("SELECT rowid, * FROM %1").arg(Database::quoted(table)).toUtf8();
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK)
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    bool empty = true;
                    for (int i = 1; i < sqlite3_column_count(stmt); ++i) {
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                        empty = empty && (!text || !*text);
                    }
                    rows += sqlite3_column_int64(stmt, 0) > 0 && !empty;
                }
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);
    return rows;
}

struct Case
{
    const char* damage;
    // Rows of each table that must be kept whole and partly; tables not named keep all their rows whole.
    QMap<QString, int> kept;
    int partlyKept = 0;
};

class ProgramFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(program()));
    }
    QString program() const { return m_dir.filePath(QStringLiteral("program")); }
    QString live() const { return program() + QStringLiteral("/trelby.mdb"); }

    QTemporaryDir m_dir;
};

class RepairOfTheDamageSet : public ProgramFolder, public ::testing::WithParamInterface<Case>
{
};

TEST_P(RepairOfTheDamageSet, KeepsEveryRowItsPagesHoldInItsOwnTable)
{
    const Case& c = GetParam();
    const RowMap before = byTable(rowsOf(pristineSet()));
    ASSERT_EQ(before.value(QStringLiteral("Booking")).size(), kSetBookings + 1);
    ASSERT_TRUE(QFile::copy(pristineSet(), live()));
    QFile::setPermissions(live(), QFile::ReadOwner | QFile::WriteOwner);
    bool spoiled = false;
    for (const DamageKind& kind : damageKinds())
        if (QLatin1String(kind.name) == QLatin1String(c.damage))
            spoiled = kind.spoil(live());
    ASSERT_TRUE(spoiled);
    const QByteArray damaged = hashOf(live());
    const qint64 readable = rowsSqliteReads(live());

    const FileResult result = repairDatabaseFile(live(), {});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.damaged);
    EXPECT_EQ(integrityOf(live()), QStringLiteral("ok"));
    EXPECT_FALSE(Database::check(live()).has_value());
    EXPECT_FALSE(QFileInfo::exists(repairFilePath(live())));
    // The damaged original is kept byte for byte.
    ASSERT_FALSE(result.keptAs.isEmpty());
    EXPECT_EQ(hashOf(result.keptAs), damaged);

    const RowMap after = byTable(rowsOf(live()));
    qint64 total = 0;
    for (const QString& table : Database::tableNames()) {
        const auto& was = before.value(table);
        const auto& now = after.value(table);
        int partly = 0;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            // Every row kept is one of this table's, with its rowid; a field is either as it was or empty.
            ASSERT_TRUE(was.contains(it.key())) << table.toStdString() << " rowid " << it.key();
            const QStringList& old = was.value(it.key());
            ASSERT_EQ(it.value().size(), old.size());
            bool whole = true;
            for (int f = 0; f < old.size(); ++f) {
                if (it.value().at(f) == old.at(f))
                    continue;
                ASSERT_TRUE(it.value().at(f).isEmpty())
                    << table.toStdString() << " rowid " << it.key() << " field " << f;
                whole = false;
            }
            partly += whole ? 0 : 1;
        }
        total += now.size();
        const int expected = c.kept.value(table, int(was.size()));
        EXPECT_EQ(now.size(), expected) << table.toStdString();
        EXPECT_EQ(partly, table == QLatin1String("Booking") ? c.partlyKept : 0) << table.toStdString();
        bool counted = false;
        for (const FileResult::TableRows& rows : result.tables)
            if (rows.table == table) {
                counted = true;
                EXPECT_EQ(rows.kept, now.size() - partly) << table.toStdString();
                EXPECT_EQ(rows.partly, partly) << table.toStdString();
                // What could not be read is counted, at least the rows the table's index still names.
                if (now.size() < was.size() && table == QLatin1String("Booking"))
                    EXPECT_GT(rows.lost, 0) << table.toStdString();
            }
        EXPECT_TRUE(counted) << table.toStdString();
    }
    EXPECT_GE(total, readable);
}

QMap<QString, int> bookings(int n)
{
    return {{QStringLiteral("Booking"), n}};
}

constexpr int kAll = kSetBookings + 1;

INSTANTIATE_TEST_SUITE_P(
    Set, RepairOfTheDamageSet,
    ::testing::Values(
        // The tail of the file holds the last bookings, every contact and reminder, and the overflow pages of
        // the long notes: those ten rows keep their fields before the notes.
        Case{"cut inside a page",
             {{QStringLiteral("Booking"), 2773}, {QStringLiteral("Phone"), 0}, {QStringLiteral("Reminder"), 0}},
             10},
        // One booking lay wholly in the zeroed bytes, one partly.
        Case{"a leaf page end zeroed", bookings(kAll - 1), 1},
        // The cells are found in the page without their pointers.
        Case{"0xff over the cell pointers of a Booking leaf", {}, 0},
        // The last page is a Booking leaf: one booking is cut off, one cut through.
        Case{"last 1000 bytes missing", bookings(kAll - 1), 1}, Case{"page size byte 8192", {}, 0},
        Case{"page size byte 1024", {}, 0}, Case{"first 100 bytes zeroed", {}, 0},
        // Every leaf below the damaged page is still in the file.
        Case{"an interior page of Booking", {}, 0}, Case{"an overflow page of a long Notes", {}, 1},
        Case{"an overflow chain that points back to itself", {}, 1}, Case{"the free-page list's first trunk", {}, 0}),
    [](const ::testing::TestParamInfo<Case>& info) {
        QString name = QString::fromLatin1(info.param.damage);
        for (QChar& ch : name)
            if (!ch.isLetterOrNumber())
                ch = QLatin1Char('_');
        return name.toStdString();
    });

TEST_F(ProgramFolder, RepairProgressOnlyMovesForwardOverEveryStep)
{
    // A file that looks sound to start-up but whose compacted copy fails its check, then is rebuilt: the bar
    // goes on from where it stood.
    ASSERT_TRUE(QFile::copy(pristineSet(), live()));
    QFile::setPermissions(live(), QFile::ReadOwner | QFile::WriteOwner);
    const QList<int> index = pagesOf(live(), QStringLiteral("Booking count"), "leaf");
    ASSERT_GT(index.size(), 2);
    ASSERT_TRUE(spoilPage(live(), index.at(index.size() / 2)));
    std::vector<int> seen;
    std::mutex mutex;
    FileJob job;
    job.progress = [&](int percent) {
        std::lock_guard guard(mutex);
        seen.push_back(percent);
    };
    const FileResult result = repairDatabaseFile(live(), job);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_GT(seen[i], seen[i - 1]) << "step " << i;
}

// --- Refusals -------------------------------------------------------------------------------------------

class RepairRefusal : public ProgramFolder
{
};

TEST_F(RepairRefusal, RowsTheRebuildCannotTakeLeaveTheLiveFileAsItWas)
{
    // A value no field of the program holds (a blob), on a file with a damaged page: the rebuilt file would
    // hold fewer rows than SQLite reads, so nothing is replaced.
    ASSERT_TRUE(makeDatabase(live(), 400, QStringLiteral("live")));
    ASSERT_TRUE(execOn(live(), QStringLiteral("UPDATE Booking SET Lake = x'00ff' WHERE rowid <= 300")));
    const QList<int> leaves = pagesOf(live(), QStringLiteral("Booking"), "leaf");
    ASSERT_GT(leaves.size(), 10);
    ASSERT_TRUE(spoilPage(live(), leaves.last()));
    const QByteArray damaged = hashOf(live());
    const FileResult result = repairDatabaseFile(live(), {});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QLatin1String("fewer rows"))) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QLatin1String("left as it was"))) << result.error.toStdString();
    EXPECT_EQ(hashOf(live()), damaged);
    EXPECT_EQ(filesIn(program()), QStringList{QStringLiteral("trelby.mdb")});
}

TEST_F(RepairRefusal, AFileWithoutTheProgramsSchemaInItsPagesIsNotTakenForOne)
{
    // A header wiped on a file of another program: nothing is rebuilt from it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(live()).constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE notes (a TEXT); INSERT INTO notes VALUES ('x');", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_TRUE(overwrite(live(), 0, QByteArray(100, '\0')));
    const QByteArray damaged = hashOf(live());
    const FileResult result = repairDatabaseFile(live(), {});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QLatin1String("not an SQLite database"))) << result.error.toStdString();
    EXPECT_EQ(hashOf(live()), damaged);
    EXPECT_EQ(filesIn(program()), QStringList{QStringLiteral("trelby.mdb")});
}

// --- The page reader on its own -------------------------------------------------------------------------

TEST(PageReader, ReadsASoundFileAsSqliteDoes)
{
    const RowMap expected = byTable(rowsOf(pristineSet()));
    PageReader pages;
    QString error;
    ASSERT_TRUE(pages.open(pristineSet(), &error)) << error.toStdString();
    EXPECT_EQ(pages.pageSize(), kSetPageSize);
    EXPECT_FALSE(pages.headerDamaged());
    EXPECT_FALSE(pages.freelistDamaged());
    QList<PageReader::TableShape> shapes;
    for (const QString& table : Database::tableNames())
        shapes.append({table, int(Database::fieldNames(table).size())});
    RowMap read;
    QList<PageReader::TableRead> reads;
    ASSERT_TRUE(pages.readTables(
        shapes,
        [&](int table, qint64 rowid, const std::vector<PageField>& fields, bool partial, PageReader::Found found) {
            EXPECT_FALSE(partial);
            EXPECT_EQ(found, PageReader::Found::Tree);
            QStringList values;
            for (const PageField& f : fields)
                values << (f.kind == PageField::Kind::Text ? QString::fromUtf8(f.data, f.size) : QString());
            read[shapes.at(table).name].insert(rowid, values);
            return true;
        },
        &reads));
    EXPECT_EQ(read, expected);
    for (const PageReader::TableRead& r : reads) {
        EXPECT_FALSE(r.damaged);
        EXPECT_EQ(r.unreadable, 0);
    }
    // The Booking index names every booking.
    qint64 root = 0;
    for (const auto& entry : pages.schema())
        if (entry.name == QLatin1String("Booking count"))
            root = entry.root;
    EXPECT_EQ(qint64(pages.indexRowids(root).size()), qint64(expected.value(QStringLiteral("Booking")).size()));
}

TEST(PageReader, FindsThePageSizeFromThePagesWhateverTheHeaderSays)
{
    QTemporaryDir dir;
    for (const QByteArray& size : {QByteArray("\x20\x00", 2), QByteArray("\x02\x00", 2), QByteArray("\x00\x00", 2)}) {
        const QString path = dir.filePath(QStringLiteral("f.mdb"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(pristineSet(), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(overwrite(path, 16, size));
        PageReader pages;
        QString error;
        ASSERT_TRUE(pages.open(path, &error)) << error.toStdString();
        EXPECT_EQ(pages.pageSize(), kSetPageSize);
        EXPECT_TRUE(pages.headerDamaged());
    }
}

} // namespace
} // namespace quorvik::test
