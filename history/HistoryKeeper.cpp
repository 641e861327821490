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

void HistoryKeeper::keepEndedGames(const AnswerLog &log, AnswerStyle style)
{
    const QList<GameRecord> &games = log.games();
    for (; m_handedOver < games.size() && games[m_handedOver].outcome != GameOutcome::Playing; ++m_handedOver)
        m_unwritten << StoredGame{games[m_handedOver].startedUtc, style, games[m_handedOver]};
    if (m_unwritten.isEmpty())
        return;
    GameHistory &target = history();
    // Each on its own: one game the history refuses must not hold back the others.
    m_unwritten.removeIf([&target](const StoredGame &game) { return target.store(game); });
    // A history that cannot be written now will not be in this run.
    if (target.state().access != HistoryState::Access::Writable)
        m_unwritten.clear();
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
