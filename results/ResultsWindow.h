#pragma once

#include "AnswerLog.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace pekarun {

struct CellSummary;
class EffectChart;
class HistoryKeeper;

/// The results window: reaction times and the interference effect of the last
/// finished game or of all finished games since the program started, each
/// game's effect, the word-by-ink grid, and the export of every recorded
/// answer as CSV. The pages pool only games of one answer style, that of the
/// last finished game. Each view is a page of its own. The window fits the
/// screen it opens on, scrolls what does not fit, and deletes itself when
/// closed, by Esc too: unlike the design's windows, it has no reason to stay.
class ResultsWindow : public QDialog
{
    Q_OBJECT
public:
    /// history is read for its page unless a game is running.
    ResultsWindow(QWidget *owner, const AnswerLog &log, HistoryKeeper &history);

private:
    QWidget *buildReactionPage(bool anyFinished);
    QWidget *buildGamesPage();
    QWidget *buildGridPage();
    QLayout *buildButtons();
    void fitToScreen(const QWidget *owner);

    void showScope(int index);
    void showSummary(const QList<AnswerRecord> &answers);
    void showGameEffects();
    void showGrid();
    void setGridCell(int row, int column, const CellSummary &cell);
    void saveAnswersCsv();

    /// Every game of the run, for the export; the pages show m_log, the games
    /// played as the last finished game was.
    AnswerLog m_allGames;
    AnswerLog m_log;
    QTabWidget *m_pages = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QComboBox *m_scopeBox = nullptr;
    QLabel *m_otherStyleLabel = nullptr;
    QWidget *m_chartView = nullptr;
    QLabel *m_congruentMedian = nullptr;
    QLabel *m_incongruentMedian = nullptr;
    QLabel *m_congruentAccuracy = nullptr;
    QLabel *m_incongruentAccuracy = nullptr;
    QLabel *m_effectValue = nullptr;
    QLabel *m_effectInterval = nullptr;
    QLabel *m_leftOutLabel = nullptr;
    QTableWidget *m_gameEffects = nullptr;
    EffectChart *m_gameChart = nullptr;
    QTableWidget *m_gridTable = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};

} // namespace pekarun
