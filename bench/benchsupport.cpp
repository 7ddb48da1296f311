#include "benchsupport.h"

#include "data/database.h"

#include <QApplication>
#include <QFile>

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
