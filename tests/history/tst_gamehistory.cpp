#include "HistoryCsv.h"
#include "HistoryDays.h"
#include "HistoryKeeper.h"
#include "HistorySchema.h"
#include "HistoryTestSupport.h"
#include "SqlGameHistory.h"
#include "TrialList.h"
#include "TrialsCsv.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QTest>

using namespace pekarun;
using namespace pekarun::test;

namespace {

// The text must carry milliseconds and a Z, which makes the result a UTC time whatever the
// machine's zone.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

/// The tables and columns the README documents, in their order.
const QStringList DocumentedColumns = {
    QStringLiteral("games: id started_utc run_game outcome advanced style uid palette"),
    QStringLiteral("answers: game_id question word ink answer correct ticks reward reaction_ms congruent auto_repeat counted"),
    QStringLiteral("sessions: id session_id participant session protocol words trials blocks congruent neutral practice fixation_ms"
                   " blank_ms deadline_ms seed palette started_utc started_local stopped program_version"),
    QStringLiteral("trials: session_ref position practice block trial condition word ink response rt_ms"),
    QStringLiteral("day_tallies: zone style day games congruent_answers congruent_right incongruent_answers incongruent_right"
                   " left_out congruent_times incongruent_times"),
    QStringLiteral("tallied_zones: zone"),
};

QStringList columnsOf(const QString &path)
{
    QStringList tables;
    // The same order as DocumentedColumns, since the two lists are compared entry by entry.
    for (const QString &table : {QStringLiteral("games"), QStringLiteral("answers"), QStringLiteral("sessions"),
                                 QStringLiteral("trials"), QStringLiteral("day_tallies"), QStringLiteral("tallied_zones")}) {
        // Columns come in the order they were declared. A missing table gives no rows, leaving
        // just its name and a colon, so the comparison fails on that entry.
        const QString columns = sqlOn(path, {QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)});
        tables << table + QStringLiteral(": ") + QString(columns).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return tables;
}

/// The statements of a fixture script, one a line.
QStringList fixtureStatements(const QString &file)
{
    QStringList statements;
    // Each line is run as a statement of its own, so a statement in a fixture must not span lines.
    // Empty lines and comment lines are dropped.
    for (const QString &line : QString::fromUtf8(fileBytes(file)).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1String("--")))
            statements << line;
    }
    return statements;
}

// One answer with a chosen time, for tests that work out figures by hand. When wrong, the answer
// given is the next colour, wrapping at five: ink 2 gives 3, ink 4 gives 0. The question is always
// 1 and the ticks 0.
AnswerRecord timed(QuizColor word, QuizColor ink, bool right, double ms)
{
    return {1, word, ink, right ? ink : (ink + 1) % 5, right, 0, right ? 60 : -100, ms};
}

// Answered by words and without an id or palette; a test that needs another style, a number or an
// id sets it on the result.
StoredGame gameOf(const char *started, const QList<AnswerRecord> &answers, GameOutcome outcome = GameOutcome::Finished)
{
    StoredGame game;
    game.startedUtc = utc(started);
    game.record.style = AnswerStyle::Words;
    game.record.outcome = outcome;
    game.record.answers = answers;
    return game;
}

/// Records what it is asked to store; refuses everything while full is set, and
/// the game numbered refused always.
class RecordingHistory : public GameHistory
{
public:
    // The log belongs to the test and must outlive this object, which only keeps the pointer.
    explicit RecordingHistory(QStringList *log) : m_log(log) {}
    // Writable even while store refuses, so a refusal reaches the keeper through the result of
    // store alone.
    HistoryState state() const override { return {HistoryState::Access::Writable, {}, {}}; }
    bool store(const StoredGame &game) override
    {
        // The attempt is logged before the answer is given, so a refused game leaves a line as
        // well and retries can be counted.
        const bool refuse = full || game.record.number == refused;
        *m_log << QStringLiteral("%1 %2 %3 %4")
                      .arg(refuse ? "refused" : "stored")
                      .arg(game.record.number)
                      .arg(styleName(game.record.style))
                      .arg(game.record.answers.size());
        return !refuse;
    }
    // The rest of the interface succeeds without doing anything; the keeper test looks only at
    // what reaches store.
    bool storeSession(const StoredSession &) override { return true; }
    bool forEachGame(const std::function<bool(const StoredGame &)> &) override { return true; }
    bool forEachSession(const QDateTime &, const std::function<bool(const StoredSession &)> &) override { return true; }
    qint64 gameCount() override { return 0; }
    QList<DaySummary> dayFigures(QDate, QDate, const QTimeZone &, std::optional<AnswerStyle>) override { return {}; }
    bool clear() override { return true; }

