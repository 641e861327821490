#pragma once

#include "GameHistory.h"
#include "HistoryDays.h"

#include <QSqlDatabase>

#include <utility>

#include <QSqlError>

namespace pekarun {

/// The history in an SQLite file, through Qt SQL's SQLite driver. Opening it
/// creates or migrates the file; a file that is not SQLite or is damaged is
/// renamed aside with the time, never deleted, and a new one is started; a
/// file of another version, or one this user may not write, is only read.
class SqlGameHistory : public GameHistory
{
public:
    explicit SqlGameHistory(const QString &path);
    ~SqlGameHistory() override;

    HistoryState state() const override { return m_state; }
    bool store(const StoredGame &game) override;
    bool storeSession(const StoredSession &session) override;
    bool forEachGame(const std::function<bool(const StoredGame &game)> &visit) override;
    bool forEachSession(const QDateTime &fromUtc, const std::function<bool(const StoredSession &session)> &visit) override;
    qint64 gameCount() override;
    QList<DaySummary> dayFigures(QDate from, QDate to, const QTimeZone &zone, std::optional<AnswerStyle> style) override;
    bool clear() override;

    /// The statements dayFigures runs, with a parameter for each bound given:
    /// the finished games of the range with their style and counts, and their
    /// timed right answers' times, both in the order the games started.
    static std::pair<QString, QString> dayFiguresStatements(bool from, bool to);
    /// The statement that reads a range's days from the day tallies of a zone and style.
    static QString talliedDaysStatement();

private:
    enum class Mode { ReadWrite, ReadOnly, Immutable };

    void open();
    QSqlError connect(Mode mode);
    /// Read-only, or immutable where SQLite cannot use the journal: the error
    /// when the file cannot be read at all.
    QSqlError connectForReading();
    void disconnect();
    /// The file's schema version, and when probe whether SQLite can read each
    /// table's first rows (a version outside 0..HistoryVersion is not probed).
    QSqlError checkFile(int *version, bool probe) const;
    /// Why this user may not write the file, its journal or its folder; empty when it may.
    QString writeBarrier() const;
    void setReadOnly(const QString &problem);
    /// WAL, full syncs and the current schema; the problem when they fail.
    QString prepareForWriting();
    QSqlDatabase database() const;
    /// Renames the file and its journal aside; false when it could not.
    bool keepAside(const QString &kind, const QString &why);
    void setUnavailable(const QString &problem);
    /// Rolls back and sets the problem: what was not done, then why.
    bool writeFailed(const QSqlError &error, const QString &what = QStringLiteral("最後のゲームを履歴に書き込めませんでした"));
    /// Runs write; where it met damage an open could not see, keeps the file
    /// aside as an open would and runs it again on a new file.
    bool writeWithRecovery(const std::function<bool()> &write);
    bool storeOnce(const StoredGame &game);
    bool storeSessionOnce(const StoredSession &session);
    /// Tallies each day from from to to (either open when null) from its
    /// games' answers, handing each style's days over in order; false when
    /// they could not be read.
    QSqlError tallyDays(QDate from, QDate to, const QTimeZone &zone,
                        const std::function<void(const QString &style, const DayTally &tally)> &visit);
    bool zoneIsTallied(const QTimeZone &zone);
    /// Tallies every day of the history in zone, once, so that the history page
    /// reads a row a day rather than every answer.
    bool tallyZone(const QTimeZone &zone);
    QList<DaySummary> talliedDays(QDate from, QDate to, const QTimeZone &zone, const QString &style);
    /// Brings the tally of the day game started on up to date in every tallied zone.
    QSqlError retallyDayOf(const StoredGame &game);
    QSqlError writeTally(const QTimeZone &zone, const QString &style, const DayTally &tally);

    QString m_path;
    QString m_connection;
    HistoryState m_state;
    bool m_immutable = false;
    /// The schema version of the file as open; the current one once writable.
    int m_version = 0;
    QSqlError m_lastWriteError;
};

} // namespace pekarun
