/*
 * Keeps games and measurement sessions in one SQLite file through Qt SQL. Construction runs open,
 * which settles whether the file is unavailable, readable or writable; later calls depend on that
 * access and on m_version, the schema version of the file. Stores run in a transaction under
 * writeWithRecovery, which can start a new file once if SQLite reports damage, and a finished game
 * refreshes its day's tallies in the same transaction. Readers join parent and child rows in one
 * ordered pass and hand over one record at a time. Day figures come from stored tallies where the
 * zone has them, otherwise from the answers.
 */
#include "SqlGameHistory.h"

#include "HistoryDays.h"
#include "HistorySchema.h"
#include "ReactionStats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QtEndian>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <map>

#include <unistd.h>

namespace pekarun {

namespace {

// SQLite's primary result codes, which the driver gives as the native error code.
constexpr int BusyWaitMs = 100;

enum SqliteCode { Perm = 3, Busy = 5, Locked = 6, ReadOnly = 8, IoErr = 10, Corrupt = 11, Full = 13, CantOpen = 14, NotADb = 26 };

int primaryCode(const QSqlError &error)
{
    // Extended result codes keep the primary code in their low byte: 517, a kind of busy, gives
    // 517 & 0xff = 5. An error without a native code gives 0, which matches none of the codes
    // above.
    return error.nativeErrorCode().toInt() & 0xff;
}

// A true result lets callers move the file aside and start a new one, so passing troubles such as
// a busy file or a full disk must not be added here.
bool isDamage(const QSqlError &error)
{
    const int code = primaryCode(error);
    return code == Corrupt || code == NotADb;
}

QString reason(const QSqlError &error)
{
    QString why;
    switch (primaryCode(error)) {
    case Full:
        why = QStringLiteral("ディスクがいっぱいです");
        break;
    case Perm:
    case ReadOnly:
        why = QStringLiteral("書き込みが許されていません");
        break;
    case CantOpen:
        why = QStringLiteral("ファイルを開けません（フォルダに書き込めないなど）");
        break;
    case Busy:
    case Locked:
        why = QStringLiteral("ほかのプログラムが使っています");
        break;
    case IoErr:
        why = QStringLiteral("読み書きに失敗しました");
        break;
    case Corrupt:
    case NotADb:
        why = QStringLiteral("ファイルが壊れています");
        break;
    default:
        why = QStringLiteral("SQLite のエラーです");
        break;
    }
    // The driver's text fills in when the database gave none, as with an error raised before
    // SQLite was reached.
    const QString detail = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return QStringLiteral("%1（%2）").arg(why, detail);
}

bool looksLikeSqlite(const QString &path)
{
    QFile file(path);
    // SQLite takes a missing or empty file for a new database, so neither is foreign.
    if (!file.exists() || file.size() == 0)
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return true; // let SQLite say why it cannot be opened
    // The length is given because the 16-byte signature ends in a zero byte, which belongs to the
    // comparison. A file shorter than that cannot match.
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString outcomeText(GameOutcome outcome)
{
    return outcome == GameOutcome::Finished ? QStringLiteral("finished") : QStringLiteral("stopped");
}

// Text that outcomeText does not write gives nullopt, and forEachGame then leaves the game out.
std::optional<GameOutcome> outcomeFrom(const QString &text)
{
    if (text == QLatin1String("finished"))
        return GameOutcome::Finished;
    if (text == QLatin1String("stopped"))
        return GameOutcome::Stopped;
    return std::nullopt;
}

std::optional<QuizColor> colorFrom(const QString &word)
{
    // The list is built once in QuizColor order, so a word's index in it is its colour.
    static const QStringList words = [] {
        QStringList list;
        for (QuizColor color = 0; color < QuizColor(QuizColors.size()); ++color)
            list << ColorWord(color);
        return list;
    }();
    const qsizetype index = words.indexOf(word);
    return index < 0 ? std::nullopt : std::optional<QuizColor>(QuizColor(index));
}

// The NULL is typed and binds as SQL NULL, so an unknown style or palette is stored as absent
// rather than as empty text.
QVariant nullable(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

/// The text as a value for a NOT NULL column: SQLite takes a null string for NULL.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QString zoneKey(const QTimeZone &zone)
{
    // Tallies are keyed by the zone's id, and retallyDayOf builds the zone again from this text.
    return QString::fromUtf8(zone.id());
}

// Little-endian doubles, so that a file moved to another machine reads the same.
QByteArray timesBlob(const QList<double> &times)
{
    // Eight bytes for a time and no header: three times make 24 bytes. The bytes start
    // uninitialized because the loop writes them all.
    QByteArray blob(times.size() * qsizetype(sizeof(double)), Qt::Uninitialized);
    for (qsizetype i = 0; i < times.size(); ++i)
        qToLittleEndian(times[i], blob.data() + i * qsizetype(sizeof(double)));
    return blob;
}

QList<double> timesFrom(const QByteArray &blob)
{
    QList<double> times;
    times.reserve(blob.size() / qsizetype(sizeof(double)));
    // Bytes at the end that do not fill a double are ignored: a blob of 20 bytes gives two times
    // and drops four bytes.
    for (qsizetype at = 0; at + qsizetype(sizeof(double)) <= blob.size(); at += qsizetype(sizeof(double)))
        times << qFromLittleEndian<double>(blob.constData() + at);
    return times;
}

const QString SessionNotWritten = QStringLiteral("この測定を履歴に書き込めませんでした");

/// Runs one statement; the driver's own transaction calls lose SQLite's error code.
QSqlError execute(const QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    // The result of exec is not needed, since lastError is invalid after a success and callers
    // test that.
    query.exec(statement);
    return query.lastError();
}

} // namespace

// The object's address makes the connection name unique among living histories, so a second
// history on another thread gets a connection of its own. A failed open does not stop
// construction; it shows in state().
SqlGameHistory::SqlGameHistory(const QString &path)
    : m_path(path)
    , m_connection(QStringLiteral("pekarun-history-%1").arg(quintptr(this)))
{
    open();
}

SqlGameHistory::~SqlGameHistory()
{
    disconnect();
}

QSqlDatabase SqlGameHistory::database() const
{
    // The false keeps Qt from opening a closed connection by itself; only connect decides the mode
    // in which the file is opened.
    return QSqlDatabase::database(m_connection, false);
}

// Registers and opens m_connection in the given mode. The name can serve one connection at a time,
// so callers that change mode call disconnect first. A failed open removes the name again.
QSqlError SqlGameHistory::connect(Mode mode)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!db.isValid())
        return QSqlError(QStringLiteral("SQLite のドライバーがありません（Debian の libqt6sql6-sqlite）"), {}, QSqlError::ConnectionError);
    // This runs on the window thread: wait for another copy of the game to
    // finish the one game it writes, never for a program that holds the file
    // longer. Whatever could not be written is tried again later.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyWaitMs);
    // The path is fully encoded so that a question mark or percent sign in a folder name is not
    // read as part of the URI's own syntax.
    if (mode == Mode::Immutable) {
        // Without locks or journal: the only way to read where neither can be used.
        db.setDatabaseName(QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        // Without QSQLITE_OPEN_URI the whole text, with its immutable parameter, would be taken as
        // a file name.
        options += QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
    } else {
        db.setDatabaseName(m_path);
        if (mode == Mode::ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        disconnect();
        return error;
    }
    return {};
}

// Opens the file for reading without changing it. An ordinary read-only connection is tried first,
// and the immutable mode is kept for files whose journal cannot be used, because that mode takes
// no notice of other writers.
QSqlError SqlGameHistory::connectForReading()
{
    if (const QSqlError error = connect(Mode::ReadOnly); error.isValid())
        return error;
    QSqlError error;
    {
        // SQLite can put off touching the file until the first statement, so an open that
        // succeeded proves little. Reading user_version forces a real read. The block ends the
        // query before disconnect removes its connection.
        QSqlQuery query(database());
        if (query.exec(QStringLiteral("PRAGMA user_version")))
            return {};
        error = query.lastError();
    }
    disconnect();
    // A journal or its shared memory the player cannot write, or cannot create in the folder.
    const int code = primaryCode(error);
    // Only these codes point to a lack of permission. Busy or damaged files must not be read as
    // immutable, so their error goes back to the caller.
    if (code != ReadOnly && code != CantOpen && code != Perm)
        return error;
    if (const QSqlError immutable = connect(Mode::Immutable); immutable.isValid())
        return immutable;
    // setReadOnly uses this to warn that games still in the -wal file may not be shown.
    m_immutable = true;
    return {};
}

void SqlGameHistory::disconnect()
{
    // This check makes a second call harmless, so failure paths and the destructor can call it
    // without knowing whether a connection exists.
    if (!QSqlDatabase::contains(m_connection))
        return;
    // No query on this connection may still be alive here: removeDatabase expects the connection
    // to be out of use, which is why callers keep their queries in inner blocks.
    database().close();
    QSqlDatabase::removeDatabase(m_connection);
}

// Ends with no connection at all, so methods that read must test for Unavailable before they ask
// for the database.
void SqlGameHistory::setUnavailable(const QString &problem)
{
    m_state.access = HistoryState::Access::Unavailable;
    m_state.problem = problem;
    disconnect();
}

// Moves the current file out of the way under a new name so that m_path is free for a fresh one.
// On failure the state is already set to Unavailable and the caller only has to return; on success
// the notice tells the player where the old file went.
bool SqlGameHistory::keepAside(const QString &kind, const QString &why)
{
    // The connection goes first, so that SQLite does not hold the files while they are renamed.
    disconnect();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = QStringLiteral("%1.%2-%3").arg(m_path, kind, stamp);
    // Two files put aside within the same second would share a name. The second one gets -2 at its
    // end, the next -3, until a free name is found.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = QStringLiteral("%1.%2-%3-%4").arg(m_path, kind, stamp).arg(n);
    // QFile::rename refuses to overwrite, so a file that took the name in the meantime is not
    // lost.
    if (!QFile::rename(m_path, aside)) {
        setUnavailable(QStringLiteral("履歴ファイル %1 は%2が、別の名前に移せません").arg(QDir::toNativeSeparators(m_path), why));
        return false;
    }
    // The journal belongs to the file: left behind, SQLite would apply it to the new one.
    for (const QString &journal : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(m_path + journal))
            QFile::rename(m_path + journal, aside + journal);
    }
    m_state.notice = QStringLiteral("それまでの履歴ファイルは%1ため、%2 として残し、新しい履歴を始めました。")
                         .arg(why, QDir::toNativeSeparators(aside));
    return true;
}

// Reads the file's version and, when probe is set, looks for damage by fetching one row through
// every table and index. The returned error is invalid when nothing wrong was met.
QSqlError SqlGameHistory::checkFile(int *version, bool probe) const
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return query.lastError();
    *version = query.value(0).toInt();
    // The version has been handed over by now. A version outside the known range ends the check
    // here, as open leaves such a file as it is.
    if (!probe || *version < 0 || *version > HistoryVersion)
        return {};
    // The root and first leaf of each table, never the whole file: a check of
    // every page grows with the history and this runs on the window thread.
    // Damage further in shows when a write reaches it (see store).
    const auto quoted = [](QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
    // The statements are collected first, because running one on the same query would end the
    // listing that is being read.
    QStringList probes;
    if (!query.exec(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_schema WHERE type IN ('table', 'index')")))
        return query.lastError();
    while (query.next()) {
        const QString table = quoted(query.value(2).toString());
        // NOT INDEXED makes SQLite go through the table itself and INDEXED BY through the named
        // index, so damage in one is not hidden by reading the other. For an index, tbl_name is
        // the table it belongs to.
        probes << (query.value(0).toString() == QLatin1String("table")
                       ? QStringLiteral("SELECT * FROM %1 NOT INDEXED LIMIT 1").arg(table)
                       : QStringLiteral("SELECT 1 FROM %1 INDEXED BY %2 LIMIT 1").arg(table, quoted(query.value(1).toString())));
    }
    for (const QString &probeStatement : std::as_const(probes)) {
        if (!query.exec(probeStatement))
            return query.lastError();
    }
    return {};
}

// Returns the reason why the file cannot be written, or an empty text when no barrier was found.
// It asks the system for permissions and writes nothing.
QString SqlGameHistory::writeBarrier() const
{
    // Root passes every such check; a read-only file system stops root too.
    const auto writable = [](const QString &path) { return ::access(QFile::encodeName(path).constData(), W_OK) == 0; };
    // The journal and its shared memory are checked too: a database file the player may write is
    // still unwritable if those beside it belong to someone else.
    for (const QString &file : {m_path, m_path + QStringLiteral("-wal"), m_path + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(file) && !writable(file))
            return QStringLiteral("%1 に書き込む権限がありません").arg(QDir::toNativeSeparators(file));
    }
    // SQLite makes and removes the journal beside the file.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!writable(folder))
        return QStringLiteral("フォルダ %1 に書き込む権限がありません").arg(QDir::toNativeSeparators(folder));
    return {};
}

// The connection made by connectForReading stays open, as reads go on through it in this state.
void SqlGameHistory::setReadOnly(const QString &problem)
{
    m_state.access = HistoryState::Access::ReadOnly;
    m_state.problem = problem;
    // An immutable connection does not look into the -wal file, so the player is told that the
    // last games may be in there.
    if (m_immutable && QFileInfo::exists(m_path + QStringLiteral("-wal")))
        m_state.problem += QStringLiteral("最後に書かれたゲームは %1 にあり、表示できないことがあります。")
                               .arg(QDir::toNativeSeparators(m_path + QStringLiteral("-wal")));
}

// Decides the access for the life of this object, in the order folder, file type, permissions,
// signature, a read-only look at the version and damage, and last the opening for writing. Every
// way out sets m_state, directly or through keepAside. A file that is missing, empty or moved
// aside skips the read-only look and is created by the migration.
void SqlGameHistory::open()
{
    const QFileInfo file(m_path);
    if (!QDir().mkpath(file.absolutePath()))
        return setUnavailable(QStringLiteral("フォルダ %1 を作れません").arg(QDir::toNativeSeparators(file.absolutePath())));
    // A folder, a pipe or a device at the path is not ours to open or move.
    if (file.exists() && !file.isFile())
        return setUnavailable(QStringLiteral("%1 はふつうのファイルではありません").arg(QDir::toNativeSeparators(m_path)));
    // A file that does not exist yet has no permissions to ask about; if its folder refuses it,
    // the opening for writing reports that.
    const QString barrier = file.exists() ? writeBarrier() : QString();
    if (barrier.isEmpty() && !looksLikeSqlite(m_path) && !keepAside(QStringLiteral("not-sqlite"), QStringLiteral("SQLite のファイルではなかった")))
        return;
    // Read-only first: a file that is not ours to change must not change, not even by a checkpoint.
    if (QFileInfo(m_path).size() > 0) {
        int version = 0;
        // A newer or foreign version, or a write barrier, ends below in setReadOnly with this
        // connection kept.
        QSqlError error = connectForReading();
        // Damage is looked for only where a damaged file could be moved aside and replaced.
        if (!error.isValid())
            error = checkFile(&version, barrier.isEmpty());
        m_version = version;
        if (!error.isValid() && version > HistoryVersion)
            return setReadOnly(QStringLiteral("履歴は新しい版のペカルンで作られています（版 %1）。変更しないよう、読むだけにします。").arg(version));
        if (!error.isValid() && version < 0)
            return setReadOnly(QStringLiteral("履歴ファイルの版（版 %1）はペカルンのものではありません。変更しないよう、読むだけにします。").arg(version));
        if (!error.isValid() && !barrier.isEmpty())
            return setReadOnly(QStringLiteral("履歴に書き込めません（%1）。読むだけにします。").arg(barrier));
        // The read-only connection has served its purpose, and its name is needed for the next
        // one.
        disconnect();
        // Damage alone is not enough: without permission to write, the file could not be replaced,
        // so it stays and the history is unavailable.
        const bool replaceable = isDamage(error) && barrier.isEmpty();
        if (replaceable && !keepAside(QStringLiteral("damaged"), QStringLiteral("壊れていた")))
            return;
        if (error.isValid() && !replaceable)
            return setUnavailable(reason(error));
    }
    // Reached for a new or empty file, one just moved aside, and one that was read without error
    // and may be written.
    if (const QSqlError error = connect(Mode::ReadWrite); error.isValid())
        return setUnavailable(reason(error));

    if (const QString problem = prepareForWriting(); !problem.isEmpty()) {
        // Busy or full now, perhaps not at the next game: show what can be read meanwhile.
        disconnect();
        int version = 0;
        // The version is read again without probing, since the migration may have got through some
        // of its steps before it failed. A file of size 0 has nothing to show.
        if (QFileInfo(m_path).size() > 0 && !connectForReading().isValid() && !checkFile(&version, false).isValid()) {
            m_version = version;
            return setReadOnly(QStringLiteral("履歴に書き込めません：%1。読むだけにします。").arg(problem));
        }
        return setUnavailable(problem);
    }
    // prepareForWriting has migrated the file, so readers may use the columns of the current
    // version.
    m_version = HistoryVersion;
    m_state.access = HistoryState::Access::Writable;
}

QString SqlGameHistory::prepareForWriting()
{
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // WAL: a killed writer never leaves the file half written, and readers do not wait for it.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next())
        return reason(query.lastError());
    if (query.value(0).toString() != QLatin1String("wal"))
        return QStringLiteral("WAL に切り替えられません（%1）").arg(query.value(0).toString());
    // SQLite keeps neither setting in the file, so both must be set at every opening. FULL syncs
    // the journal at each commit, and the cascades in the schema depend on foreign_keys.
    if (!query.exec(QStringLiteral("PRAGMA synchronous = FULL")) || !query.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
        return reason(query.lastError());
    if (const QSqlError error = migrateHistory(db); error.isValid())
        return reason(error);
    return {};
}

// Gives up the current transaction and returns false, so that callers can return its result
// directly. Access stays Writable, because the next write may succeed.
bool SqlGameHistory::writeFailed(const QSqlError &error, const QString &what)
{
    // writeWithRecovery reads this afterwards to tell damage from other failures.
    m_lastWriteError = error;
    // If BEGIN itself failed there is no transaction, and the error of this ROLLBACK is ignored.
    execute(database(), QStringLiteral("ROLLBACK"));
    m_state.problem = QStringLiteral("%1：%2").arg(what, reason(error));
    return false;
}

// One attempt at writing a game: the games row, its answers and the day tallies it touches, all in
// one transaction. A failure at any point undoes the lot, so no game is kept with part of its
// answers.
bool SqlGameHistory::storeOnce(const StoredGame &game)
{
    if (m_state.access != HistoryState::Access::Writable)
        return false;
    QSqlDatabase db = database();
    // Taking the write lock at the start means that a busy file is met here, before any row is
    // written.
    if (const QSqlError error = execute(db, QStringLiteral("BEGIN IMMEDIATE")); error.isValid())
        return writeFailed(error);
    {
        QSqlQuery insertGame(db);
        insertGame.prepare(QStringLiteral("INSERT INTO games (uid, started_utc, style, palette, run_game, outcome, advanced)"
                                          " VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // The unique index on uid refuses a game whose id is already stored. A game without an id
        // gets a random one.
        insertGame.addBindValue(game.record.id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : game.record.id);
        // UTC text of one fixed form sorts as the times do, and both the range conditions and the
        // ordering rely on that.
        insertGame.addBindValue(game.startedUtc.toUTC().toString(Qt::ISODateWithMs));
        insertGame.addBindValue(nullable(styleName(game.record.style)));
        insertGame.addBindValue(nullable(game.record.palette ? paletteName(*game.record.palette) : QString()));
        insertGame.addBindValue(game.record.number);
        insertGame.addBindValue(outcomeText(game.record.outcome));
        insertGame.addBindValue(int(game.record.advanced));
        if (!insertGame.exec())
            return writeFailed(insertGame.lastError());
        const QVariant gameId = insertGame.lastInsertId();

        QSqlQuery insertAnswer(db);
        insertAnswer.prepare(QStringLiteral(
            "INSERT INTO answers (game_id, question, word, ink, answer, correct, congruent, ticks, reward, reaction_ms,"
            " auto_repeat, counted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // One prepared statement serves all answers: after exec, addBindValue starts again at the
        // first placeholder. The values must follow the order of the column list.
        for (const AnswerRecord &answer : game.record.answers) {
            insertAnswer.addBindValue(gameId);
            insertAnswer.addBindValue(answer.question);
            insertAnswer.addBindValue(ColorWord(answer.word));
            insertAnswer.addBindValue(ColorWord(answer.ink));
            insertAnswer.addBindValue(ColorWord(answer.answered));
            insertAnswer.addBindValue(int(answer.right));
            insertAnswer.addBindValue(int(answer.congruent()));
            insertAnswer.addBindValue(answer.ticks);
            insertAnswer.addBindValue(answer.reward);
            // NULL rather than 0 marks an answer without a time, so that it cannot be taken for a
            // very quick one.
            insertAnswer.addBindValue(answer.reactionMs ? QVariant(*answer.reactionMs) : QVariant(QMetaType::fromType<double>()));
            insertAnswer.addBindValue(int(answer.autoRepeat));
            insertAnswer.addBindValue(int(countsInStatistics(answer)));
            if (!insertAnswer.exec())
                return writeFailed(insertAnswer.lastError());
        }
    }
    // Run after the inserts and before COMMIT, so the recount sees the new game and the tallies
    // never become visible without it.
    if (const QSqlError error = retallyDayOf(game); error.isValid())
        return writeFailed(error);
    if (const QSqlError error = execute(db, QStringLiteral("COMMIT")); error.isValid())
        return writeFailed(error);
    // An earlier failure no longer describes the history once a write has gone through.
    m_state.problem.clear();
    return true;
}

// The counterpart of storeOnce for a measurement. Day tallies cover games only, so none are
// refreshed here.
bool SqlGameHistory::storeSessionOnce(const StoredSession &session)
{
    if (m_state.access != HistoryState::Access::Writable)
        return false;
    QSqlDatabase db = database();
    if (const QSqlError error = execute(db, QStringLiteral("BEGIN IMMEDIATE")); error.isValid())
        return writeFailed(error, SessionNotWritten);
    {
        const SessionInfo &info = session.info;
        const Protocol &protocol = info.protocol;
        QSqlQuery insertSession(db);
        insertSession.prepare(QStringLiteral(
            "INSERT INTO sessions (session_id, participant, session, protocol, words, trials, blocks, congruent, neutral,"
            " practice, fixation_ms, blank_ms, deadline_ms, seed, palette, started_utc, started_local, stopped,"
            " program_version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // The nineteen values are bound in the order of the column list. The seed is widened to 64
        // bits because an unsigned 32-bit value may not fit a signed int. The start is stored
        // twice: in UTC for sorting and ranges, and in the session's local form for reading back.
        for (const QVariant &value : QVariantList{
                 notNull(info.sessionId), notNull(info.participant), info.session, notNull(protocol.name),
                 scriptName(protocol.words), protocol.trials,
                 protocol.blocks, protocol.congruentShare, protocol.neutralShare, protocol.practiceTrials, protocol.fixationMs,
                 protocol.blankMs, protocol.deadlineMs, qint64(info.seed), paletteName(info.palette),
                 info.startedLocal.toUTC().toString(Qt::ISODateWithMs), startedText(info.startedLocal), int(session.stopped),
                 notNull(info.programVersion)})
            insertSession.addBindValue(value);
        if (!insertSession.exec())
            return writeFailed(insertSession.lastError(), SessionNotWritten);
        const QVariant sessionRef = insertSession.lastInsertId();

        QSqlQuery insertTrial(db);
        insertTrial.prepare(QStringLiteral("INSERT INTO trials (session_ref, position, practice, block, trial, condition, word,"
                                           " ink, response, rt_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Positions count from 1 over practice and analysed trials together; they are part of the
        // primary key and restore the order done.
        int position = 0;
        for (const TrialOutcome &outcome : session.outcomes) {
            const Trial &trial = outcome.trial;
            for (const QVariant &value : QVariantList{
                     sessionRef, ++position, int(trial.practice), trial.block, trial.number, conditionName(trial.condition),
                     trial.word, int(trial.ink),
                     outcome.response ? QVariant(int(*outcome.response)) : QVariant(QMetaType::fromType<int>()),
                     outcome.reactionMs ? QVariant(*outcome.reactionMs) : QVariant(QMetaType::fromType<double>())})
                insertTrial.addBindValue(value);
            if (!insertTrial.exec())
                return writeFailed(insertTrial.lastError(), SessionNotWritten);
        }
    }
    if (const QSqlError error = execute(db, QStringLiteral("COMMIT")); error.isValid())
        return writeFailed(error, SessionNotWritten);
    m_state.problem.clear();
    return true;
}

// Runs write and, if it failed because of damage in a file that may be replaced, moves that file
// aside, opens a new one and runs write once more. The callback must therefore be able to run
// twice; the first run's transaction has been rolled back.
bool SqlGameHistory::writeWithRecovery(const std::function<bool()> &write)
{
    // Cleared first, because a write refused for lack of access sets no error and must not be
    // judged by an older one.
    m_lastWriteError = QSqlError();
    if (write())
        return true;
    const QSqlError error = m_lastWriteError;
    // Damage the open did not reach: the file is kept aside as at an open, and the write goes to a new one.
    if (!isDamage(error) || !writeBarrier().isEmpty() || !keepAside(QStringLiteral("damaged"), QStringLiteral("壊れていた")))
        return false;
    // Back to the state before an opening, keeping only the notice that keepAside has just
    // written. If open does not end in Writable, the second write returns false at its access
    // check.
    m_state = HistoryState{HistoryState::Access::Unavailable, {}, m_state.notice};
    open();
    return write();
}

bool SqlGameHistory::store(const StoredGame &game)
{
    return writeWithRecovery([&] { return storeOnce(game); });
}

bool SqlGameHistory::storeSession(const StoredSession &session)
{
    return writeWithRecovery([&] { return storeSessionOnce(session); });
}

// Walks the joined rows and gathers answers until the game's id changes, then hands the finished
// game to visit. Games with an unknown outcome or an unreadable start are left out, and so are
// answers with an unknown colour, while the rest of their game is kept.
bool SqlGameHistory::forEachGame(const std::function<bool(const StoredGame &game)> &visit)
{
    if (m_state.access == HistoryState::Access::Unavailable)
        return false;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // One game's rows after another, in the order the start index gives them:
    // only the game being handed over is in memory.
    // A file of an earlier version, read as it is, lacks the later columns.
    const QString style = m_version >= 2 ? QStringLiteral("g.style") : QStringLiteral("NULL");
    // Constants take the place of columns an older file lacks, so the result has the same column
    // numbers for every version.
    const QString autoRepeat = m_version >= 2 ? QStringLiteral("a.auto_repeat") : QStringLiteral("0");
    const QString idAndPalette = m_version >= 3 ? QStringLiteral("g.uid, g.palette") : QStringLiteral("NULL, NULL");
    if (!query.exec(QStringLiteral("SELECT g.id, g.started_utc, %1, g.run_game, g.outcome, g.advanced,"
                                   " a.question, a.word, a.ink, a.answer, a.correct, a.ticks, a.reward, a.reaction_ms,"
                                   " %2, %3"
                                   " FROM games g LEFT JOIN answers a ON a.game_id = g.id"
                                   " ORDER BY g.started_utc, g.id, a.question")
                        .arg(style, autoRepeat, idAndPalette)))
        return false;
    std::optional<StoredGame> game;
    qint64 gameId = 0;
    bool skipping = false;
    for (bool first = true; query.next(); first = false) {
        const qint64 id = query.value(0).toLongLong();
        // The first flag is needed because gameId starts at 0, which a stored id could equal.
        if (first || id != gameId) {
            if (game && !visit(*game))
                return false;
            // Emptied so that a skipped game cannot cause the one before it to be handed over
            // twice.
            game.reset();
            gameId = id;
            const std::optional<GameOutcome> outcome = outcomeFrom(query.value(4).toString());
            const QDateTime started = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
            // Stays set for the game's remaining rows, which are then passed over below.
            skipping = !outcome || !started.isValid();
            if (skipping)
                continue;
            game.emplace(StoredGame{started.toUTC(), {}});
            game->record.id = query.value(15).toString();
            game->record.style = styleFromName(query.value(2).toString());
            game->record.palette = paletteNamed(query.value(16).toString());
            game->record.number = query.value(3).toInt();
            game->record.outcome = *outcome;
            game->record.advanced = query.value(5).toBool();
        }
        // The left join gives a game without answers a single row with NULL in the answer columns;
        // such a game is still handed over, with an empty list.
        if (skipping || query.value(6).isNull())
            continue;
        const std::optional<QuizColor> word = colorFrom(query.value(7).toString());
        const std::optional<QuizColor> ink = colorFrom(query.value(8).toString());
        const std::optional<QuizColor> answered = colorFrom(query.value(9).toString());
        if (!word || !ink || !answered)
            continue;
        AnswerRecord answer{query.value(6).toInt(), *word, *ink, *answered, query.value(10).toBool(),
                            query.value(11).toInt(), query.value(12).toInt(), std::nullopt};
        if (!query.value(13).isNull())
            answer.reactionMs = query.value(13).toDouble();
        answer.autoRepeat = query.value(14).toBool();
        game->record.answers << answer;
    }
    // next() returns false at the end and on an error alike, so the error is checked before the
    // last game is handed over.
    if (query.lastError().isValid())
        return false;
    // No change of id follows the last game, so it is visited here. An empty history counts as
    // read to the end.
    return !game || visit(*game);
}

qint64 SqlGameHistory::gameCount()
{
    // Zero also stands for a history that could not be read; state() tells the two apart.
    if (m_state.access == HistoryState::Access::Unavailable)
        return 0;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT count(*) FROM games")) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

// Builds the pair of queries that tallyDays reads side by side: counts per game, and the single
// times of right answers. The flags say which bounds will be bound, from before to. Both queries
// share the same conditions on games and the same order, which lets their rows be matched in one
// pass.
std::pair<QString, QString> SqlGameHistory::dayFiguresStatements(bool from, bool to)
{
    QStringList range{QStringLiteral("g.outcome = 'finished'")};
    // Without a first day, a bound every start passes still has SQLite walk the
    // start index rather than read the table and sort it.
    range << (from ? QStringLiteral("g.started_utc >= ?") : QStringLiteral("g.started_utc >= ''"));
    if (to)
        range << QStringLiteral("g.started_utc < ?");
    const QString where = range.join(QStringLiteral(" AND "));
    QStringList words;
    for (QuizColor color = 0; color < QuizColor(QuizColors.size()); ++color)
        words << QLatin1Char('\'') + ColorWord(color) + QLatin1Char('\'');
    const QString colours = words.join(QLatin1Char(','));
    // The answers games() would read, and among them those every statistic takes.
    const QString known = QStringLiteral("a.word IN (%1) AND a.ink IN (%1) AND a.answer IN (%1)").arg(colours);
    // An answer without a time still counts here; one with a time must lie between the floor and
    // the ceiling, both included.
    const QString counts = QStringLiteral("(NOT a.auto_repeat AND (a.reaction_ms IS NULL OR a.reaction_ms BETWEEN %1 AND %2))")
                               .arg(AnticipationFloorMs)
                               .arg(ReactionCeilingMs);
    // Counts per game are summed by SQLite; the rows come in the start index's order, so no sort holds them.
    const QString games = QStringLiteral("SELECT g.id, g.started_utc, coalesce(g.style, ''),"
                                         " total(a.word = a.ink AND %1), total(a.word = a.ink AND %1 AND a.correct),"
                                         " total(a.word <> a.ink AND %1), total(a.word <> a.ink AND %1 AND a.correct),"
                                         " total(NOT %1)"
                                         " FROM games g LEFT JOIN answers a ON a.game_id = g.id AND %2"
                                         " WHERE %3 GROUP BY g.started_utc, g.id ORDER BY g.started_utc, g.id")
                              .arg(counts, known, where);
    // Times only where a median needs them, the condition in the sign: a time that counts is never below the floor.
    const QString times = QStringLiteral("SELECT g.id, CASE WHEN a.word = a.ink THEN a.reaction_ms ELSE -a.reaction_ms END"
                                         " FROM games g JOIN answers a ON a.game_id = g.id"
                                         " WHERE %1 AND %2 AND %3 AND a.correct AND a.reaction_ms IS NOT NULL"
                                         " ORDER BY g.started_utc, g.id")
                              .arg(where, known, counts);
    // total() gives 0 where sum() would give NULL, so a game without answers adds zeros to its
    // day.
    return {games, times};
}

QSqlError SqlGameHistory::tallyDays(QDate from, QDate to, const QTimeZone &zone,
                                    const std::function<void(const QString &style, const DayTally &tally)> &visit)
{
    // The history's own form of a start sorts as its time does, so a day's
    // bounds select its games through the start index.
    QVariantList bounds;
    // The upper bound is the start of the day after to and is excluded. In a zone nine hours ahead
    // of UTC, one day runs from 15:00 UTC of the day before up to, but not including, 15:00 UTC.
    if (from.isValid())
        bounds << dayStartUtc(from, zone).toString(Qt::ISODateWithMs);
    if (to.isValid())
        bounds << dayStartUtc(to.addDays(1), zone).toString(Qt::ISODateWithMs);
    const auto [gamesStatement, timesStatement] = dayFiguresStatements(from.isValid(), to.isValid());
    QSqlQuery games(database());
    games.setForwardOnly(true);
    games.prepare(gamesStatement);
    QSqlQuery times(database());
    times.setForwardOnly(true);
    times.prepare(timesStatement);
    // Both statements have the same placeholders in the same order, so they take the same bounds.
    for (const QVariant &bound : std::as_const(bounds)) {
        games.addBindValue(bound);
        times.addBindValue(bound);
    }
    if (!games.exec())
        return games.lastError();
    if (!times.exec())
        return times.lastError();

    // Each style's day being tallied; the games come in the order they started.
    std::map<QString, DayTally> tallies;
    bool timeWaiting = times.next();
    while (games.next()) {
        const qint64 id = games.value(0).toLongLong();
        const QDateTime started = QDateTime::fromString(games.value(1).toString(), Qt::ISODateWithMs);
        const QString style = notNull(games.value(2).toString());
        const QDate day = started.isValid() ? started.toTimeZone(zone).date() : QDate();
        // A style met for the first time gets a tally with an invalid date, which marks it as
        // having no day yet.
        DayTally &tally = tallies.try_emplace(style, QDate()).first->second;
        // A start in another form may sort out of its day's place; it is left out rather than split a day.
        const bool taken = day.isValid() && (!from.isValid() || day >= from) && (!to.isValid() || day <= to)
            && (!tally.day().isValid() || day >= tally.day());
        if (taken) {
            // A new date closes the style's previous day: it is handed to visit, and an empty
            // tally takes its place.
            if (tally.day() != day) {
                if (tally.day().isValid())
                    visit(style, tally);
                tally = DayTally(day);
            }
            tally.addGame();
            tally.addCounted(true, games.value(3).toInt(), games.value(4).toInt());
            tally.addCounted(false, games.value(5).toInt(), games.value(6).toInt());
            tally.addLeftOut(games.value(7).toInt());
        }
        // The times of a game left out are still read past; otherwise the times query would stay
        // on that game and match none of the later ones.
        for (; timeWaiting && times.value(0).toLongLong() == id; timeWaiting = times.next()) {
            if (taken) {
                const double ms = times.value(1).toDouble();
                // Undoes the sign set in the query: 640 is a congruent answer of 640 ms, -640 an
                // incongruent one of the same length.
                tally.addTimedRight(ms > 0, std::abs(ms));
            }
        }
    }
    if (games.lastError().isValid())
        return games.lastError();
    // The last day of each style has no later date to close it, so it is handed over here. Days
    // ascend within a style, but visits of different styles may be out of date order.
    for (const auto &[style, tally] : tallies) {
        if (tally.day().isValid())
            visit(style, tally);
    }
    return {};
}

bool SqlGameHistory::zoneIsTallied(const QTimeZone &zone)
{
    // Files before version 3 have no tallied_zones table to ask.
    if (m_version < 3)
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT 1 FROM tallied_zones WHERE zone = ?"));
    query.addBindValue(zoneKey(zone));
    return query.exec() && query.next();
}

QSqlError SqlGameHistory::writeTally(const QTimeZone &zone, const QString &style, const DayTally &tally)
{
    QSqlQuery query(database());
    // REPLACE lets a recount overwrite the row with the same zone, style and day. No column names
    // are given, so the values follow the table's own column order.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO day_tallies VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &value :
         QVariantList{zoneKey(zone), notNull(style), tally.day().toString(Qt::ISODate), tally.games(), tally.answers(true),
                      tally.right(true), tally.answers(false), tally.right(false), tally.leftOut(),
                      timesBlob(tally.timedRightMs(true)), timesBlob(tally.timedRightMs(false))})
        query.addBindValue(value);
    query.exec();
    return query.lastError();
}

// Fills day_tallies for a zone seen for the first time, over the whole history and all styles. The
// write lock is held throughout, so no game can be added between the counting and the entry in
// tallied_zones.
bool SqlGameHistory::tallyZone(const QTimeZone &zone)
{
    QSqlDatabase db = database();
    QSqlError error = execute(db, QStringLiteral("BEGIN IMMEDIATE"));
    if (error.isValid())
        return false;
    QSqlQuery query(db);
    // Rows left under this zone's key are removed first, so days that no longer have games do not
    // survive.
    query.prepare(QStringLiteral("DELETE FROM day_tallies WHERE zone = ?"));
    query.addBindValue(zoneKey(zone));
    if (!query.exec())
        error = query.lastError();
    if (!error.isValid())
        error = tallyDays(QDate(), QDate(), zone, [&](const QString &style, const DayTally &tally) {
            if (!error.isValid())
                error = writeTally(zone, style, tally);
        });
    if (!error.isValid()) {
        query.prepare(QStringLiteral("INSERT INTO tallied_zones VALUES (?)"));
        query.addBindValue(zoneKey(zone));
        if (!query.exec())
            error = query.lastError();
    }
    // Without the tallies the figures are read from the answers, as before.
    if (error.isValid() || execute(db, QStringLiteral("COMMIT")).isValid()) {
        execute(db, QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

// Counts the game's day again from the answers in every tallied zone and replaces its row. It
// relies on the caller's transaction, in which the new game is already visible. Games that were
// not finished change no figures.
QSqlError SqlGameHistory::retallyDayOf(const StoredGame &game)
{
    if (game.record.outcome != GameOutcome::Finished)
        return {};
    QSqlQuery zones(database());
    if (!zones.exec(QStringLiteral("SELECT zone FROM tallied_zones")))
        return zones.lastError();
    const QString style = notNull(styleName(game.record.style));
    while (zones.next()) {
        const QTimeZone zone(zones.value(0).toString().toUtf8());
        if (!zone.isValid())
            continue;
        // The day depends on the zone: a start at 23:30 UTC belongs to the next day in a zone one
        // hour ahead.
        const QDate day = game.startedUtc.toTimeZone(zone).date();
        QSqlError error;
        const QSqlError read = tallyDays(day, day, zone, [&](const QString &tallied, const DayTally &tally) {
            // The recount meets the day's games of all styles, but only the row of this game's
            // style can have changed.
            if (tallied == style && !error.isValid())
                error = writeTally(zone, style, tally);
        });
        if (read.isValid())
            return read;
        if (error.isValid())
            return error;
    }
    return {};
}

QString SqlGameHistory::talliedDaysStatement()
{
    return QStringLiteral("SELECT day, games, congruent_answers, congruent_right, incongruent_answers,"
                          " incongruent_right, left_out, congruent_times, incongruent_times"
                          " FROM day_tallies WHERE zone = ? AND style = ? AND day >= ? AND day <= ? ORDER BY day");
}

// Rebuilds a DayTally from each stored row and lets summary() work out the figures, so they go
// through the same calculation as figures read from the answers.
QList<DaySummary> SqlGameHistory::talliedDays(QDate from, QDate to, const QTimeZone &zone, const QString &style)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(talliedDaysStatement());
    query.addBindValue(zoneKey(zone));
    query.addBindValue(notNull(style));
    // Days are compared as ISO text. An empty text sorts before every day and a tilde after every
    // digit, so an open side still fits the one fixed statement.
    query.addBindValue(from.isValid() ? from.toString(Qt::ISODate) : QStringLiteral(""));
    query.addBindValue(to.isValid() ? to.toString(Qt::ISODate) : QStringLiteral("~"));
    QList<DaySummary> days;
    if (!query.exec())
        return days;
    while (query.next()) {
        DayTally tally(QDate::fromString(query.value(0).toString(), Qt::ISODate));
        tally.addGames(query.value(1).toInt());
        tally.addCounted(true, query.value(2).toInt(), query.value(3).toInt());
        tally.addCounted(false, query.value(4).toInt(), query.value(5).toInt());
        tally.addLeftOut(query.value(6).toInt());
        for (const bool congruent : {true, false}) {
            for (const double ms : timesFrom(query.value(congruent ? 7 : 8).toByteArray()))
                tally.addTimedRight(congruent, ms);
        }
        days << tally.summary();
    }
    return days;
}

// Uses the stored tallies when the zone has them or when they can be made now. A history that is
// only readable cannot make them, so it counts the requested days from the answers without storing
// anything.
QList<DaySummary> SqlGameHistory::dayFigures(QDate from, QDate to, const QTimeZone &zone, std::optional<AnswerStyle> style)
{
    if (m_state.access == HistoryState::Access::Unavailable)
        return {};
    const QString wanted = notNull(styleName(style));
    if (zoneIsTallied(zone) || (m_state.access == HistoryState::Access::Writable && tallyZone(zone)))
        return talliedDays(from, to, zone, wanted);
    QList<DaySummary> days;
    tallyDays(from, to, zone, [&](const QString &tallied, const DayTally &tally) {
        if (tallied == wanted)
            days << tally.summary();
    });
    return days;
}

// Gathers joined rows by session as forEachGame does for games. A file before version 3 has no
// sessions table: it counts as read to the end, with nothing to visit.
bool SqlGameHistory::forEachSession(const QDateTime &fromUtc, const std::function<bool(const StoredSession &session)> &visit)
{
    if (m_state.access == HistoryState::Access::Unavailable || m_version < 3)
        return m_state.access != HistoryState::Access::Unavailable;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT s.id, s.session_id, s.participant, s.session, s.protocol, s.words, s.trials, s.blocks, s.congruent, s.neutral,"
        " s.practice, s.fixation_ms, s.blank_ms, s.deadline_ms, s.seed, s.palette, s.started_local, s.stopped,"
        " s.program_version, t.practice, t.block, t.trial, t.condition, t.word, t.ink, t.response, t.rt_ms"
        " FROM sessions s LEFT JOIN trials t ON t.session_ref = s.id"
        " WHERE s.started_utc >= ? ORDER BY s.started_utc, s.id, t.position"));
    // The null time that asks for every session becomes an empty text, which sorts before any
    // stored start.
    query.addBindValue(fromUtc.isValid() ? fromUtc.toUTC().toString(Qt::ISODateWithMs) : QStringLiteral(""));
    if (!query.exec())
        return false;
    std::optional<StoredSession> session;
    qint64 sessionRef = 0;
    const auto validColor = [](const QVariant &value) { return value.toInt() >= 0 && value.toInt() < int(QuizColors.size()); };
    for (bool first = true; query.next(); first = false) {
        const qint64 ref = query.value(0).toLongLong();
        if (first || ref != sessionRef) {
            if (session && !visit(*session))
                return false;
            sessionRef = ref;
            session.emplace();
            // The session's own columns repeat on each of its rows and are read only from the
            // first.
            SessionInfo &info = session->info;
            info.sessionId = query.value(1).toString();
            info.participant = query.value(2).toString();
            info.session = query.value(3).toInt();
            Protocol &protocol = info.protocol;
            protocol.name = query.value(4).toString();
            // An unknown script name keeps the protocol's default, so the session is still handed
            // over.
            protocol.words = scriptNamed(query.value(5).toString()).value_or(protocol.words);
            protocol.trials = query.value(6).toInt();
            protocol.blocks = query.value(7).toInt();
            protocol.congruentShare = query.value(8).toDouble();
            protocol.neutralShare = query.value(9).toDouble();
            protocol.practiceTrials = query.value(10).toInt();
            protocol.fixationMs = query.value(11).toInt();
            protocol.blankMs = query.value(12).toInt();
            protocol.deadlineMs = query.value(13).toInt();
            info.seed = quint32(query.value(14).toLongLong());
            info.palette = paletteNamed(query.value(15).toString()).value_or(InkPalette::Design);
            info.startedLocal = QDateTime::fromString(query.value(16).toString(), Qt::ISODate);
            session->stopped = query.value(17).toBool();
            info.programVersion = query.value(18).toString();
        }
        // A NULL practice flag is the left join's row for a session without trials. Trials with an
        // unknown condition, ink or response are dropped, but their session stays.
        const std::optional<Condition> condition = conditionNamed(query.value(22).toString());
        if (query.value(19).isNull() || !condition || !validColor(query.value(24))
            || (!query.value(25).isNull() && !validColor(query.value(25))))
            continue;
        TrialOutcome outcome;
        // The word index is clamped into the colour range rather than refused, so it stays valid
        // for a lookup by colour.
        outcome.trial = Trial{query.value(19).toBool(), query.value(20).toInt(), query.value(21).toInt(), *condition,
                              std::clamp(query.value(23).toInt(), 0, int(QuizColors.size()) - 1), QuizColor(query.value(24).toInt())};
        // A NULL response leaves the optional empty, so a trial that got no response does not read
        // back as colour 0.
        if (!query.value(25).isNull())
            outcome.response = QuizColor(query.value(25).toInt());
        if (!query.value(26).isNull())
            outcome.reactionMs = query.value(26).toDouble();
        session->outcomes << outcome;
    }
    if (query.lastError().isValid())
        return false;
    return !session || visit(*session);
}

// Deletes in one transaction and then rewrites the file. If a DELETE fails, the rollback brings
// everything back; if only the rewriting fails, the rows are already gone although false is
// returned.
bool SqlGameHistory::clear()
{
    if (m_state.access != HistoryState::Access::Writable)
        return false;
    QSqlDatabase db = database();
    // tallied_zones keeps its rows: with no games left, an empty set of tallies is complete for
    // every zone, and later games are added by retallyDayOf.
    for (const char *statement : {"BEGIN IMMEDIATE", "DELETE FROM answers", "DELETE FROM games", "DELETE FROM trials",
                                  "DELETE FROM sessions", "DELETE FROM day_tallies", "COMMIT"}) {
        if (const QSqlError error = execute(db, QLatin1String(statement)); error.isValid())
            return writeFailed(error, QStringLiteral("履歴を消去できませんでした"));
    }
    // SQLite refuses VACUUM inside a transaction, so it has to follow the COMMIT. In WAL mode its
    // rewritten pages go to the journal first, and the checkpoint then carries them into the file
    // and cuts the journal to zero length.
    QSqlQuery query(db);
    // Deleted rows stay readable in free pages and in the journal until these rewrite them.
    if (!query.exec(QStringLiteral("VACUUM")) || !query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
        return writeFailed(query.lastError(), QStringLiteral("履歴を消去できませんでした"));
    m_state.problem.clear();
    return true;
}

} // namespace pekarun