    // Static, because the keeper makes the history through a factory and the test has no pointer
    // to it. The values outlast an instance, so a test must set them before it relies on them.
    // Game numbers start at 1 there, so a refused of 0 refuses none.
    static inline bool full = false;
    static inline int refused = 0;

private:
    QStringList *m_log;
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data fills a
// table for the slot of the same name without it, which then runs once for each row. Tests that
// need a file make their own temporary directory, so none depends on what another left behind.
class TestGameHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newFileHasTheCurrentSchemaInWalMode();
    void versionOneMigratesKeepingEveryGame();
    void versionTwoMigratesGivingEveryGameAnId();
    void sessionsReadBackAsWritten();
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
    // The folder sub does not exist yet, so the history has to make it before SQLite can create
    // the file.
    const QString path = dir.filePath(QStringLiteral("sub/history.sqlite"));
    {
        SqlGameHistory history(path);
        QCOMPARE(history.state().access, HistoryState::Access::Writable);
        QVERIFY(history.state().problem.isEmpty());
        // Asked through a second connection while the history is open: WAL mode is a property of
        // the file, so another connection sees it too.
        QCOMPARE(sqlOn(path, {QStringLiteral("PRAGMA journal_mode")}), QStringLiteral("wal"));
    }
    QCOMPARE(sqlOn(path, {QStringLiteral("PRAGMA user_version")}), QString::number(HistoryVersion));
    QCOMPARE(columnsOf(path), DocumentedColumns);
}

// Opening a version 1 file migrates it in place: the games and answers read as before, the columns
// become the documented ones, and the file takes new games.
void TestGameHistory::versionOneMigratesKeepingEveryGame()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    sqlOn(path, fixtureStatements(QStringLiteral(FIXTURES_DIR "/history-v1.sql")));
    // Makes sure the script really built a version 1 file; otherwise the test could pass without a
    // migration.
    QCOMPARE(sqlOn(path, {QStringLiteral("PRAGMA user_version")}), QStringLiteral("1"));

    SqlGameHistory history(path);
    QCOMPARE(history.state().access, HistoryState::Access::Writable);
    const QList<StoredGame> games = history.games();
    // A game's line has start, style, number, outcome and advanced; these games have no style,
    // hence the two spaces. An answer's line has question, word, ink, answer, right, ticks,
    // reward, time and repeat: "2 1 2 1 0 1 -100 731 0" is question 2, word 1 in ink 2, answered
    // 1, wrong, after one tick, for -100 in 731 ms.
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
    // Each pair is congruent, then counted. The first answer, word 0 in ink 0, gives 11. The last,
    // word 0 in ink 1 after 120 ms, gives 00, while the untimed one before it is still counted.
    QCOMPARE(sqlOn(path, {QStringLiteral("SELECT group_concat(congruent || counted) FROM answers ORDER BY game_id, question")}),
             QStringLiteral("11,01,01,00"));
    QCOMPARE(columnsOf(path), DocumentedColumns);
    QVERIFY(history.store(sampleGame(3, utc("2026-11-03T09:00:00.000Z"), 3)));
}

// Opening a version 2 file gives its games ids and leaves the columns they already had unchanged.
// Those columns are read by SQL before and after, so the comparison does not rest on the history's
// own reading.
void TestGameHistory::versionTwoMigratesGivingEveryGameAnId()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    sqlOn(path, fixtureStatements(QStringLiteral(FIXTURES_DIR "/history-v2.sql")));
    // ifnull is needed because joining NULL with || gives NULL, and group_concat skips NULLs: a
    // game without a style or an answer without a time would drop out of both texts and its loss
    // go unnoticed.
    const QStringList kept = {QStringLiteral("SELECT group_concat(id || started_utc || run_game || outcome || advanced"
                                             " || ifnull(style, '-'), ';') FROM games"),
                              QStringLiteral("SELECT group_concat(game_id || question || word || ink || answer || correct || ticks"
                                             " || reward || ifnull(reaction_ms, '-') || congruent || auto_repeat || counted, ';')"
                                             " FROM answers")};
    // Must be read before the history is opened, since the constructor migrates the file.
    const QStringList before = {sqlOn(path, {kept[0]}), sqlOn(path, {kept[1]})};

    SqlGameHistory history(path);
    QCOMPARE(history.state().access, HistoryState::Access::Writable);
    QCOMPARE(sqlOn(path, {QStringLiteral("PRAGMA user_version")}), QString::number(HistoryVersion));
    QCOMPARE(QStringList({sqlOn(path, {kept[0]}), sqlOn(path, {kept[1]})}), before);
    const QList<StoredGame> games = history.games();
    QCOMPARE(games.size(), 3);
    QSet<QString> ids;
    for (const StoredGame &game : games) {
        // Text that is not a UUID parses to a null one, which has no random version, so an empty
        // or malformed id fails here too.
        QCOMPARE(QUuid::fromString(game.record.id).version(), QUuid::Random);
        // The palette stays unset for these games instead of being filled with a default.
        QVERIFY(!game.record.palette);
        ids.insert(game.record.id);
    }
    // The set drops duplicates, so three entries mean three different ids.
    QCOMPARE(ids.size(), 3);
    QCOMPARE(games[2].record.style, std::nullopt);
    // The day tallies are made at the first look, from every game kept.
    QCOMPARE(history.dayFigures(QDate(), QDate(), QTimeZone::utc(), AnswerStyle::Words).size(), 1);
    QCOMPARE(history.dayFigures(QDate(), QDate(), QTimeZone::utc(), std::nullopt).first().day, QDate(2026, 11, 3));
    QCOMPARE(columnsOf(path), DocumentedColumns);
}

