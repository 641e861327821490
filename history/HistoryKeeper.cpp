#include "HistoryKeeper.h"

#include <QCoreApplication>

namespace pekarun {

HistoryKeeper::HistoryKeeper(QString path, Opener open)
    : m_path(std::move(path))
    , m_open(std::move(open))
{
}

GameHistory &HistoryKeeper::history()
{
    if (!m_history)
        m_history = m_open(m_path);
    return *m_history;
}

void HistoryKeeper::keepEndedGames(const AnswerLog &log)
{
    const QList<GameRecord> &games = log.games();
    for (; m_handedOver < games.size() && games[m_handedOver].outcome != GameOutcome::Playing; ++m_handedOver)
        m_waiting << StoredGame{games[m_handedOver].startedUtc, games[m_handedOver]};
    storeWaitingGames();
}

void HistoryKeeper::storeWaitingGames()
{
    if (m_waiting.isEmpty())
        return;
    // The program that held the file may be done, or the disk freed.
    if (m_history && m_history->state().access != HistoryState::Access::Writable)
        m_history.reset();
    GameHistory &target = history();
    // Each on its own: one game the history refuses must not hold back the others.
    m_waiting.removeIf([&target](const StoredGame &game) { return target.store(game); });
}

HistoryKeeper &programHistory()
{
    // Never destroyed: at exit, Qt SQL's own globals may already be gone.
    static HistoryKeeper *const keeper = [] {
        auto *created = new HistoryKeeper(defaultHistoryPath());
        if (qApp)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [created] { created->close(); });
        return created;
    }();
    return *keeper;
}

} // namespace pekarun
