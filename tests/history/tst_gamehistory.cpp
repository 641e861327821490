#include "HistoryCsv.h"
#include "HistoryDays.h"
#include "HistoryKeeper.h"
#include "HistorySchema.h"
#include "HistoryTestSupport.h"
#include "SqlGameHistory.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace pekarun;
using namespace pekarun::test;

namespace {

QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

/// The tables and columns the README documents, in their order.
const QStringList DocumentedColumns = {
    QStringLiteral("games: id started_utc run_game outcome advanced style"),
    QStringLiteral("answers: game_id question word ink answer correct ticks reward reaction_ms congruent auto_repeat counted"),
};

QStringList columnsOf(const QString &path)
{
    QStringList tables;
    for (const QString &table : {QStringLiteral("games"), QStringLiteral("answers")}) {
        const QString columns = sqlOn(path, {QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)});
        tables << table + QStringLiteral(": ") + QString(columns).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return tables;
}

AnswerRecord timed(QuizColor word, QuizColor ink, bool right, double ms)
{
    return {1, word, ink, right ? ink : (ink + 1) % 5, right, 0, right ? 60 : -100, ms};
}

StoredGame gameOf(const char *started, const QList<AnswerRecord> &answers, GameOutcome outcome = GameOutcome::Finished)
{
    StoredGame game;
    game.startedUtc = utc(started);
    game.style = AnswerStyle::Words;
    game.record.outcome = outcome;
    game.record.answers = answers;
    return game;
}

/// Records what it is asked to store; refuses everything while full is set, and
/// the game numbered refused always.
class RecordingHistory : public GameHistory
{
public:
    explicit RecordingHistory(QStringList *log) : m_log(log) {}
    HistoryState state() const override { return {HistoryState::Access::Writable, {}, {}}; }
    bool store(const StoredGame &game) override
    {
        const bool refuse = full || game.record.number == refused;
        *m_log << QStringLiteral("%1 %2 %3 %4")
                      .arg(refuse ? "refused" : "stored")
                      .arg(game.record.number)
                      .arg(styleName(game.style))
                      .arg(game.record.answers.size());
        return !refuse;
    }
    bool forEachGame(const std::function<bool(const StoredGame &)> &) override { return true; }
    qint64 gameCount() override { return 0; }
    QList<DaySummary> dayFigures(QDate, QDate, const QTimeZone &) override { return {}; }
    bool clear() override { return true; }

    static inline bool full = false;
    static inline int refused = 0;

private:
    QStringList *m_log;
};

} // namespace

class TestGameHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newFileHasTheCurrentSchemaInWalMode();
    void versionOneMigratesKeepingEveryGame();
    void gamesReadBackAsWrittenAfterReopening();
    void clearLeavesNoGameAndNoBytesOfOne();
    void csvOfTheHistoryLeadsEachRowWithStartAndStyle();
    void daysPoolTheirFinishedGames();
    void dayFiguresOfARangeAreThoseOfItsGamesAlone_data();
    void dayFiguresOfARangeAreThoseOfItsGamesAlone();
    void dayFiguresReadOnlyTheRangeThroughTheStartIndex_data();
    void dayFiguresReadOnlyTheRangeThroughTheStartIndex();
    void gamesAreHandedOverOneAtATimeInTheOrderTheyStarted();
    void openingReadsTheTablesFirstPagesOnlyAndAWriteFindsDamage_data();
    void openingReadsTheTablesFirstPagesOnlyAndAWriteFindsDamage();
    void keeperOpensOnceAGameHasEndedAndRetriesWhatWasRefused();
    void gamesWaitWhileAnotherProgramHoldsTheFile_data();
    void gamesWaitWhileAnotherProgramHoldsTheFile();
};

// The README documents these columns for players who read the file themselves.
void TestGameHistory::newFileHasTheCurrentSchemaInWalMode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/history.sqlite"));
    {
        SqlGameHistory history(path);
        QCOMPARE(history.state().access, HistoryState::Access::Writable);
        QVERIFY(history.state().problem.isEmpty());
        QCOMPARE(sqlOn(path, {QStringLiteral("PRAGMA journal_mode")}), QStringLiteral("wal"));
    }
    QCOMPARE(sqlOn(path, {QStringLiteral("PRAGMA user_version")}), QString::number(HistoryVersion));
    QCOMPARE(columnsOf(path), DocumentedColumns);
}

