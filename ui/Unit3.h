#pragma once

#include "Ranking.h"

#include "NoCancelDialog.h"

class QLineEdit;

namespace pekarun {

/// The name-entry dialog of a game that qualified for its ranking table.
class TForm3 : public NoCancelDialog
{
    Q_OBJECT
public:
    /// owner is the main window; score and playTime are the finished game's.
    TForm3(QWidget *owner, const QString &dataFile, AnswerStyle style, qint32 score, qint32 playTime);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Button1Click();
    int registerEntry(const QString &name);

    QLineEdit *m_nameEdit = nullptr;
    QString m_dataFile;
    AnswerStyle m_style;
    qint32 m_score;
    qint32 m_playTime;
    bool m_registering = false;
};

} // namespace pekarun
