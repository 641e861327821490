// How the history page, the end of a game and the score file grow with a
// decade of play: each figure a ratio to its anchor measured in the same run.
//   bench_scale history DIR        histories of 0, 365, 3,650 and 36,500 games in DIR (made once, through store)
//   bench_scale memory FILE new|old  peak memory growth of the "all days" figures, one way
//   bench_scale scores DIR         registrations and end-of-game checks on small, medium and near-limit files,
//                                  the ranking table before or after the sections the game does not know
#include "FileReplacement.h"
#include "HistoryDays.h"
#include "HistoryModule.h"
#include "ProcessStatus.h"
#include "QuizGame.h"
#include "Ranking.h"
#include "ScoreFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace pekarun;

namespace {

// An odd count, so that the median is a time that was really measured.
constexpr int Runs = 5;
// Sets how many days a history spans: 36,500 games at ten a day fill 3,650 days, the decade of
// play.
constexpr int GamesPerDay = 10;
// Fixed, not the current date: history files are kept between runs, and the ranges counted back
// from this day must still meet the games stored in them.
const QDate Today(2036, 6, 30);

// The number alone decides style and outcome: odd games use words, even ones swatches, and each
// multiple of 13 is marked stopped, though it still gets a full set of answers.
StoredGame drawnGame(int number, const QDateTime &started, QRandomGenerator &random)
{
    StoredGame game;
    game.startedUtc = started;
    game.record.style = number % 2 ? AnswerStyle::Words : AnswerStyle::Swatches;
    game.record.number = number;
    game.record.outcome = number % 13 ? GameOutcome::Finished : GameOutcome::Stopped;
    for (int question = 1; question <= QuizGame::QuestionsPerGame; ++question) {
        const QuizColor word = QuizColor(random.bounded(5)), ink = QuizColor(random.bounded(5));
        // About one answer in ten is wrong. A wrong answer is the colour after the ink, wrapping
        // from 4 to 0, so it can never equal the ink by chance.
        const bool right = random.bounded(10) != 0;
        game.record.answers << AnswerRecord{question, word, ink, right ? ink : QuizColor((ink + 1) % 5), right, 0,
                                            right ? 60 : -100, 350 + random.generateDouble() * 700};
    }
    return game;
}

QString historyFile(const QString &dir, int games)
{
    return QStringLiteral("%1/history-%2.sqlite").arg(dir).arg(games);
}

// A file already under the final name is taken as complete and reused. The games are therefore
// written under a .part name and renamed at the end, so an interrupted run leaves only a partial
// file, which the next run deletes and starts again. The seed is the number of games, so a rebuilt
// history gets the same answers.
void makeHistory(const QString &path, int games)
{
    if (QFile::exists(path))
        return;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    std::unique_ptr<GameHistory> history = openGameHistory(partial);
    QRandomGenerator random{quint32(games)};
    // Game n falls on day n / 10, 50 minutes after the one before, so the tenth starts at 16:30
    // and no day runs over midnight. With 3,650 games the first day is 365 days before Today and
    // the last is the day before Today; the seven-day range then holds 60 games.
    const QDateTime first = QDateTime(Today.addDays(-(games / GamesPerDay)), QTime(9, 0), QTimeZone::utc());
    for (int n = 0; n < games; ++n) {
        if (!history->store(drawnGame(n + 1, first.addDays(n / GamesPerDay).addSecs(qint64(n % GamesPerDay) * 3000), random)))
            qFatal("cannot store: %s", qPrintable(history->state().problem));
    }
    // Closed before the rename, which moves the main file alone: anything SQLite still kept in a
    // side file would stay behind under the old name.
    history.reset();
    QFile::rename(partial, path);
}

double msOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Sorts a copy and needs at least one value. Five values give index 2 and three give index 1; an
// even count would give the upper of the middle two.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The history page's days of a range, the way it read them before: every game, then their days.
QList<DaySummary> daysReadingEveryGame(GameHistory &history, QDate from)
{
    QList<DaySummary> days = summarizeDays(history.games(), QTimeZone::utc(), AnswerStyle::Words);
    // The filter comes after every game has been read and summarized, so a short range costs this
    // way about as much as the whole history. An invalid date sets no lower bound.
    days.removeIf([from](const DaySummary &day) { return from.isValid() && day.day < from; });
    return days;
}

/// The history opened while another connection holds the file's write lock:
/// read only, so that in a zone without tallies its day figures come from the
/// answers, as they did before the day tallies.
std::unique_ptr<GameHistory> openReadingAnswers(const QString &file)
{
    std::unique_ptr<GameHistory> history;
    {
        // The inner block ends the life of this handle before removeDatabase is called, since Qt
        // expects no handle of a connection to be left when it is removed.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(file);
        holder.open();
        // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
        // write. It must be held across the open below and is given back only afterwards.
        QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE"));
        history = openGameHistory(file);
        QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    return history;
}

// SQLite keeps its write-ahead log and shared memory in files beside the database. One left from
// an earlier copy must not meet a new copy of the same name. Removing a file that does not exist
// does no harm here.
void removeWithJournal(const QString &file)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + suffix);
}