// A session with every field and trial as the trials file has them; sessions
// are handed over oldest first, from a start on.
void TestGameHistory::sessionsReadBackAsWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QList<StoredSession> written;
    // The three sessions differ where storing could go wrong: the second has English words and was
    // stopped, the third has no neutral trials, and the seeds are 1, 2 and 3.
    for (int n = 0; n < 3; ++n) {
        Protocol protocol;
        protocol.name = QStringLiteral("p%1").arg(n);
        protocol.words = n == 1 ? WordScript::English : WordScript::Katakana;
        protocol.trials = 12;
        protocol.neutralShare = n == 2 ? 0.0 : 0.25;
        // The name holds Japanese characters and a comma, so both text encoding and CSV quoting
        // are put to the test.
        StoredSession session{newSessionInfo(protocol, QStringLiteral("学生,%1").arg(n), n + 1, InkPalette::ColorVision,
                                             QStringLiteral("1.2.3")),
                              n == 1, {}};
        // Replaces the start with a fixed one, 09:30:15 on 1, 2 and 3 December at UTC+9, so the
        // order and the later search from a date have known results.
        session.info.startedLocal = QDateTime(QDate(2026, 12, 1 + n), QTime(9, 30, 15), QTimeZone(9 * 3600));
        QRandomGenerator random(n);
        for (const Trial &trial : generateTrials(protocol, session.info.seed)) {
            // About one trial in ten times out, and then the answer and the time are both missing,
            // as a pair.
            const bool timedOut = random.bounded(10) == 0;
            session.outcomes << TrialOutcome{trial, timedOut ? std::nullopt : std::optional<QuizColor>(QuizColor(random.bounded(5))),
                                             timedOut ? std::nullopt : std::optional<double>(100 + random.bounded(900.0))};
        }
        written << session;
    }
    {
        SqlGameHistory history(path);
        for (const StoredSession &session : std::as_const(written))
            QVERIFY(history.storeSession(session));
        QVERIFY(!history.storeSession(written[0])); // one session id, kept once
    }
    SqlGameHistory reopened(path);
    QList<StoredSession> read;
    // An invalid start sets no lower limit, so the three sessions come back.
    QVERIFY(reopened.forEachSession(QDateTime(), [&read](const StoredSession &session) {
        read << session;
        return true;
    }));
    QCOMPARE(read.size(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        QCOMPARE(read[i].stopped, written[i].stopped);
        QCOMPARE(read[i].info.protocol, written[i].info.protocol);
        // The trials file's text holds the session's details and its trials together, so one
        // comparison covers both, to the precision that file writes.
        QCOMPARE(trialsCsv(read[i].info, read[i].outcomes), trialsCsv(written[i].info, written[i].outcomes));
    }
    int later = 0;
    // Midnight on 2 December at UTC+9 comes after the first session, on the 1st, and before the
    // other two, so two are handed over.
    reopened.forEachSession(QDateTime(QDate(2026, 12, 2), QTime(0, 0), QTimeZone(9 * 3600)), [&later](const StoredSession &) {
        ++later;
        return true;
    });
    QCOMPARE(later, 2);
    // Clearing takes the sessions and their trials along with the games; the sum of both counts is
    // zero only if both tables are empty.
    QVERIFY(reopened.clear());
    QCOMPARE(sqlOn(path, {QStringLiteral("SELECT (SELECT count(*) FROM sessions) + (SELECT count(*) FROM trials)")}),
             QStringLiteral("0"));
}

// Games written by one history object come back the same from a second one on the same file, so
// nothing rests on what the first kept in memory.
void TestGameHistory::gamesReadBackAsWrittenAfterReopening()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    // Listed by start, the order in which they are read back. The first two lie on either side of
    // midnight UTC, the others are stopped after 17 answers and before the first, and number 1
    // occurs twice, as a number does not identify a game.
    QList<StoredGame> written = {
        sampleGame(1, utc("2026-12-01T23:59:59.999Z"), 11),
        sampleGame(2, utc("2026-12-02T00:00:01.000Z"), 12, GameOutcome::Stopped, 17),
        sampleGame(1, utc("2026-12-03T10:00:00.000Z"), 13, GameOutcome::Stopped, 0),
    };
    // A missing style must come back as missing, not as one of the two styles.
    written[2].record.style.reset();
    {
        SqlGameHistory history(path);
        for (const StoredGame &game : std::as_const(written))
            QVERIFY(history.store(game));
    }
    SqlGameHistory reopened(path);
    QCOMPARE(reopened.state().access, HistoryState::Access::Writable);
    QCOMPARE(fieldsOf(reopened.games()), fieldsOf(written));
    // 50 answers of the full game, 17 of the second and none of the third make 67.
    QCOMPARE(sqlOn(path, {QStringLiteral("SELECT count(*) FROM answers")}), QStringLiteral("67"));
}

// After a clear the game must be gone from the file's bytes as well as from the tables.
void TestGameHistory::clearLeavesNoGameAndNoBytesOfOne()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    SqlGameHistory history(path);
    StoredGame game = sampleGame(1, utc("2026-12-01T10:00:00.000Z"), 5);
    QVERIFY(history.store(game));
    QVERIFY(history.clear());
    QVERIFY(history.games().isEmpty());
    // SQLite may leave deleted rows in unused pages or in the write-ahead log, where a query does
    // not show them. Both files are therefore searched for the start time, which is stored as
    // text. A log file that does not exist reads as empty and passes.
    for (const QString &file : {path, path + QStringLiteral("-wal")})
        QVERIFY2(!fileBytes(file).contains("2026-12-01T10:00:00"), qPrintable(file));
    // A cleared history stays open for use: the same game can be stored again and is then the only
    // one.
    QVERIFY(history.store(game));
    QCOMPARE(history.games().size(), 1);
}

