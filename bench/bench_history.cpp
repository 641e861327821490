// The cost of the history as the program pays it: the module, Qt SQL and the
// driver loaded and the file created when the first game ends, then one game
// of 50 answers written per game end, then the results window reading it all.
#include "HistoryModule.h"
#include "QuizGame.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace pekarun;

namespace {

// Every answer repeats the ink and is marked right. The generator supplies the two colours and a
// last figure from 400 up to just under 1000, always in the same order, so one seed gives the same
// answers again.
StoredGame drawnGame(int number, QRandomGenerator &random)
{
    StoredGame game;
    game.startedUtc = QDateTime::currentDateTimeUtc();
    game.record.style = AnswerStyle::Words;
    game.record.number = number;
    game.record.outcome = GameOutcome::Finished;
    for (int question = 1; question <= QuizGame::QuestionsPerGame; ++question) {
        const QuizColor word = QuizColor(random.bounded(5)), ink = QuizColor(random.bounded(5));
        game.record.answers << AnswerRecord{question, word, ink, ink, true, 0, 60, 400 + random.generateDouble() * 600};
    }
    return game;
}

// Takes its own copy to sort and needs at least one value. The index is cut down, not
// interpolated: of 200 values, 0.5 gives 99.5 and so index 99, 0.9 gives index 179, and 1.0 gives
// index 199, the largest.
double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[qsizetype(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    // Deleted with the database in it when main returns, early returns included; history is
    // declared later and so is closed first.
    QTemporaryDir scratch(args.size() > 1 ? args[1] + QStringLiteral("/history-bench-XXXXXX") : QString());
    const int games = args.size() > 2 ? args[2].toInt() : 200;
    const QString path = scratch.filePath(QStringLiteral("history.sqlite"));
    QRandomGenerator random(1);

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<GameHistory> history = openGameHistory(path);
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    if (history->state().access != HistoryState::Access::Writable) {
        std::fprintf(stderr, "history unavailable: %s\n", qPrintable(history->state().problem));
        return 1;
    }
    QList<double> storeMs;
    for (int number = 1; number <= games; ++number) {
        // The game is drawn before the timer restarts, so only the store is counted.
        const StoredGame game = drawnGame(number, random);
        timer.restart();
        if (!history->store(game))
            return 1;
        storeMs << double(timer.nsecsElapsed()) / 1e6;
    }
    // Closed before the timer restarts, so the cost of closing falls into neither figure.
    history.reset();
    timer.restart();
    history = openGameHistory(path);
    const double reopenMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    // The list is a temporary that dies within this statement, so the read time includes freeing
    // every game.
    const qsizetype read = history->games().size();
    const double readMs = double(timer.nsecsElapsed()) / 1e6;

    std::printf("folder: %s\n", qPrintable(QDir::toNativeSeparators(scratch.path())));
    std::printf("first open (module, Qt SQL, driver, new file): %.2f ms\n", openMs);
    std::printf("writing a game of 50 answers, %d games: median %.2f ms, p90 %.2f ms, max %.2f ms\n", games,
                percentile(storeMs, 0.5), percentile(storeMs, 0.9), percentile(storeMs, 1.0));
    std::printf("reopening with %d games: %.2f ms; reading them all: %.2f ms (%lld games)\n", games, reopenMs, readMs,
                qint64(read));
    return 0;
}
