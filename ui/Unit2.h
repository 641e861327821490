#pragma once

#include "NoCancelDialog.h"
#include "Ranking.h"

#include <array>

class QLabel;

namespace pekarun {

/// The ranking window: both top-five tables, read from the score file when
/// the window is created.
/// The global row (1..10) of a place (1..5) in the ranking table of style.
int RankingRow(AnswerStyle style, int place);

class TForm2 : public NoCancelDialog
{
    Q_OBJECT
public:
    TForm2(QWidget *owner, const QString &dataFile);

    /// Paints the four labels of global row k (1..10) red.
    void MarkRow(int k);

private:
    void FormCreate(const QString &dataFile);
    void fitToScreen(const QWidget *owner);
    void Button1Click();

    /// The name, time, rank and score labels of each global row, from row 1.
    std::array<std::array<QLabel *, 4>, 10> m_rowLabels{};
};

} // namespace pekarun
