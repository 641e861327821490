#pragma once

#include "AnswerLog.h"
#include "NoCancelDialog.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace pekarun {

/// The results window: reaction times and the interference effect of the last
/// finished game or of all finished games since the program started, and the
/// export of every recorded answer as CSV. It deletes itself when closed.
class ResultsWindow : public NoCancelDialog
{
    Q_OBJECT
public:
    ResultsWindow(QWidget *owner, const AnswerLog &log);

private:
    void showScope(int index);
    void showSummary(const QList<AnswerRecord> &answers);
    void showGrid(const QList<AnswerRecord> &answers);
    void showGameEffects();
    void SaveButtonClick();
    void CloseButtonClick();

    AnswerLog m_log;
    QComboBox *ScopeBox = nullptr;
    QLabel *EmptyLabel = nullptr;
    QWidget *ChartView = nullptr;
    QLabel *CongruentMedian = nullptr;
    QLabel *IncongruentMedian = nullptr;
    QLabel *CongruentAccuracy = nullptr;
    QLabel *IncongruentAccuracy = nullptr;
    QLabel *EffectValue = nullptr;
    QLabel *EffectInterval = nullptr;
    QTableWidget *GridTable = nullptr;
    QTableWidget *GameEffects = nullptr;
    QPushButton *SaveButton = nullptr;
};

} // namespace pekarun