void TestGameHistory::versionOneMigratesKeepingEveryGame()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const QString script = QString::fromUtf8(fileBytes(QStringLiteral(FIXTURES_DIR "/history-v1.sql")));
    QStringList statements;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1String("--")))
            statements << line;
    }
    sqlOn(path, statements);
    QCOMPARE(sqlOn(path, {QStringLiteral("PRAGMA user_version")}), QStringLiteral("1"));

    SqlGameHistory history(path);
    QCOMPARE(history.state().access, HistoryState::Access::Writable);
    const QList<StoredGame> games = history.games();
    const QStringList expected = {
        QStringLiteral("2026-11-02T08:15:00.250Z  1 1 0"),
        QStringLiteral("1 0 0 0 1 0 60 512.5 0"),
        QStringLiteral("2 1 2 1 0 1 -100 731 0"),
        QStringLiteral("2026-11-02T08:20:41.000Z  2 2 1"),
        QStringLiteral("1 4 3 3 1 2 10 - 0"),
        QStringLiteral("2 0 1 1 1 0 60 120 0"),
    };
    QCOMPARE(fieldsOf(games), expected);
    QCOMPARE(sqlOn(path, {QStringLiteral("PRAGMA user_version")}), QString::number(HistoryVersion));
    QCOMPARE(sqlOn(path, {QStringLiteral("SELECT group_concat(congruent || counted) FROM answers ORDER BY game_id, question")}),
             QStringLiteral("11,01,01,00"));
    QCOMPARE(columnsOf(path), DocumentedColumns);
    QVERIFY(history.store(sampleGame(3, utc("2026-11-03T09:00:00.000Z"), 3)));
}

void TestGameHistory::gamesReadBackAsWrittenAfterReopening()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QList<StoredGame> written = {
        sampleGame(1, utc("2026-12-01T23:59:59.999Z"), 11),
        sampleGame(2, utc("2026-12-02T00:00:01.000Z"), 12, GameOutcome::Stopped, 17),
        sampleGame(1, utc("2026-12-03T10:00:00.000Z"), 13, GameOutcome::Stopped, 0),
    };
    written[2].style.reset();
    {
        SqlGameHistory history(path);
        for (const StoredGame &game : std::as_const(written))
            QVERIFY(history.store(game));
    }
    SqlGameHistory reopened(path);
    QCOMPARE(reopened.state().access, HistoryState::Access::Writable);
    QCOMPARE(fieldsOf(reopened.games()), fieldsOf(written));
    QCOMPARE(sqlOn(path, {QStringLiteral("SELECT count(*) FROM answers")}), QStringLiteral("67"));
}

void TestGameHistory::clearLeavesNoGameAndNoBytesOfOne()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    SqlGameHistory history(path);
    StoredGame game = sampleGame(1, utc("2026-12-01T10:00:00.000Z"), 5);
    QVERIFY(history.store(game));
    QVERIFY(history.clear());
    QVERIFY(history.games().isEmpty());
    for (const QString &file : {path, path + QStringLiteral("-wal")})
        QVERIFY2(!fileBytes(file).contains("2026-12-01T10:00:00"), qPrintable(file));
    QVERIFY(history.store(game));
    QCOMPARE(history.games().size(), 1);
}

void TestGameHistory::csvOfTheHistoryLeadsEachRowWithStartAndStyle()
{
    StoredGame first = gameOf("2026-12-01T10:00:00.500Z", {timed(0, 0, true, 512.24)});
    first.record.number = 3;
    StoredGame second = gameOf("2026-12-02T10:00:00.000Z", {timed(1, 2, false, 700)}, GameOutcome::Stopped);
    second.style.reset();
    second.record.number = 1;
    const QByteArray expected = "\xEF\xBB\xBF"
                                "started_utc,style,game,outcome,advanced,question,word,ink,answer,correct,congruent,ticks,reward,reaction_ms,"
                                "auto_repeat,counted\r\n"
                                "2026-12-01T10:00:00.500Z,words,3,finished,0,1,くろ,くろ,くろ,1,1,0,60,512.2,0,1\r\n"
                                "2026-12-02T10:00:00.000Z,,1,stopped,0,1,あか,あお,みどり,0,0,0,-100,700.0,0,1\r\n";
    QCOMPARE(QString::fromUtf8(historyCsv({first, second})), QString::fromUtf8(expected));
    // Written a game at a time, the same bytes.
    QCOMPARE(historyCsvHeader() + historyCsvRows(first) + historyCsvRows(second), expected);
}

