#pragma once

#include "MeasurementSession.h"
#include "ReactionClock.h"
#include "TrialsCsv.h"

#include <QDialog>
#include <QTimer>

class QLabel;

namespace pekarun {

/// One measurement session on the screen: the instructions, the practice trials
/// with their feedback, the blocks with a pause between them, and the end screen
/// with the session's figures and where its files went. Keys 1–5 answer, Space
/// goes on from a text screen, Esc asks whether to stop.
class MeasurementWindow : public QDialog
{
    Q_OBJECT
public:
    enum class Screen {
        Instructions,
        Fixation,
        Word,
        Blank,
        PracticeOver,
        Pause,
        Saving,
        End,
    };

    /// The trial files go to outputFolder, made if missing. monotonicNs times the
    /// paints that show the words; the steady clock when empty.
    MeasurementWindow(SessionInfo info, QString outputFolder, QWidget *parent = nullptr,
                      ReactionClock::MonotonicNs monotonicNs = {});

    Screen screen() const { return m_screen; }
    const MeasurementSession &session() const { return m_session; }
    const QString &outputFolder() const { return m_outputFolder; }

    /// Whatever the timing protocol says, a practice answer's ○ or × stays up
    /// this long, so that it can be read.
    static constexpr int ShortestFeedbackMs = 500;

Q_SIGNALS:
    void screenChanged(pekarun::MeasurementWindow::Screen screen);

public Q_SLOTS:
    /// Esc and the close box: while trials remain, asks whether to stop.
    void reject() override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setScreen(Screen screen);
    void showText(const QString &text, bool withLegend);
    void startTrial();
    void showWord();
    void timerFired();
    void trialDone(NextStep next);
    void followNextStep();
    void askToStop();
    void finish();
    QString endText() const;

    MeasurementSession m_session;
    QString m_outputFolder;
    ReactionClock m_clock;
    QTimer m_stepTimer;
    Screen m_screen = Screen::Instructions;
    NextStep m_next = NextStep::Trial;
    std::optional<SavedFile> m_trialsFile;
    std::optional<QString> m_summaryError;
    /// Why the history could not keep the session; nothing when it did.
    std::optional<QString> m_historyError;

    QLabel *m_message = nullptr;
    QLabel *m_stimulus = nullptr;
    QWidget *m_legend = nullptr;
};

} // namespace pekarun
