// Takes the program lock of a folder in a process of its own, so that the lock tests can try a second program,
// or one started by another user. Usage: programlock_helper take|hold <folder>
// Writes "taken" or "refused", then "takenover" or "fresh", then the text of each message it would show. With
// hold it keeps the lock until its input ends or it is killed.

#include "app/programlock.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <unistd.h>

namespace {

class PrintedMessages final : public quorvik::MessageService
{
public:
    quorvik::MsgAnswer show(QWidget*, quorvik::MsgIcon, const QString& text, const QString&,
                            quorvik::MsgButtons) override
    {
        std::fprintf(stdout, "%s\n", text.toUtf8().constData());
        return quorvik::MsgAnswer::Ok;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s take|hold folder\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvik"));
    const bool hold = QString::fromLocal8Bit(argv[1]) == QLatin1String("hold");
    PrintedMessages messages;
    quorvik::ProgramLock lock(QString::fromLocal8Bit(argv[2]));
    // The messages come before the result: the result's two lines are written once it is known.
    const bool taken = lock.take(messages);
    std::fprintf(stdout, "%s\n%s\n", taken ? "taken" : "refused", lock.takenOver() ? "takenover" : "fresh");
    std::fflush(stdout);
    if (hold && taken) {
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
    }
    return 0;
}