void TestGameHistory::daysPoolTheirFinishedGames()
{
    QList<AnswerRecord> day1a, day1b;
    for (int i = 0; i < 8; ++i) {
        day1a << timed(0, 0, true, 500 + i) << timed(1, 2, true, 600 + i);
        day1b << timed(2, 2, true, 520 + i) << timed(3, 4, true, 640 + i);
    }
    day1b << timed(3, 4, false, 900);
    const QList<StoredGame> games = {
        gameOf("2026-12-01T08:00:00.000Z", day1a),
        gameOf("2026-12-01T23:30:00.000Z", day1b),
        gameOf("2026-12-01T12:00:00.000Z", {timed(0, 0, true, 100)}, GameOutcome::Stopped),
        gameOf("2026-12-03T00:10:00.000Z", {timed(0, 0, true, 450), timed(1, 2, true, 480)}),
    };
    const QList<DaySummary> days = summarizeDays(games, QTimeZone::utc());
    QCOMPARE(days.size(), 2);
    QCOMPARE(days[0].day, QDate(2026, 12, 1));
    QCOMPARE(days[0].games, 2);
    QCOMPARE(days[0].answers, 33);
    QCOMPARE(days[0].right, 32);
    QCOMPARE(days[0].effect.effectMs, summarizeEffect(day1a + day1b).effectMs);
    QVERIFY(days[0].effect.effectIntervalMs);
    QCOMPARE(days[1].day, QDate(2026, 12, 3));
    QCOMPARE(days[1].medianRightMs, 465.0);
    QVERIFY(!days[1].effect.effectIntervalMs);

    // A game late in the evening in Tokyo belongs to the next day there.
    const QList<DaySummary> tokyo = summarizeDays(games, QTimeZone("Asia/Tokyo"));
    QCOMPARE(tokyo.size(), 3);
    QCOMPARE(tokyo[1].day, QDate(2026, 12, 2));
    QCOMPARE(tokyo[1].games, 1);
}

namespace {

/// Every figure of a day the history page shows or could show.
QStringList figuresOf(const QList<DaySummary> &days)
{
    const auto number = [](std::optional<double> value) { return value ? QString::number(*value, 'g', 17) : QStringLiteral("-"); };
    const auto interval = [&number](std::optional<Interval> value) {
        return value ? number(value->low) + QLatin1Char('/') + number(value->high) : QStringLiteral("-");
    };
    const auto condition = [&](const ConditionSummary &c) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(c.answers)
            .arg(c.right)
            .arg(c.timedRight)
            .arg(number(c.medianMs), interval(c.medianIntervalMs), number(c.medianStandardErrorMs));
    };
    QStringList lines;
    for (const DaySummary &day : days) {
        lines << QStringLiteral("%1 games %2 answers %3 right %4 median %5 effect %6 %7 left out %8 | %9 | %10")
                     .arg(day.day.toString(Qt::ISODate))
                     .arg(day.games)
                     .arg(day.answers)
                     .arg(day.right)
                     .arg(number(day.medianRightMs), number(day.effect.effectMs), interval(day.effect.effectIntervalMs))
                     .arg(day.effect.leftOut)
                     .arg(condition(day.effect.congruent), condition(day.effect.incongruent));
    }
    return lines;
}

/// SQLite's plan for statement on the file, its steps joined by " / ".
QString queryPlan(const QString &path, const QString &statement)
{
    QStringList steps;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plan"));
        db.setDatabaseName(path);
        if (!db.open())
            return QStringLiteral("cannot open");
        QSqlQuery query(db);
        query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
        for (qsizetype n = statement.count(QLatin1Char('?')); n > 0; --n)
            query.addBindValue(QStringLiteral("2026-11-02T00:00:00.000Z"));
        if (!query.exec())
            return query.lastError().text();
        while (query.next())
            steps << query.value(3).toString();
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plan"));
    return steps.join(QStringLiteral(" / "));
}