// Each run goes through every size in turn: the first look on a copy without tallies, the three
// ways of getting day figures on the kept history, then the end of a game on another copy. The
// copies keep the stored history unchanged by the deletions and the extra game, so later runs
// measure the same number of games. The tables are printed only after all runs, because each ratio
// needs the median of its anchor size.
int benchHistory(const QString &dir)
{
    // An hour from UTC: the same work, in a zone never tallied.
    const QTimeZone UntalliedZone(3600);
    const QList<int> sizes{0, 365, 3650, 36500};
    for (const int games : sizes)
        makeHistory(historyFile(dir, games), games);
    // A count of 0 stands for no lower bound and becomes an invalid date below.
    const QList<std::pair<const char *, int>> ranges{{"7 days", 7}, {"30 days", 30}, {"all", 0}};
    enum Way { Tallied, FromAnswers, EveryGame, Ways };
    // [size][range][way] times; alternated: every size and way within each run.
    std::map<int, std::map<int, std::array<QList<double>, Ways>>> times;
    std::map<int, QList<double>> storeMs, openMs, quickCheckMs, firstLookMs;
    for (int run = 0; run < Runs; ++run) {
        for (const int games : sizes) {
            // The first look after the upgrade tallies every day, once: on a copy without tallies.
            const QString untallied = historyFile(dir, games) + QStringLiteral(".untallied");
            removeWithJournal(untallied);
            {
                // Opened and closed again before copying, so that what an open changes in the file
                // is in the copy too.
                std::unique_ptr<GameHistory> source = openGameHistory(historyFile(dir, games));
                source.reset();
                QFile::copy(historyFile(dir, games), untallied);
                // Opened before the second connection empties the tally tables, so the timed call
                // finds them empty and the cost of opening is not counted.
                std::unique_ptr<GameHistory> history = openGameHistory(untallied);
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("untally"));
                db.setDatabaseName(untallied);
                db.open();
                QSqlQuery(db).exec(QStringLiteral("DELETE FROM tallied_zones"));
                QSqlQuery(db).exec(QStringLiteral("DELETE FROM day_tallies"));
                db.close();
                // Lets go of the last handle, which must happen before the connection is removed
                // by name.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("untally"));
                firstLookMs[games] << msOf([&] { history->dayFigures(Today.addDays(-6), QDate(), QTimeZone::utc(), AnswerStyle::Words); });
            }
            removeWithJournal(untallied);

            std::unique_ptr<GameHistory> history = openGameHistory(historyFile(dir, games));
            std::unique_ptr<GameHistory> reading = openReadingAnswers(historyFile(dir, games));
            for (int r = 0; r < ranges.size(); ++r) {
                // Both ends count: for 7 days the start is Today minus 6, 24 to 30 June.
                const QDate from = ranges[r].second ? Today.addDays(1 - ranges[r].second) : QDate();
                times[games][r][Tallied] << msOf([&] { history->dayFigures(from, QDate(), QTimeZone::utc(), AnswerStyle::Words); });
                times[games][r][FromAnswers] << msOf([&] { reading->dayFigures(from, QDate(), UntalliedZone, AnswerStyle::Words); });
                // Reading all 36,500 games is the slow case, so it is timed in the first three
                // runs only, and its median is taken over those three.
                if (games <= 3650 || run < 3)
                    times[games][r][EveryGame] << msOf([&] { daysReadingEveryGame(*history, from); });
            }
            // Both connections are closed before the file is copied.
            history.reset();
            reading.reset();
            // The end of a game: the open and one store, on a copy of the history.
            const QString copy = historyFile(dir, games) + QStringLiteral(".copy");
            removeWithJournal(copy);
            QFile::copy(historyFile(dir, games), copy);
            QRandomGenerator random{quint32(run)};
            const StoredGame game = drawnGame(1, QDateTime(Today, QTime(12, 0), QTimeZone::utc()), random);
            // The open and the store are timed apart, each on a fresh copy, so every run adds its
            // game to a history of the same size.
            openMs[games] << msOf([&] { history = openGameHistory(copy); });
            storeMs[games] << msOf([&] { history->store(game); });
            history.reset();
            // What the open did before besides: SQLite's check of every page.
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
                db.setDatabaseName(copy);
                db.open();
                QSqlQuery query(db);
                // Fetching the result row belongs to the timed work, as the check's answer comes
                // back as a row.
                quickCheckMs[games] << msOf([&] { query.exec(QStringLiteral("PRAGMA quick_check")), query.next(); });
            }
            QSqlDatabase::removeDatabase(QStringLiteral("check"));
            removeWithJournal(copy);
        }
    }
    std::printf("history page's day figures, median of %d alternated runs, ratio to 365 games (ms in brackets)\n", Runs);
    std::printf("%-8s %-8s %22s %22s %22s\n", "games", "range", "day tallies (now)", "from the answers", "every game (first)");
    for (const int games : sizes) {
        for (int r = 0; r < ranges.size(); ++r) {
            std::printf("%-8d %-8s", games, ranges[r].first);
            for (int way = 0; way < Ways; ++way) {
                // Each ratio is taken against 365 games of the same range and way, so that row
                // reads 1.00 throughout. Ratios show growth within a column; to compare the ways
                // with each other, use the milliseconds: 20 ms against an anchor of 4 ms prints
                // 5.00.
                const double ms = median(times[games][r][way]);
                std::printf(" %12.2f (%7.1f)", ms / median(times[365][r][way]), ms);
            }
            std::printf("\n");
        }
    }
    std::printf("first look after the upgrade, tallying every day once, median of %d (ms)\n", Runs);
    for (const int games : sizes)
        std::printf("%-8d %9.1f\n", games, median(firstLookMs[games]));
    std::printf("end of a game, median of %d, ratio to an empty history (ms in brackets)\n", Runs);
    for (const int games : sizes) {
        const double open = median(openMs[games]), store = median(storeMs[games]), check = median(quickCheckMs[games]);
        std::printf("%-8d open %6.2f (%6.2f)  store %6.2f (%6.2f)  open with quick_check as before %6.2f (%7.2f)\n", games,
                    open / median(openMs[0]), open, store / median(storeMs[0]), store,
                    (open + check) / (median(openMs[0]) + median(quickCheckMs[0])), open + check);
    }
    return 0;
}