// Fixes the exact bytes of the exported CSV, for games and for a session, which share one set of
// columns.
void TestGameHistory::csvOfTheHistoryLeadsEachRowWithStartAndStyle()
{
    StoredGame first = gameOf("2026-12-01T10:00:00.500Z", {timed(0, 0, true, 512.24)});
    first.record.id = QStringLiteral("0b7e2a52-8d2c-4d4e-9a61-2f4f1c1d6e01");
    first.record.palette = InkPalette::ColorVision;
    first.record.number = 3;
    StoredGame second = gameOf("2026-12-02T10:00:00.000Z", {timed(1, 2, false, 700)}, GameOutcome::Stopped);
    second.record.id = QStringLiteral("5d1c7a0e-33f1-4b7a-8c0e-6a9b2d4e8f10");
    second.record.style.reset();
    second.record.number = 1;
    // Starts with the UTF-8 byte order mark, and lines end in CR LF. Times have one decimal:
    // 512.24 becomes 512.2 and 700 becomes 700.0. The second game has neither style nor palette,
    // so those fields are empty, as are the last ten columns, which belong to measurements.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "game_id,mode,started_utc,style,palette,game,outcome,advanced,question,word,ink,answer,correct,"
                                "congruent,ticks,reward,reaction_ms,auto_repeat,counted,participant,session,protocol,words,block,"
                                "trial,practice,condition,timed_out,excluded\r\n"
                                "0b7e2a52-8d2c-4d4e-9a61-2f4f1c1d6e01,game,2026-12-01T10:00:00.500Z,words,color_vision,3,finished,0,1,"
                                "くろ,くろ,くろ,1,1,0,60,512.2,0,1,,,,,,,,,,\r\n"
                                "5d1c7a0e-33f1-4b7a-8c0e-6a9b2d4e8f10,game,2026-12-02T10:00:00.000Z,,,1,stopped,0,1,"
                                "あか,あお,みどり,0,0,0,-100,700.0,0,1,,,,,,,,,,\r\n";
    // Compared as strings so that a failure prints readable Japanese.
    QCOMPARE(QString::fromUtf8(historyCsv({first, second})), QString::fromUtf8(expected));
    // Written a game at a time, the same bytes.
    QCOMPARE(historyCsvHeader() + historyCsvRows(first) + historyCsvRows(second), expected);

    // A session's trials in the same columns: the measurement's own at the end,
    // a participant's comma quoted, a time-out's answer and time empty.
    StoredSession session;
    session.info.participant = QStringLiteral("Aoki, K");
    session.info.session = 2;
    session.info.sessionId = QStringLiteral("9f0e1d2c-3b4a-4596-8778-695a4b3c2d1e");
    session.info.protocol.name = QStringLiteral("class");
    session.info.protocol.words = WordScript::Kanji;
    session.info.palette = InkPalette::Design;
    // Local time nine hours ahead of UTC; the rows must show it as 2026-12-03T00:00:00.000Z.
    session.info.startedLocal = QDateTime::fromString(QStringLiteral("2026-12-03T09:00:00+09:00"), Qt::ISODate);
    session.stopped = true;
    // A right practice trial in block 0 and a neutral trial in block 1 that timed out.
    session.outcomes = {
        {Trial{true, 0, 1, Condition::Congruent, 1, 1}, QuizColor(1), 640.04},
        {Trial{false, 1, 1, Condition::Neutral, 3, 2}, std::nullopt, std::nullopt},
    };
    // The practice trial is right but not counted; the timed-out one is counted, as not correct.
    // Columns that only a game fills, such as style, ticks and reward, stay empty. The neutral
    // word is looked up from its trial instead of being written out here.
    QCOMPARE(QString::fromUtf8(historyCsvRows(session)),
             QStringLiteral("9f0e1d2c-3b4a-4596-8778-695a4b3c2d1e,measure,2026-12-03T00:00:00.000Z,,design,2,stopped,,1,"
                            "赤,あか,あか,1,1,,,640.0,,0,\"Aoki, K\",2,class,kanji,0,1,1,congruent,0,\r\n"
                            "9f0e1d2c-3b4a-4596-8778-695a4b3c2d1e,measure,2026-12-03T00:00:00.000Z,,design,2,stopped,,2,"
                            "%1,あお,,0,0,,,,,1,\"Aoki, K\",2,class,kanji,1,1,0,neutral,1,\r\n")
                 .arg(wordText(session.outcomes[1].trial, wordSet(WordScript::Kanji))));
}

