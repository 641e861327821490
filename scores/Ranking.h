#pragma once

#include <QString>

namespace pekarun {

enum class AnswerStyle { Words, Swatches };

/// True when score beats the fifth place of the style's table.
bool Qualifies(const QString &dataFile, AnswerStyle style, qint32 score);
/// The title that grades a score, from "神" down to "E".
QString RankTitle(qint32 score);
/// Inserts the entry, moving lower entries down; returns its place 1..5.
/// Throws EIniFileException when a write fails.
int EntryRanking(const QString &dataFile, AnswerStyle style, const QString &name, qint32 score, qint32 time);
/// True when the best score of both tables has reached 2500.
bool AdvancedUnlocked(const QString &dataFile);

} // namespace pekarun