// VmHWM is the highest resident size since the process began and does not fall when memory is
// freed. A process can therefore measure one way only, and the two ways need separate runs.
int benchMemory(const QString &file, bool now)
{
    std::unique_ptr<GameHistory> history = openGameHistory(file);
    history->dayFigures(Today, QDate(), QTimeZone::utc(), AnswerStyle::Words); // the module and the driver in place
    const qint64 before = statusKiB("VmRSS:");
    // Only the size is kept; the list is freed before the peak is read, but the peak still
    // includes it.
    const qint64 days = now ? history->dayFigures(QDate(), QDate(), QTimeZone::utc(), AnswerStyle::Words).size()
                            : daysReadingEveryGame(*history, QDate()).size();
    const qint64 peak = statusKiB("VmHWM:");
    std::printf("%s: %lld days, resident before %lld KiB, peak %lld KiB, ratio %.3f\n", now ? "by range" : "every game",
                days, before, peak, double(peak) / double(before));
    return 0;
}

// The ten ranking sections and sections the game does not know, as another program
// could leave them: before them, or after them, where a registration reads every line.
QByteArray scoreFileOf(qsizetype size, bool tableLast)
{
    // Places 1 to 5 score 2900 down to 2500, so the 2950 that benchScores registers lies above
    // them all.
    QByteArray table;
    for (int place = 1; place <= 5; ++place) {
        for (const char *mode : {"mode1", "mode2"})
            table += QByteArray("[") + mode + QByteArray::number(place) + "]\r\nname=Player\r\nrank=B\r\nscore="
                + QByteArray::number(3000 - place * 100) + "\r\ntime=100\r\n";
    }
    QByteArray others;
    // Stops at the first section that reaches the size, so the file may run slightly over: for
    // 1024, the 530-byte table and nine 56-byte sections make 1034 bytes.
    for (int n = 0; table.size() + others.size() < size; ++n)
        others += "[other" + QByteArray::number(n) + "]\r\nkey=" + QByteArray(40, 'x') + "\r\n";
    return tableLast ? others + table : table + others;
}