// Finished games of one style that fall on the same day are pooled into one summary; stopped games
// and the other style are left out.
void TestGameHistory::daysPoolTheirFinishedGames()
{
    // Eight rounds give each list eight congruent and eight incongruent right answers; one wrong
    // answer is added to the second. The day then has 16 + 17 = 33 answers, 32 of them right.
    QList<AnswerRecord> day1a, day1b;
    for (int i = 0; i < 8; ++i) {
        day1a << timed(0, 0, true, 500 + i) << timed(1, 2, true, 600 + i);
        day1b << timed(2, 2, true, 520 + i) << timed(3, 4, true, 640 + i);
    }
    day1b << timed(3, 4, false, 900);
    // The stopped game with its 100 ms answer lies on the same day as the first two, so including
    // it by mistake would change the counts checked below.
    QList<StoredGame> games = {
        gameOf("2026-12-01T08:00:00.000Z", day1a),
        gameOf("2026-12-01T23:30:00.000Z", day1b),
        gameOf("2026-12-01T12:00:00.000Z", {timed(0, 0, true, 100)}, GameOutcome::Stopped),
        gameOf("2026-12-03T00:10:00.000Z", {timed(0, 0, true, 450), timed(1, 2, true, 480)}),
        gameOf("2026-12-01T09:00:00.000Z", {timed(0, 0, false, 300)}),
    };
    // Games answered by swatches are never pooled with those answered by words.
    games.last().record.style = AnswerStyle::Swatches;
    const QList<DaySummary> days = summarizeDays(games, QTimeZone::utc(), AnswerStyle::Words);
    QCOMPARE(days.size(), 2);
    QCOMPARE(days[0].day, QDate(2026, 12, 1));
    QCOMPARE(days[0].games, 2);
    QCOMPARE(days[0].answers, 33);
    QCOMPARE(days[0].right, 32);
    // Must equal the effect of the two games' answers taken together, not a mean of two effects
    // worked out game by game.
    QCOMPARE(days[0].effect.effectMs, summarizeEffect(day1a + day1b).effectMs);
    QVERIFY(days[0].effect.effectIntervalMs);
    QCOMPARE(days[1].day, QDate(2026, 12, 3));
    // Two right answers, 450 and 480 ms, have their median halfway, at 465. With one answer for
    // each condition there is an effect but no interval.
    QCOMPARE(days[1].medianRightMs, 465.0);
    QVERIFY(!days[1].effect.effectIntervalMs);

    // A game late in the evening in Tokyo belongs to the next day there.
    const QList<DaySummary> tokyo = summarizeDays(games, QTimeZone("Asia/Tokyo"), AnswerStyle::Words);
    // Tokyo is nine hours ahead, so 23:30 UTC on 1 December is 08:30 on the 2nd there. The two
    // games pooled in UTC part into two days, and with the 3rd that makes three.
    QCOMPARE(tokyo.size(), 3);
    QCOMPARE(tokyo[1].day, QDate(2026, 12, 2));
    QCOMPARE(tokyo[1].games, 1);
}

namespace {

/// Every figure of a day the history page shows or could show.
QStringList figuresOf(const QList<DaySummary> &days)
{
    // Seventeen digits keep the exact double, so figures that differ only in the last bit give
    // different text; a missing value is a dash and cannot pass for zero.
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
        // The prefix makes SQLite describe how it would run the statement instead of running it.
        query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
        // One value for each question mark, because the driver refuses a statement with too few or
        // too many bound values.
        for (qsizetype n = statement.count(QLatin1Char('?')); n > 0; --n)
            query.addBindValue(QStringLiteral("2026-11-02T00:00:00.000Z"));
        if (!query.exec())
            return query.lastError().text();
        // Column 3 of a plan row is its description; the columns before it only number the steps.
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
    // A fixed seed, so each call gives the same list and a test can compare stored games with a
    // fresh copy.
    QRandomGenerator random(7);
    for (int n = 0; n < 120; ++n) {
        // The starts are drawn at random, so the list is not in order of time: storing it also
        // tests that reading sorts by start and not by insertion.
        const QDateTime started = first.addSecs(qint64(random.bounded(40 * 24 * 3600)));
        // The rules for stopped, short and unstyled games use 9, 11 and 7, so the traits fall on
        // different games and meet only now and then. With n = 4 a game is stopped, with n = 3 it
        // has 12 answers, with n = 7 it has no style.
        const GameOutcome outcome = n % 9 == 4 ? GameOutcome::Stopped : GameOutcome::Finished;
        StoredGame game = sampleGame(n + 1, started, quint32(100 + n), outcome, n % 11 == 3 ? 12 : QuizGame::QuestionsPerGame);
        // Indexes 2 and 3 exist in the short games too, which have 12 answers.
        game.record.answers[2].reactionMs = 90;    // an anticipation
        game.record.answers[3].reactionMs = 61000; // a player who turned away
        if (n % 7 == 0)
            game.record.style.reset(); // kept before styles were recorded
        games << game;
    }
    return games;
}

} // namespace