/// Games over 40 days, a few a day at any hour, some stopped, some with
/// anticipations, late presses and repeats that no statistic takes.
QList<StoredGame> spreadGames()
{
    QList<StoredGame> games;
    const QDateTime first = utc("2026-11-01T00:00:00.000Z");
    QRandomGenerator random(7);
    for (int n = 0; n < 120; ++n) {
        const QDateTime started = first.addSecs(qint64(random.bounded(40 * 24 * 3600)));
        const GameOutcome outcome = n % 9 == 4 ? GameOutcome::Stopped : GameOutcome::Finished;
        StoredGame game = sampleGame(n + 1, started, quint32(100 + n), outcome, n % 11 == 3 ? 12 : QuizGame::QuestionsPerGame);
        game.record.answers[2].reactionMs = 90;    // an anticipation
        game.record.answers[3].reactionMs = 61000; // a player who turned away
        games << game;
    }
    return games;
}

} // namespace

// Each day's figures read from the range's rows are those of its games pooled
// in memory: the same counts, medians and intervals, to the last bit.
void TestGameHistory::dayFiguresOfARangeAreThoseOfItsGamesAlone_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("7 days, UTC") << QDate(2026, 11, 20) << QDate(2026, 11, 26) << QByteArray("UTC");
    QTest::newRow("7 days, Tokyo") << QDate(2026, 11, 20) << QDate(2026, 11, 26) << QByteArray("Asia/Tokyo");
    QTest::newRow("30 days to the future, New York") << QDate(2026, 11, 5) << QDate() << QByteArray("America/New_York");
    QTest::newRow("every day, Tokyo") << QDate() << QDate() << QByteArray("Asia/Tokyo");
    QTest::newRow("up to a day, UTC") << QDate() << QDate(2026, 11, 3) << QByteArray("UTC");
    QTest::newRow("a day without games") << QDate(2027, 1, 1) << QDate(2027, 1, 7) << QByteArray("UTC");
}

void TestGameHistory::dayFiguresOfARangeAreThoseOfItsGamesAlone()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QByteArray, zone);
    const QTimeZone timeZone(zone);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    SqlGameHistory history(path);
    const QList<StoredGame> games = spreadGames();
    for (const StoredGame &game : games)
        QVERIFY(history.store(game));

    QList<DaySummary> expected;
    for (const DaySummary &day : summarizeDays(games, timeZone)) {
        if ((!from.isValid() || day.day >= from) && (!to.isValid() || day.day <= to))
            expected << day;
    }
    QCOMPARE(figuresOf(history.dayFigures(from, to, timeZone)), figuresOf(expected));
    QCOMPARE(history.gameCount(), qint64(games.size()));
    if (from.isValid() && from.year() < 2027)
        QVERIFY(expected.size() >= 3);
}

// The page's ranges read their games through the start index and sort nothing:
// the work and the memory follow the rows of the range, not the history.
void TestGameHistory::dayFiguresReadOnlyTheRangeThroughTheStartIndex_data()
{
    QTest::addColumn<bool>("from");
    QTest::addColumn<bool>("to");
    QTest::newRow("7 or 30 days, open to the future") << true << false;
    QTest::newRow("a closed range") << true << true;
    QTest::newRow("every day") << false << false;
}

void TestGameHistory::dayFiguresReadOnlyTheRangeThroughTheStartIndex()
{
    QFETCH(bool, from);
    QFETCH(bool, to);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        SqlGameHistory history(path);
        for (const StoredGame &game : spreadGames().first(20))
            QVERIFY(history.store(game));
    }
    const auto [games, times] = SqlGameHistory::dayFiguresStatements(from, to);
    for (const QString &statement : {games, times}) {
        const QString plan = queryPlan(path, statement);
        QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
        QVERIFY2(plan.contains(QLatin1String("INDEX games_by_start")), qPrintable(plan));
        QVERIFY2(plan.contains(QLatin1String("SEARCH g USING INDEX games_by_start (started_utc>?")), qPrintable(plan));
        // Each game's answers are found by their key, never by reading the table.
        QVERIFY2(plan.contains(QLatin1String("SEARCH a USING INDEX sqlite_autoindex_answers_1 (game_id=?)")), qPrintable(plan));
        QVERIFY2(!plan.contains(QLatin1String("SCAN a")), qPrintable(plan));
    }
}

