/*
 * Sets up and tears down a test's program folder. The constructor points the services at the
 * temporary folder and the scripted printer, hands them to the window registry, and can create and
 * open the delivered database. The helpers run SQL on the open connection and report failures as
 * gtest expectations instead of throwing.
 */
#include "testenv.h"

#include "app/startup.h"
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace quorvik::test {

// The folder is set in the body because m_dir is declared after services, so it is not yet
// constructed here.
TestEnv::TestEnv(bool createDatabase) : services{database, messages, files, shell, windows, QString()}
{
    services.folder = m_dir.path();
    services.printer = &printer;
    windows.setServices(&services);
    installFailureNotice(services);
    if (createDatabase) {
        QString error;
        EXPECT_TRUE(Database::createDelivered(databasePath(), &error)) << error.toStdString();
        EXPECT_TRUE(openDatabase());
    }
}

TestEnv::~TestEnv()
{
    windows.unloadAll();
    // Flushing deferred deletes destroys the unloaded windows before the database closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    database.close();
    EXPECT_TRUE(messages.allAnswered()) << "A queued message box answer was never used";
}

QString TestEnv::databasePath() const
{
    return programFile(m_dir.path(), QString::fromLatin1(kDatabaseFileName));
}

bool TestEnv::openDatabase()
{
    QString error;
    const bool ok = database.open(databasePath(), &error);
    EXPECT_TRUE(ok) << error.toStdString();
    return ok;
}

void TestEnv::exec(const QString& sql)
{
    QSqlQuery q(database.connection());
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

void TestEnv::clearTable(const QString& table)
{
    exec(QStringLiteral("DELETE FROM %1").arg(Database::quoted(table)));
}

int TestEnv::count(const QString& table)
{
    QSqlQuery q(database.connection());
    // A failed query gives -1, which an empty table's 0 cannot be confused with.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Database::quoted(table))) || !q.next())
        return -1;
    return q.value(0).toInt();
}

QString TestEnv::fieldOf(const QString& table, qint64 rowid, const QString& field)
{
    QSqlQuery q(database.connection());
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                  .arg(Database::quoted(field), Database::quoted(table)));
    q.addBindValue(rowid);
    // A missing rowid or failed query gives the marker text instead of an empty string.
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).toString();
}

} // namespace quorvik::test