// The yardstick for a registration: QSaveFile writes a temporary file and puts it in place on
// commit. A short write or failed commit ends the program, so no bad timing enters a median.
void plainReplace(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qFatal("cannot write %s", qPrintable(path));
}

int benchScores(const QString &dir)
{
    const QList<std::pair<const char *, qsizetype>> sizes{{"1 KiB", 1024}, {"1 MiB", 1 << 20}, {"63 MiB", qsizetype(63) << 20}};
    std::printf("score file, median of %d alternated runs, ratio to a plain replace (QSaveFile) / read of a file of the "
                "same size\n", Runs);
    for (const auto &[name, size] : sizes) {
        for (const bool tableLast : {false, true}) {
            const QByteArray bytes = scoreFileOf(size, tableLast);
            const QString path = dir + QStringLiteral("/Data.dat");
            const QString plain = dir + QStringLiteral("/plain.dat");
            QList<double> entry, replace, checks, read;
            for (int run = 0; run < Runs; ++run) {
                // Restored before each timing, as a registration changes the file and the next run
                // must start from the same bytes. The checks further down then read the file as
                // the registration left it.
                replaceFileContents(path, bytes);
                entry << msOf([&] { EntryRanking(path, AnswerStyle::Words, QStringLiteral("ベンチ"), 2950, 60); });
                // Also creates the file that the plain read below needs.
                replace << msOf([&] { plainReplace(plain, bytes); });
                checks << msOf([&] { Qualifies(path, AnswerStyle::Words, 2950), AdvancedUnlocked(path); });
                read << msOf([&] {
                    QFile file(plain);
                    file.open(QIODevice::ReadOnly);
                    file.readAll();
                });
            }
            std::printf("%-7s %-11s registration %6.2f replaces (%8.2f ms)  end-of-game checks %6.2f reads (%8.2f ms)\n", name,
                        tableLast ? "table last" : "table first", median(entry) / median(replace), median(entry),
                        median(checks) / median(read), median(checks));
            QFile::remove(path);
            QFile::remove(plain);
        }
    }
    return 0;
}

} // namespace

// Any last word other than "new" selects the old way of reading in memory mode. An unknown mode or
// too few arguments print the usage and return 2.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("history"))
        return benchHistory(args[2]);
    if (args.size() >= 4 && args[1] == QLatin1String("memory"))
        return benchMemory(args[2], args[3] == QLatin1String("new"));
    if (args.size() >= 3 && args[1] == QLatin1String("scores"))
        return benchScores(args[2]);
    std::fprintf(stderr, "usage: bench_scale history DIR | memory FILE new|old | scores DIR\n");
    return 2;
}
