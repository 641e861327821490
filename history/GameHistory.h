#pragma once

#include "AnswerLog.h"
#include "SessionInfo.h"
#include "Trial.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace pekarun {

struct DaySummary;

/// A game as the history keeps it.
struct StoredGame {
    QDateTime startedUtc;
    /// Its number is the game's number within the run that played it.
    GameRecord record;
};

/// A measurement session as the history keeps it: everything its trials file holds.
struct StoredSession {
    SessionInfo info;
    bool stopped = false;
    /// Practice and analysed trials, in the order done.
    QList<TrialOutcome> outcomes;
};

struct HistoryState {
    enum class Access { Unavailable, ReadOnly, Writable };
    Access access = Access::Unavailable;
    /// Why the history cannot be read or written; empty when it can.
    QString problem;
    /// What the player should know although the history works: an earlier
    /// file that was damaged and kept aside.
    QString notice;
};

/// The games kept across runs. Only the history module links Qt SQL; the
/// program reaches it through this interface once a game has ended, so
/// nothing of SQL is loaded before the first paint or during a game.
class GameHistory
{
public:
    virtual ~GameHistory() = default;

    virtual HistoryState state() const = 0;
    /// Writes the game and its answers in one transaction; false when they
    /// were not written, and state() says why.
    virtual bool store(const StoredGame &game) = 0;
    virtual bool storeSession(const StoredSession &session) = 0;
    /// Hands every stored game, with its answers, to visit one at a time in
    /// the order they started, until visit returns false; false when the
    /// history could not be read to the end or visit stopped it.
    virtual bool forEachGame(const std::function<bool(const StoredGame &game)> &visit) = 0;
    /// The same for the measurement sessions that started at fromUtc or later
    /// (every one when it is null).
    virtual bool forEachSession(const QDateTime &fromUtc, const std::function<bool(const StoredSession &session)> &visit) = 0;
    /// Every stored game in the order they started, with their answers: all of
    /// them in memory at once, for small histories and tests.
    QList<StoredGame> games();
    /// How many games are stored, finished or not.
    virtual qint64 gameCount() = 0;
    /// The figures of each day from from to to (either open when null) that has
    /// a finished game played in style, oldest first, as summarizeDays gives
    /// them, never holding more than one day's times; an empty style stands
    /// for the games kept before styles were recorded. Styles are never pooled.
    virtual QList<DaySummary> dayFigures(QDate from, QDate to, const QTimeZone &zone, std::optional<AnswerStyle> style) = 0;
    /// Deletes every game and session and leaves none of their bytes in the file.
    virtual bool clear() = 0;
};

/// How the history names a style: "words", "swatches", or empty when unknown.
QString styleName(std::optional<AnswerStyle> style);
std::optional<AnswerStyle> styleFromName(const QString &name);

/// ${XDG_DATA_HOME:-$HOME/.local/share}/pekarun/history.sqlite
QString defaultHistoryPath();

} // namespace pekarun
