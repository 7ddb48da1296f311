#pragma once

#include "data/database.h"
#include "testenv.h"

#include <QLocale>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>

namespace quorvik::test {

// Sets the program's locale for one test and puts the earlier one back.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale& locale) : m_before(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_before); }

private:
    QLocale m_before;
};

// Every field of one row, by name, as stored.
inline QMap<QString, QString> rowOf(TestEnv& env, const QString& table, qint64 rowid)
{
    QMap<QString, QString> fields;
    QSqlQuery q(env.database.connection());
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(Database::quoted(table)));
    q.addBindValue(rowid);
    if (q.exec() && q.next())
        for (int i = 0; i < q.record().count(); ++i)
            fields.insert(q.record().fieldName(i), q.value(i).toString());
    return fields;
}

} // namespace quorvik::test
