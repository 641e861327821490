// Writes games into a history the way the program does, for the tests that
// kill it or run it as another user or on a full disk.
//   history_write_helper PATH FIRST COUNT   stores games FIRST .. FIRST+COUNT-1 (COUNT 0: without end)
//   history_write_helper PATH check         prints the integrity check and the games' answer counts
// After each game it prints "stored N" or "failed N", and first the history's state.
#include "HistoryTestSupport.h"
#include "SqlGameHistory.h"

#include <QCoreApplication>
#include <QSqlError>

#include <cstdio>

using namespace pekarun;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3)
        return 2;
    const QString path = args[1];
    if (args[2] == QLatin1String("check")) {
        std::printf("integrity %s\n", qPrintable(test::sqlOn(path, {QStringLiteral("PRAGMA integrity_check")})));
        std::printf("games %s\n", qPrintable(test::sqlOn(path, {QStringLiteral("SELECT group_concat(n) FROM"
                                                                                " (SELECT count(a.question) AS n FROM games g"
                                                                                " LEFT JOIN answers a ON a.game_id = g.id GROUP BY g.id)")})));
        return 0;
    }
    const int first = args[2].toInt();
    const int count = args.size() > 3 ? args[3].toInt() : 1;
    SqlGameHistory history(path);
    const HistoryState state = history.state();
    std::printf("access %d\nproblem %s\nnotice %s\n", int(state.access), qPrintable(state.problem), qPrintable(state.notice));
    std::fflush(stdout);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int number = first; count == 0 || number < first + count; ++number) {
        const bool stored = history.store(test::sampleGame(number, start.addSecs(number), quint32(number)));
        std::printf("%s %d\n", stored ? "stored" : "failed", number);
        if (!stored)
            std::printf("problem %s\n", qPrintable(history.state().problem));
        std::fflush(stdout);
    }
    return 0;
}