// A game at a time, oldest first, with every field and answer as written; a
// visitor that stops is given no further game.
void TestGameHistory::gamesAreHandedOverOneAtATimeInTheOrderTheyStarted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    SqlGameHistory history(path);
    QList<StoredGame> games = spreadGames().first(12);
    games[5].record.answers.clear(); // a game stopped before its first answer
    games[5].record.outcome = GameOutcome::Stopped;
    for (const StoredGame &game : games)
        QVERIFY(history.store(game));
    std::stable_sort(games.begin(), games.end(),
                     [](const StoredGame &a, const StoredGame &b) { return a.startedUtc < b.startedUtc; });

    QList<StoredGame> visited;
    QVERIFY(history.forEachGame([&visited](const StoredGame &game) {
        visited << game;
        return true;
    }));
    QCOMPARE(fieldsOf(visited), fieldsOf(games));

    int calls = 0;
    QVERIFY(!history.forEachGame([&calls](const StoredGame &) { return ++calls < 3; }));
    QCOMPARE(calls, 3);
}

// The open looks at each table's first pages, not at every page of a history
// that grows for years: damage beyond them is found by the write that meets
// it, which keeps the file aside as the open would and writes to a new one.
void TestGameHistory::openingReadsTheTablesFirstPagesOnlyAndAWriteFindsDamage_data()
{
    QTest::addColumn<int>("page"); // from the end; 0: none; -1: the middle one
    QTest::addColumn<bool>("keptAside");
    QTest::newRow("sound") << 0 << false;
    QTest::newRow("a page amid the answers, which no write reaches") << -1 << false;
    QTest::newRow("the last page, where the next game goes") << 1 << true;
}

void TestGameHistory::openingReadsTheTablesFirstPagesOnlyAndAWriteFindsDamage()
{
    QFETCH(int, page);
    QFETCH(bool, keptAside);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const QList<StoredGame> games = spreadGames();
    {
        SqlGameHistory history(path);
        for (const StoredGame &game : games)
            QVERIFY(history.store(game));
    }
    QCOMPARE(sqlOn(path, {QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), QStringLiteral("PRAGMA journal_mode = DELETE")}),
             QStringLiteral("delete"));
    const qint64 size = QFileInfo(path).size();
    QVERIFY(size > 40 * 4096);
    if (page != 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(page > 0 ? size - page * 4096 : size / 4096 / 2 * 4096));
        file.write(QByteArray(4096, '\xA5'));
    }
    const QString checked = sqlOn(path, {QStringLiteral("PRAGMA quick_check")});
    QCOMPARE(checked == QLatin1String("ok"), page == 0);

    SqlGameHistory history(path);
    QCOMPARE(history.state().access, HistoryState::Access::Writable);
    QVERIFY2(history.state().notice.isEmpty(), qPrintable(history.state().notice));
    QVERIFY(history.store(sampleGame(500, utc("2027-01-01T00:00:00.000Z"), 500)));
    QCOMPARE(history.state().notice.contains(QStringLiteral("壊れていた")), keptAside);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("history.sqlite.damaged-*")}).size(), keptAside ? 1 : 0);
    QCOMPARE(history.gameCount(), keptAside ? 1 : qint64(games.size()) + 1);
}

