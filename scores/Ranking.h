#pragma once

#include "AnswerStyle.h"

#include <QString>

namespace pekarun {

class ScoreFile;

/// One place of a table; a missing key reads as "---", "---", 0 or 0.
struct RankingEntry {
    QString name;
    QString rank;
    qint32 score = 0;
    qint32 time = 0; ///< seconds
};

/// The entry at place 1..5 of the style's table.
RankingEntry ReadRankingEntry(const ScoreFile &file, AnswerStyle style, int place);

/// True when score beats the fifth place of the style's table.
bool Qualifies(const QString &dataFile, AnswerStyle style, qint32 score);
/// The title that grades a score, from "神" down to "E".
QString RankTitle(qint32 score);
/// Inserts the entry, moving lower entries down; returns its place 1..5.
/// Throws EIniFileException, leaving the file as it was, when it cannot be written.
int EntryRanking(const QString &dataFile, AnswerStyle style, const QString &name, qint32 score, qint32 time);
/// True when the best score of both tables has reached 2500.
bool AdvancedUnlocked(const QString &dataFile);

} // namespace pekarun
