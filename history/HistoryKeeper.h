#pragma once

#include "HistoryModule.h"

#include <functional>

namespace pekarun {

/// Hands the run's ended games to the history. The history is opened on first
/// use: when the first game has ended or the results window shows it, never
/// before the first paint or while a question is on screen.
class HistoryKeeper
{
public:
    using Opener = std::function<std::unique_ptr<GameHistory>(const QString &path)>;

    explicit HistoryKeeper(QString path, Opener open = openGameHistory);

    /// Writes every game of log that has ended since the last call, each in
    /// one transaction. A game the history could not take waits in memory for
    /// the next try.
    void keepEndedGames(const AnswerLog &log);
    /// Tries again to write the games that wait, first opening the history
    /// again when it could not be written before.
    void storeWaitingGames();
    qsizetype waitingGames() const { return m_waiting.size(); }

    GameHistory &history();
    /// A second, separate opening of the same history, for a reader on
    /// another thread (each thread needs its own connection).
    std::unique_ptr<GameHistory> openAnother() const { return m_open(m_path); }
    /// Closes the history; the next use opens it again.
    void close() { m_history.reset(); }

private:
    QString m_path;
    Opener m_open;
    std::unique_ptr<GameHistory> m_history;
    qsizetype m_handedOver = 0;
    QList<StoredGame> m_waiting;
};

/// The program's own history, at defaultHistoryPath(), closed when the
/// application's event loop ends.
HistoryKeeper &programHistory();

} // namespace pekarun