// Nothing of the history is opened before a game has ended; each ended game is
// handed over once, and a game the history refused goes with the next one.
void TestGameHistory::keeperOpensOnceAGameHasEndedAndRetriesWhatWasRefused()
{
    QStringList log;
    int opened = 0;
    HistoryKeeper keeper(QStringLiteral("/nowhere/history.sqlite"), [&](const QString &) {
        ++opened;
        return std::make_unique<RecordingHistory>(&log);
    });
    AnswerLog answers;
    answers.beginGame(false);
    answers.add(timed(0, 0, true, 500));
    keeper.keepEndedGames(answers, AnswerStyle::Words);
    QCOMPARE(opened, 0);

    answers.endGame(GameOutcome::Stopped);
    RecordingHistory::full = true;
    keeper.keepEndedGames(answers, AnswerStyle::Words);
    keeper.keepEndedGames(answers, AnswerStyle::Words);
    QCOMPARE(opened, 1);
    QCOMPARE(log, QStringList({"refused 1 words 1", "refused 1 words 1"}));

    log.clear();
    RecordingHistory::full = false;
    answers.beginGame(true);
    keeper.keepEndedGames(answers, AnswerStyle::Swatches);
    QCOMPARE(log, QStringList({"stored 1 words 1"}));
    answers.add(timed(1, 2, true, 600));
    answers.add(timed(1, 2, false, 700));
    answers.endGame(GameOutcome::Finished);
    keeper.keepEndedGames(answers, AnswerStyle::Swatches);
    keeper.keepEndedGames(answers, AnswerStyle::Swatches);
    QCOMPARE(log, QStringList({"stored 1 words 1", "stored 2 swatches 2"}));
    QCOMPARE(opened, 1);

    // A game the history keeps refusing does not hold back the next one.
    log.clear();
    RecordingHistory::refused = 3;
    for (int game = 3; game <= 4; ++game) {
        answers.beginGame(false);
        answers.endGame(GameOutcome::Stopped);
        keeper.keepEndedGames(answers, AnswerStyle::Words);
    }
    QCOMPARE(log, QStringList({"refused 3 words 0", "refused 3 words 0", "stored 4 words 0"}));
}

void TestGameHistory::gamesWaitWhileAnotherProgramHoldsTheFile_data()
{
    QTest::addColumn<bool>("wal");

    // Readers go on beside a writer in WAL mode; in a rollback journal they wait too.
    QTest::newRow("the game's own file, in WAL mode") << true;
    QTest::newRow("a file of version 1, with a rollback journal") << false;
}

// Another program's write transaction is open when the first games of a run end:
// they wait, and are written once it is over.
void TestGameHistory::gamesWaitWhileAnotherProgramHoldsTheFile()
{
    QFETCH(bool, wal);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    if (wal) {
        SqlGameHistory history(path);
        QVERIFY(history.store(sampleGame(7, utc("2026-11-01T10:00:00.000Z"), 7)));
    } else {
        QStringList statements = QString::fromUtf8(fileBytes(QStringLiteral(FIXTURES_DIR "/history-v1.sql"))).split(QLatin1Char('\n'));
        statements.removeIf([](const QString &line) { return line.isEmpty() || line.startsWith(QLatin1String("--")); });
        sqlOn(path, statements);
    }
    const QString before = sqlOn(path, {QStringLiteral("SELECT group_concat(run_game) FROM games")});
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery holding(other);
        QVERIFY(holding.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(holding.exec(QStringLiteral("UPDATE games SET run_game = run_game")));

        HistoryKeeper keeper(path, [](const QString &at) { return std::make_unique<SqlGameHistory>(at); });
        AnswerLog log;
        for (int game = 1; game <= 2; ++game) {
            log.beginGame(false);
            log.add(timed(0, 0, true, 500));
            log.endGame(GameOutcome::Finished);
            keeper.keepEndedGames(log, AnswerStyle::Words);
            const HistoryState state = keeper.history().state();
            QCOMPARE(keeper.waitingGames(), game);
            QVERIFY(state.access != HistoryState::Access::Writable);
            QVERIFY2(state.problem.contains(QStringLiteral("ほかのプログラムが使っています")), qPrintable(state.problem));
        }
        if (wal)
            QCOMPARE(keeper.history().games().size(), 1);

        QVERIFY(holding.exec(QStringLiteral("ROLLBACK")));
        keeper.storeWaitingGames();
        QCOMPARE(keeper.waitingGames(), 0);
        QCOMPARE(keeper.history().state().access, HistoryState::Access::Writable);
        keeper.close();
        holding.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    QCOMPARE(sqlOn(path, {QStringLiteral("SELECT group_concat(run_game) FROM games")}), before + QStringLiteral(",1,2"));
}

QTEST_GUILESS_MAIN(TestGameHistory)
#include "tst_gamehistory.moc"
