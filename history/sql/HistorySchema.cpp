/*
 * Creates and upgrades the history's tables. Steps holds the SQL for one version rise per entry,
 * and migrateHistory applies the entries one after another until the file's user_version reaches
 * HistoryVersion. The version number is raised in the same transaction as the tables it describes,
 * so the two cannot disagree after an interruption. A new file takes the same road as an old one,
 * starting from version 0, so there is no separate statement of the full current schema.
 */
#include "HistorySchema.h"

#include "ReactionStats.h"

#include <QSqlQuery>
#include <QStringList>

#include <array>

namespace pekarun {

namespace {

// Entry v - 1 takes a database from version v - 1 to v. Never change an entry
// once released: add one.
const std::array<QStringList, HistoryVersion> Steps = {
    QStringList{
        QStringLiteral("CREATE TABLE games ("
                       " id INTEGER PRIMARY KEY,"
                       " started_utc TEXT NOT NULL,"
                       " run_game INTEGER NOT NULL,"
                       " outcome TEXT NOT NULL,"
                       " advanced INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE answers ("
                       " game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE,"
                       " question INTEGER NOT NULL,"
                       " word TEXT NOT NULL,"
                       " ink TEXT NOT NULL,"
                       " answer TEXT NOT NULL,"
                       " correct INTEGER NOT NULL,"
                       " ticks INTEGER NOT NULL,"
                       " reward INTEGER NOT NULL,"
                       " reaction_ms REAL,"
                       " PRIMARY KEY (game_id, question))"),
    },
    QStringList{
        QStringLiteral("ALTER TABLE games ADD COLUMN style TEXT"),
        QStringLiteral("ALTER TABLE answers ADD COLUMN congruent INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE answers ADD COLUMN auto_repeat INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE answers ADD COLUMN counted INTEGER NOT NULL DEFAULT 1"),
        // Version 1 kept no auto-repeats, so the floor alone decided what counted.
        QStringLiteral("UPDATE answers SET congruent = (word = ink), counted = (reaction_ms IS NULL OR reaction_ms >= %1)")
            .arg(AnticipationFloorMs),
        QStringLiteral("CREATE INDEX games_by_start ON games (started_utc)"),
    },
    QStringList{
        QStringLiteral("ALTER TABLE games ADD COLUMN uid TEXT"),
        QStringLiteral("ALTER TABLE games ADD COLUMN palette TEXT"),
        // Games kept before had no id: each gets a random one of UUID version 4's form.
        QStringLiteral("UPDATE games SET uid = lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4'"
                       " || substr(hex(randomblob(2)), 2) || '-' || substr('89ab', 1 + abs(random() % 4), 1)"
                       " || substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)))"),
        QStringLiteral("CREATE UNIQUE INDEX games_by_uid ON games (uid)"),
        QStringLiteral("CREATE TABLE sessions ("
                       " id INTEGER PRIMARY KEY,"
                       " session_id TEXT NOT NULL UNIQUE,"
                       " participant TEXT NOT NULL,"
                       " session INTEGER NOT NULL,"
                       " protocol TEXT NOT NULL,"
                       " words TEXT NOT NULL,"
                       " trials INTEGER NOT NULL,"
                       " blocks INTEGER NOT NULL,"
                       " congruent REAL NOT NULL,"
                       " neutral REAL NOT NULL,"
                       " practice INTEGER NOT NULL,"
                       " fixation_ms INTEGER NOT NULL,"
                       " blank_ms INTEGER NOT NULL,"
                       " deadline_ms INTEGER NOT NULL,"
                       " seed INTEGER NOT NULL,"
                       " palette TEXT NOT NULL,"
                       " started_utc TEXT NOT NULL,"
                       " started_local TEXT NOT NULL,"
                       " stopped INTEGER NOT NULL,"
                       " program_version TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX sessions_by_start ON sessions (started_utc)"),
        QStringLiteral("CREATE TABLE trials ("
                       " session_ref INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,"
                       " position INTEGER NOT NULL,"
                       " practice INTEGER NOT NULL,"
                       " block INTEGER NOT NULL,"
                       " trial INTEGER NOT NULL,"
                       " condition TEXT NOT NULL,"
                       " word INTEGER NOT NULL,"
                       " ink INTEGER NOT NULL,"
                       " response INTEGER,"
                       " rt_ms REAL,"
                       " PRIMARY KEY (session_ref, position))"),
        // Each day's finished games of one style as the history page needs them,
        // per time zone; a zone is listed once every day of it is tallied.
        QStringLiteral("CREATE TABLE day_tallies ("
                       " zone TEXT NOT NULL,"
                       " style TEXT NOT NULL,"
                       " day TEXT NOT NULL,"
                       " games INTEGER NOT NULL,"
                       " congruent_answers INTEGER NOT NULL,"
                       " congruent_right INTEGER NOT NULL,"
                       " incongruent_answers INTEGER NOT NULL,"
                       " incongruent_right INTEGER NOT NULL,"
                       " left_out INTEGER NOT NULL,"
                       " congruent_times BLOB NOT NULL,"
                       " incongruent_times BLOB NOT NULL,"
                       " PRIMARY KEY (zone, style, day))"),
        QStringLiteral("CREATE TABLE tallied_zones (zone TEXT PRIMARY KEY)"),
    },
};

} // namespace

// Each pass of the loop handles one version in one transaction and then reads the version afresh.
// A file at version 1 with HistoryVersion 3 runs Steps[1] and becomes 2, runs Steps[2] and becomes
// 3, and the third pass finds nothing to do and returns. The connection must not be inside a
// transaction already, since SQLite does not nest BEGIN.
QSqlError migrateHistory(QSqlDatabase &database)
{
    // Statements rather than the driver's transaction calls, which lose SQLite's error code.
    QSqlQuery query(database);
    const auto failed = [&query] {
        // The error is copied first, because running ROLLBACK on the same query replaces its
        // lastError.
        const QSqlError error = query.lastError();
        query.exec(QStringLiteral("ROLLBACK"));
        return error;
    };
    for (;;) {
        // IMMEDIATE takes the write lock before the version is read, so no other program can
        // migrate between the reading and the step. If the lock is not granted, no transaction is
        // open and there is nothing to roll back.
        if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return query.lastError();
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            return failed();
        const int version = query.value(0).toInt();
        // Signed in the file: below zero it is no version of ours, and no step applies.
        if (version < 0) {
            query.exec(QStringLiteral("ROLLBACK"));
            // This error carries no native SQLite code, so code that sorts errors by that code
            // does not take it for damage.
            return QSqlError(QString(), QStringLiteral("user_version %1").arg(version), QSqlError::StatementError);
        }
        // This is both the way out after the last step and the answer for a file that is already
        // current or newer; the transaction has changed nothing by then.
        if (version >= HistoryVersion) {
            query.exec(QStringLiteral("COMMIT"));
            return {};
        }
        // The version is between 0 and HistoryVersion - 1 here, which is the index range of Steps.
        // The list is a copy, so adding to it leaves Steps as it was.
        QStringList statements = Steps[size_t(version)];
        statements << QStringLiteral("PRAGMA user_version = %1").arg(version + 1) << QStringLiteral("COMMIT");
        for (const QString &statement : std::as_const(statements)) {
            // Steps that were committed in earlier passes stay; only the current one is undone.
            if (!query.exec(statement))
                return failed();
        }
    }
}

} // namespace pekarun
