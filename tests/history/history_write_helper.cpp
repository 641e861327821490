// Writes games into a history the way the program does, for the tests that
// kill it or run it as another user or on a full disk.
//   history_write_helper PATH FIRST COUNT   stores games FIRST .. FIRST+COUNT-1 (COUNT 0: without end)
//   history_write_helper PATH FIRST COUNT abandon   the same, and exits without closing the file
//   history_write_helper PATH check         prints the integrity check and the games' answer counts
//   history_write_helper PATH keep FILE     ends a game through a keeper, removes FILE, ends another
// After each game it prints "stored N" or "failed N", and first the history's state
// and "read N", the number of games it can read.
#include "HistoryTestSupport.h"
#include "HistoryKeeper.h"
#include "SqlGameHistory.h"

#include <QCoreApplication>
#include <QSqlError>

#include <cstdio>
#include <cstdlib>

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
    if (args[2] == QLatin1String("keep") && args.size() > 3) {
        HistoryKeeper keeper(path, [](const QString &at) { return std::make_unique<SqlGameHistory>(at); });
        AnswerLog log;
        for (int game = 1; game <= 2; ++game) {
            if (game == 2)
                std::printf("removed %d\n", int(QFile::remove(args[3])));
            log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
            log.add(test::sampleGame(game, QDateTime::currentDateTimeUtc(), quint32(game)).record.answers.first());
            log.endGame(GameOutcome::Finished);
            keeper.keepEndedGames(log);
            const HistoryState state = keeper.history().state();
            std::printf("access %d\nproblem %s\nwaiting %lld\n", int(state.access), qPrintable(state.problem),
                        qint64(keeper.waitingGames()));
        }
        return 0;
    }
    const int first = args[2].toInt();
    const int count = args.size() > 3 ? args[3].toInt() : 1;
    SqlGameHistory history(path);
    const HistoryState state = history.state();
    std::printf("access %d\nproblem %s\nnotice %s\nread %lld\n", int(state.access), qPrintable(state.problem),
                qPrintable(state.notice), qint64(history.games().size()));
    std::fflush(stdout);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int number = first; count == 0 || number < first + count; ++number) {
        const bool stored = history.store(test::sampleGame(number, start.addSecs(number), quint32(number)));
        std::printf("%s %d\n", stored ? "stored" : "failed", number);
        if (!stored)
            std::printf("problem %s\n", qPrintable(history.state().problem));
        std::fflush(stdout);
    }
    if (args.size() > 4 && args[4] == QLatin1String("abandon"))
        std::_Exit(0); // as if killed: the journal and its shared memory stay
    return 0;
}