// Each day's figures read from the range's rows are those of its games pooled
// in memory: the same counts, medians and intervals, to the last bit.
void TestGameHistory::dayFiguresOfARangeAreThoseOfItsGamesAlone_data()
{
    // An invalid date leaves that end of the range open.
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

// Compares the figures read from the file with those pooled from the same games in memory, first
// with the day tallies in use and then where they cannot be written.
void TestGameHistory::dayFiguresOfARangeAreThoseOfItsGamesAlone()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QByteArray, zone);
    const QTimeZone timeZone(zone);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const QList<StoredGame> games = spreadGames();
    const QList<std::optional<AnswerStyle>> styles = {AnswerStyle::Words, AnswerStyle::Swatches, std::nullopt};
    // The reference: summarises the days of the full list and only then cuts to the range, so a
    // game near the edge is first placed on its day in the given zone.
    const auto expectedOf = [&](std::optional<AnswerStyle> style, const QTimeZone &in) {
        QList<DaySummary> expected = summarizeDays(games, in, style);
        expected.removeIf([&](const DaySummary &day) { return (from.isValid() && day.day < from) || (to.isValid() && day.day > to); });
        return expected;
    };
    {
        // The first look tallies the days of the games stored so far; each game
        // stored after it brings its day's tally up to date.
        SqlGameHistory history(path);
        const qsizetype half = games.size() / 2;
        for (const StoredGame &game : games.first(half))
            QVERIFY(history.store(game));
        // The result is not needed; the call is made for the tallies it writes, so that the second
        // half of the games has tallies to update.
        history.dayFigures(from, to, timeZone, AnswerStyle::Words);
        // Only the zone asked for has been tallied.
        QCOMPARE(sqlOn(path, {QStringLiteral("SELECT zone FROM tallied_zones")}), QString::fromLatin1(zone));
        for (const StoredGame &game : games.mid(half))
            QVERIFY2(history.store(game), qPrintable(history.state().problem));
        // The first look asked for words only, yet the other style and the games without one must
        // be right as well.
        for (const std::optional<AnswerStyle> &style : styles)
            QCOMPARE(figuresOf(history.dayFigures(from, to, timeZone, style)), figuresOf(expectedOf(style, timeZone)));
        // The count takes in stopped games and those without a style, which the figures for words
        // leave out.
        QCOMPARE(history.gameCount(), qint64(games.size()));
    }
    // Guards against comparing empty lists: the ranges with a start in 2026 must hold at least
    // three days. The row in 2027 is meant to be empty.
    if (from.isValid() && from.year() < 2027)
        QVERIFY(expectedOf(AnswerStyle::Words, timeZone).size() >= 3);
    // While another program holds the file the tallies cannot be written: the
    // figures are read from the answers, and are the same.
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    holder.setDatabaseName(path);
    QVERIFY(holder.open());
    // Takes the write lock at once instead of at the first write. In WAL mode others can still
    // read, so the history below opens read-only and can still give figures.
    QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
    {
        SqlGameHistory held(path);
        QCOMPARE(held.state().access, HistoryState::Access::ReadOnly);
        // A zone not looked at before, so there are no tallies for it that could supply the
        // figures.
        const QTimeZone untallied("Pacific/Auckland");
        for (const std::optional<AnswerStyle> &style : styles)
            QCOMPARE(figuresOf(held.dayFigures(from, to, untallied, style)), figuresOf(expectedOf(style, untallied)));
    }
    QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
    holder.close();
    // The variable still refers to the connection, and removeDatabase needs that reference gone
    // first.
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

// The page's ranges read their games through the start index and sort nothing:
// the work and the memory follow the rows of the range, not the history.
void TestGameHistory::dayFiguresReadOnlyTheRangeThroughTheStartIndex_data()
{
    // These flags say only whether the statement has a limit at that end; a plan needs no real
    // dates.
    QTest::addColumn<bool>("from");
    QTest::addColumn<bool>("to");
    QTest::newRow("7 or 30 days, open to the future") << true << false;
    QTest::newRow("a closed range") << true << true;
    QTest::newRow("every day") << false << false;
}

// Asserts on SQLite's own plan, not on timings, so the result does not depend on the machine or on
// how many games there are.
void TestGameHistory::dayFiguresReadOnlyTheRangeThroughTheStartIndex()
{
    QFETCH(bool, from);
    QFETCH(bool, to);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        SqlGameHistory history(path);
        // The history is closed after this block, and the plans are then read through a separate
        // connection.
        for (const StoredGame &game : spreadGames().first(20))
            QVERIFY(history.store(game));
    }
    const auto [games, times] = SqlGameHistory::dayFiguresStatements(from, to);
    for (const QString &statement : {games, times}) {
        const QString plan = queryPlan(path, statement);
        // SQLite names a temporary b-tree in the plan when it has to sort or group rows by itself,
        // which would hold the range's rows in memory.
        QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
        QVERIFY2(plan.contains(QLatin1String("INDEX games_by_start")), qPrintable(plan));
        // Required for the row without limits too, so that statement must also carry a lower bound
        // on the start. The text ends before the closing bracket, so it also matches a plan that
        // adds an upper bound.
        QVERIFY2(plan.contains(QLatin1String("SEARCH g USING INDEX games_by_start (started_utc>?")), qPrintable(plan));
        // Each game's answers are found by their key, never by reading the table.
        QVERIFY2(plan.contains(QLatin1String("SEARCH a USING INDEX sqlite_autoindex_answers_1 (game_id=?)")), qPrintable(plan));
        QVERIFY2(!plan.contains(QLatin1String("SCAN a")), qPrintable(plan));
    }
    // Where the days are tallied, a range is one search of the tallies' key.
    const QString plan = queryPlan(path, SqlGameHistory::talliedDaysStatement());
    // The full key is used: zone and style by equality, then the day as a range. A changed column
    // order in that key would break this.
    QVERIFY2(plan.contains(QLatin1String("SEARCH day_tallies USING INDEX sqlite_autoindex_day_tallies_1 (zone=? AND style=? AND day>? AND day<?)")),
             qPrintable(plan));
    QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
}

