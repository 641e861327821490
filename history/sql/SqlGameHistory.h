#pragma once

#include "GameHistory.h"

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
    bool forEachGame(const std::function<bool(const StoredGame &game)> &visit) override;
    qint64 gameCount() override;
    QList<DaySummary> dayFigures(QDate from, QDate to, const QTimeZone &zone) override;
    bool clear() override;

    /// The statements dayFigures runs, with a parameter for each bound given:
    /// the finished games of the range with their counts, and their timed right
    /// answers' times, both in the order the games started.
    static std::pair<QString, QString> dayFiguresStatements(bool from, bool to);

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
    bool writeFailed(const QSqlError &error);
    bool storeOnce(const StoredGame &game);

    QString m_path;
    QString m_connection;
    HistoryState m_state;
    bool m_immutable = false;
    QSqlError m_lastWriteError;
};

} // namespace pekarun
