/*
 * Opens the game history by loading its module at run time and calling the entry point by name. If
 * that function cannot be found, callers still get a usable object, MissingHistory, which reports
 * the problem in its state and refuses reads and writes.
 */
#include "HistoryModule.h"

#include "HistoryDays.h"
#include "ProgramModule.h"

namespace pekarun {

namespace {

class MissingHistory : public GameHistory
{
public:
    explicit MissingHistory(QString problem) { m_state.problem = std::move(problem); }

    HistoryState state() const override { return m_state; }
    bool store(const StoredGame &) override { return false; }
    bool storeSession(const StoredSession &) override { return false; }
    bool forEachGame(const std::function<bool(const StoredGame &)> &) override { return false; }
    bool forEachSession(const QDateTime &, const std::function<bool(const StoredSession &)> &) override { return false; }
    qint64 gameCount() override { return 0; }
    QList<DaySummary> dayFigures(QDate, QDate, const QTimeZone &, std::optional<AnswerStyle>) override { return {}; }
    bool clear() override { return false; }

private:
    HistoryState m_state;
};

} // namespace

std::unique_ptr<GameHistory> openGameHistory(const QString &path)
{
    // QLibrary's destructor does not unload, so the module's code stays in memory for the returned
    // object after this local is gone.
    QLibrary library;
    loadProgramModule(library, QStringLiteral("pekarun-history"));
    // The declaration in the header makes a changed signature fail to compile on both sides.
    using OpenFunction = decltype(&pekarunOpenGameHistory);
    const auto open = reinterpret_cast<OpenFunction>(library.resolve("pekarunOpenGameHistory"));
    // A module that failed to load and one without the entry point both end here.
    if (!open)
        return std::make_unique<MissingHistory>(
            QStringLiteral("履歴のモジュール pekarun-history を読み込めません（%1）").arg(library.errorString()));
    return std::unique_ptr<GameHistory>(open(path));
}

} // namespace pekarun