// A game at a time, oldest first, with every field and answer as written; a
// visitor that stops is given no further game.
void TestGameHistory::gamesAreHandedOverOneAtATimeInTheOrderTheyStarted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    SqlGameHistory history(path);
    QList<StoredGame> games = spreadGames().first(12);
    // Without answers there is nothing to join to, so this game would be lost if only games with
    // answers were read.
    games[5].record.answers.clear(); // a game stopped before its first answer
    games[5].record.outcome = GameOutcome::Stopped;
    for (const StoredGame &game : games)
        QVERIFY(history.store(game));
    // Puts the expected list in order of start; the games were stored in the order they were
    // drawn.
    std::stable_sort(games.begin(), games.end(),
                     [](const StoredGame &a, const StoredGame &b) { return a.startedUtc < b.startedUtc; });

    QList<StoredGame> visited;
    QVERIFY(history.forEachGame([&visited](const StoredGame &game) {
        visited << game;
        return true;
    }));
    QCOMPARE(fieldsOf(visited), fieldsOf(games));

    int calls = 0;
    // The visitor returns false on its third call. Three calls show that the walk ended there, and
    // the false result tells the caller it was cut short.
    QVERIFY(!history.forEachGame([&calls](const StoredGame &) { return ++calls < 3; }));
    QCOMPARE(calls, 3);
}

// The open looks at each table's first pages, not at every page of a history
// that grows for years: damage beyond them is found by the write that meets
// it, which keeps the file aside as the open would and writes to a new one.
void TestGameHistory::openingReadsTheTablesFirstPagesOnlyAndAWriteFindsDamage_data()
{
    // The page is counted from the end because the file's size is known only once the games are
    // stored.
    QTest::addColumn<int>("page"); // from the end; 0: none; -1: the middle one
    QTest::addColumn<bool>("keptAside");
    QTest::newRow("sound") << 0 << false;
    QTest::newRow("a page amid the answers, which no write reaches") << -1 << false;
    QTest::newRow("the last page, where the next game goes") << 1 << true;
}

// Overwrites one page of a closed file, then checks that opening stays quiet and that only a write
// meeting the damage moves the file aside.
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
    // Moves what is in the write-ahead log into the main file and then gives up the log. Otherwise
    // a good copy of a page in the log could hide the damage done to the file.
    QCOMPARE(sqlOn(path, {QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), QStringLiteral("PRAGMA journal_mode = DELETE")}),
             QStringLiteral("delete"));
    const qint64 size = QFileInfo(path).size();
    // More than 40 pages of 4096 bytes, so the middle page lies well beyond the first ones that
    // the open reads.
    QVERIFY(size > 40 * 4096);
    if (page != 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Both positions are the start of a page. The integer division rounds down to a whole
        // page: in a file of 101 pages the middle one starts at 50 * 4096 = 204800.
        QVERIFY(file.seek(page > 0 ? size - page * 4096 : size / 4096 / 2 * 4096));
        file.write(QByteArray(4096, '\xA5'));
    }
    // SQLite's own check confirms that the overwritten page really is damage, and that the
    // untouched file is sound.
    const QString checked = sqlOn(path, {QStringLiteral("PRAGMA quick_check")});
    QCOMPARE(checked == QLatin1String("ok"), page == 0);

    // Opens writable and without a notice in all three cases, damaged or not.
    SqlGameHistory history(path);
    QCOMPARE(history.state().access, HistoryState::Access::Writable);
    QVERIFY2(history.state().notice.isEmpty(), qPrintable(history.state().notice));
    // Starts later than the other games and is added last, so its rows go to the end of the
    // tables, where the last page was overwritten. The store succeeds even then, in a new file.
    QVERIFY(history.store(sampleGame(500, utc("2027-01-01T00:00:00.000Z"), 500)));
    QCOMPARE(history.state().notice.contains(QStringLiteral("壊れていた")), keptAside);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("history.sqlite.damaged-*")}).size(), keptAside ? 1 : 0);
    // The new file holds only the game just stored; otherwise it joins the 120 already there,
    // making 121.
    QCOMPARE(history.gameCount(), keptAside ? 1 : qint64(games.size()) + 1);
}

