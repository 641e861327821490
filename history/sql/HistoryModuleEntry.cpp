// The history module: the one part of the program that links Qt SQL.
#include "HistoryModule.h"
#include "SqlGameHistory.h"

pekarun::GameHistory *pekarunOpenGameHistory(const QString &path)
{
    return new pekarun::SqlGameHistory(path);
}
