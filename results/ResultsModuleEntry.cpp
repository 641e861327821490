/*
 * Makes the results window on the heap, since it deletes itself on closing.
 */
#include "ResultsModule.h"

#include "ResultsWindow.h"

void pekarunShowResults(QWidget *owner, const pekarun::AnswerLog &log, pekarun::HistoryKeeper &history)
{
    (new pekarun::ResultsWindow(owner, log, history))->exec();
}