// Nothing of the history is opened before a game has ended; each ended game is
// handed over once, and a game the history refused goes with the next one.
void TestGameHistory::keeperOpensOnceAGameHasEndedAndRetriesWhatWasRefused()
{
    // Declared before the keeper, so it is destroyed after it: the history the keeper owns writes
    // to this list through a pointer.
    QStringList log;
    int opened = 0;
    // The factory ignores the path, so nothing on disk is touched, and it counts how often the
    // keeper asks for a history.
    HistoryKeeper keeper(QStringLiteral("/nowhere/history.sqlite"), [&](const QString &) {
        ++opened;
        return std::make_unique<RecordingHistory>(&log);
    });
    AnswerLog answers;
    answers.beginGame(false, AnswerStyle::Words, InkPalette::Design);
    answers.add(timed(0, 0, true, 500));
    // The game is still going on, so the keeper has nothing to hand over and does not open the
    // history.
    keeper.keepEndedGames(answers);
    QCOMPARE(opened, 0);

    answers.endGame(GameOutcome::Stopped);
    RecordingHistory::full = true;
    // The second call has no new game, yet it offers the refused one again; the history opened for
    // the first try is used for both.
    keeper.keepEndedGames(answers);
    keeper.keepEndedGames(answers);
    QCOMPARE(opened, 1);
    QCOMPARE(log, QStringList({"refused 1 words 1", "refused 1 words 1"}));

    log.clear();
    RecordingHistory::full = false;
    answers.beginGame(true, AnswerStyle::Swatches, InkPalette::Design);
    // Called while the second game is being played: the waiting first game is stored, and the
    // running one is not touched.
    keeper.keepEndedGames(answers);
    QCOMPARE(log, QStringList({"stored 1 words 1"}));
    answers.add(timed(1, 2, true, 600));
    answers.add(timed(1, 2, false, 700));
    answers.endGame(GameOutcome::Finished);
    // The repeated call adds no line to the log: a stored game is not offered again.
    keeper.keepEndedGames(answers);
    keeper.keepEndedGames(answers);
    QCOMPARE(log, QStringList({"stored 1 words 1", "stored 2 swatches 2"}));
    QCOMPARE(opened, 1);

    // A game the history keeps refusing does not hold back the next one.
    log.clear();
    RecordingHistory::refused = 3;
    for (int game = 3; game <= 4; ++game) {
        answers.beginGame(false, AnswerStyle::Words, InkPalette::Design);
        answers.endGame(GameOutcome::Stopped);
        keeper.keepEndedGames(answers);
    }
    // Game 3 is refused when it ends. When game 4 ends, 3 is tried first and refused again, and
    // then 4 is stored all the same.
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
        // Gives the file one game, numbered 7, which can be read while the lock is held.
        QVERIFY(history.store(sampleGame(7, utc("2026-11-01T10:00:00.000Z"), 7)));
    } else {
        // The file stays at version 1 here, so the keeper's history has a migration to do as well
        // as games to write.
        QStringList statements = QString::fromUtf8(fileBytes(QStringLiteral(FIXTURES_DIR "/history-v1.sql"))).split(QLatin1Char('\n'));
        statements.removeIf([](const QString &line) { return line.isEmpty() || line.startsWith(QLatin1String("--")); });
        sqlOn(path, statements);
    }
    // Read before the lock is taken, because a file with a rollback journal cannot be read while
    // it is held.
    const QString before = sqlOn(path, {QStringLiteral("SELECT group_concat(run_game) FROM games")});
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery holding(other);
        // In WAL mode this keeps out other writers only; with a rollback journal it keeps out
        // readers too. The update leaves the values as they are and only makes the transaction one
        // that has written.
        QVERIFY(holding.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(holding.exec(QStringLiteral("UPDATE games SET run_game = run_game")));

        HistoryKeeper keeper(path, [](const QString &at) { return std::make_unique<SqlGameHistory>(at); });
        AnswerLog log;
        for (int game = 1; game <= 2; ++game) {
            log.beginGame(false, AnswerStyle::Words, InkPalette::Design);
            log.add(timed(0, 0, true, 500));
            log.endGame(GameOutcome::Finished);
            keeper.keepEndedGames(log);
            const HistoryState state = keeper.history().state();
            // Each game that ends under the lock joins those already waiting: one, then two.
            QCOMPARE(keeper.waitingGames(), game);
            // Only says that the history is not writable, since what is still possible differs
            // between the two journal modes.
            QVERIFY(state.access != HistoryState::Access::Writable);
            QVERIFY2(state.problem.contains(QStringLiteral("ほかのプログラムが使っています")), qPrintable(state.problem));
        }
        // In WAL mode the earlier game can be read beside the open transaction; the two waiting
        // ones are not in the file yet.
        if (wal)
            QCOMPARE(keeper.history().games().size(), 1);

        QVERIFY(holding.exec(QStringLiteral("ROLLBACK")));
        // Tries the waiting games again without another game having to end. The lock must be gone
        // first, hence the rollback before it.
        keeper.storeWaitingGames();
        QCOMPARE(keeper.waitingGames(), 0);
        QCOMPARE(keeper.history().state().access, HistoryState::Access::Writable);
        // The keeper lets go of the file, and then the query and connection are ended, before the
        // block closes and the connection's name is removed.
        keeper.close();
        holding.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    // The two games follow those that were there, in the order they ended: 7,1,2 for the WAL file
    // and 1,2,1,2 for the version 1 file.
    QCOMPARE(sqlOn(path, {QStringLiteral("SELECT group_concat(run_game) FROM games")}), before + QStringLiteral(",1,2"));
}

// Runs the tests with a core application, so no display is needed. The include below brings in the
// meta-object code that a Q_OBJECT class defined in a source file requires.
QTEST_GUILESS_MAIN(TestGameHistory)
#include "tst_gamehistory.moc"
