#pragma once

#include "app/services.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "qtprinters.h"
#include "scriptedmessages.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quorvik::test {

// A temporary program folder with the delivered database (or one a test makes), the scripted services
// and a window registry. At the end it unloads every window, closes the database and checks that every
// queued answer was used.
class TestEnv
{
public:
    // With createDatabase, the delivered database is made in the folder and opened.
    explicit TestEnv(bool createDatabase = true);
    ~TestEnv();

    QString folder() const { return m_dir.path(); }
    QString databasePath() const;
    bool openDatabase();

    // Runs SQL on the open database (fixtures); fails the test on error.
    void exec(const QString& sql);
    // Empties a table.
    void clearTable(const QString& table);
    int count(const QString& table);
    // A field of the row with that rowid.
    QString fieldOf(const QString& table, qint64 rowid, const QString& field);

    Database database;
    ScriptedMessages messages;
    ScriptedFileDialogs files;
    ScriptedShell shell;
    ScriptedPrinter printer;
    WindowRegistry windows;
    Services services;

private:
    QTemporaryDir m_dir;
};

} // namespace quorvik::test
