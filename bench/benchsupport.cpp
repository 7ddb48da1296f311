#include "benchsupport.h"

#include "data/database.h"
#include "data/datetext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sqlite3.h>

namespace quorvik::bench {

bool makeBookingsDatabase(const QString& path, int bookings)
{
    QFile::remove(path);
    if (!Database::createDelivered(path, nullptr))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    const QByteArray sql =
        "BEGIN; DELETE FROM Booking;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        QByteArray::number(bookings) +
        ") INSERT INTO Booking (Date, Lake, Name, Address, City, State, ZipCode, Telephone, Email, Type, "
        "\"Meet At\", Notes, \"Total Charge\", \"Deposit Amount\", \"Deposit Received\", \"Paid By\", "
        "\"Balance Due\", Weather, Species, Remarks) "
        "SELECT date('2000-01-01', '+' || (i * 7 % 9000) || ' days'), 'Lake number ' || (i % 40), "
        "'Client ' || i, i || ' Main Street', 'Lakeview', 'TN', '37000', '(555) 010-' || (i % 10000), "
        "'client' || i || '@example.com', 'Full Day', 'Harbor Point Marina', "
        "'Wants an early start; bring the big cooler and two rods for the kids.', '250.00', '50.00', "
        "date('2000-01-01', '+' || (i * 7 % 9000) || ' days'), 'Cash', '200.00', 'Sunny', 'Striper', "
        "'Caught fish on live shad along the channel ledge near the dam.' FROM n; COMMIT;";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void ensureApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quorvik-bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace quorvik::bench

namespace quorvik::bench {

namespace {

// SQL that fills a field of row i with a value of its kind and of realistic width.
QString filledValue(const QString& field)
{
    static const QStringList amounts = {QStringLiteral("Total Charge"), QStringLiteral("Deposit Amount"),
                                        QStringLiteral("Balance Due"),  QStringLiteral("GS Total"),
                                        QStringLiteral("Goods Cost"),   QStringLiteral("Goods Total"),
                                        QStringLiteral("Sub Total"),    QStringLiteral("Tax"),
                                        QStringLiteral("Charge Total"), QStringLiteral("Less Deposit")};
    if (isDateField(field))
        return QStringLiteral("date('2000-01-01', '+' || (i * 7 % 9000) || ' days')");
    if (amounts.contains(field))
        return QStringLiteral("printf('%.2f', 100 + i % 400 + 0.25)");
    if (field == QLatin1String("Picture"))
        return QStringLiteral("'/home/guide/Pictures/trip' || i || '.jpg'");
    if (field.contains(QLatin1String("Notes")) || field == QLatin1String("Remarks") ||
        field == QLatin1String("Reminder") || field == QLatin1String("Page") || field == QLatin1String("Pattern"))
        return QStringLiteral("'Wants an early start; bring the big cooler and two rods for the kids. Note ' || i");
    if (field.contains(QLatin1String("Phone")) || field.contains(QLatin1String("Telephone")))
        return QStringLiteral("'(555) 010-' || printf('%04d', i % 10000)");
    if (field == QLatin1String("Email"))
        return QStringLiteral("'client' || i || '@example.com'");
    if (field == QLatin1String("Lake"))
        return QStringLiteral("'Lake number ' || (i % 40)");
    const QString quoted = QString(field).replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("'%1 ' || i").arg(quoted);
}

QString fillTable(const QString& table, int rows)
{
    QStringList fields, values;
    for (const QString& field : Database::fieldNames(table)) {
        fields << Database::quoted(field);
        values << filledValue(field);
    }
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO %2 (%3) SELECT %4 FROM n;")
        .arg(rows)
        .arg(Database::quoted(table), fields.join(QLatin1String(", ")), values.join(QLatin1String(", ")));
}

} // namespace

QString filledBookingsDatabase(int bookings)
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::tempPath();
    QDir dir(cache + QStringLiteral("/quorvik-bench"));
    if (!dir.mkpath(QStringLiteral(".")))
        return {};
    const QString path = dir.filePath(QStringLiteral("filled-%1-v1.mdb").arg(bookings));
    if (QFile::exists(path))
        return path;
    const QString building = path + QStringLiteral(".part");
    QFile::remove(building);
    if (!Database::createDelivered(building, nullptr))
        return {};
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(building).constData(), &db) != SQLITE_OK)
        return {};
    const QString sql = QStringLiteral("BEGIN; DELETE FROM \"Booking\"; DELETE FROM \"Phone\";") +
                        fillTable(QStringLiteral("Booking"), bookings) +
                        fillTable(QStringLiteral("Phone"), qMax(1, bookings / 3)) + QStringLiteral("COMMIT;");
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok || !QFile::rename(building, path)) {
        QFile::remove(building);
        return {};
    }
    return path;
}

} // namespace quorvik::bench
