#pragma once

#include "AsyncKeyState.h"
#include "QuizDisplay.h"
#include "QuizGame.h"
#include "RandomGenerator.h"
#include "Ranking.h"
#include "ReactionClock.h"

#include <QMainWindow>
#include <QTimer>

#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace pekarun {

class HistoryKeeper;

/// The main window: question panel, answer buttons, start/stop, style and
/// advanced boxes, and the menu. It owns the game and shows what it reports.
class TForm1 : public QMainWindow, private QuizDisplay
{
    Q_OBJECT
public:
    /// exeDir is the score file's folder with its trailing separator: the
    /// program's own, or the player's for an installed copy (chooseDataFile).
    /// monotonicNs times the paints that show questions; the steady clock when empty.
    /// history keeps the ended games; the program's own when null.
    explicit TForm1(const QString &exeDir, QWidget *parent = nullptr, ReactionClock::MonotonicNs monotonicNs = {},
                    HistoryKeeper *history = nullptr);
    ~TForm1() override;

    const QString &DataFile() const { return m_dataFile; }
    const QuizGame &game() const { return m_game; }

Q_SIGNALS:
    /// ファイル → 測定…: the program opens the measurement dialog, in the palette shown here.
    void measurementRequested(pekarun::InkPalette palette);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void FormCreate();
    void StartButtonClick();
    void JudgeAns(QPushButton *button);
    void Timer1Timer();
    void FormKeyPress();
    void ComboBox1Change(const QString &text);
    void N1Click();
    void Results1Click();
    void Measure1Click();
    void ColorVision1Click(bool checked);
    void About1Click();
    void Exit1Click();
    AnswerStyle answerStyle() const override;
    InkPalette inkPalette() override;
    void showInks();
    void showInks(InkPalette palette);
    /// Hands the game that has just ended, finished or stopped, to the history.
    void storeGameInHistory();

    void showRunningLook() override;
    void showQuestion(const QString &word, TColor ink) override;
    void showBackground(TColor color) override;
    void showVerdict(const QString &mark) override;
    void showRemaining(const QString &text) override;
    void showRightRate(const QString &text) override;
    void showEndLook(const QString &summary) override;
    void disableAnswerButtons() override;
    void showIdleLook() override;
    void startTimer() override;
    void stopTimer() override;
    void gameOverHandOver() override;
    void unlockCheck() override;

    QString m_exeDir;
    QString m_dataFile;
    RtlRandom m_random;
    QuizGame m_game;
    HistoryKeeper &m_history;
    AsyncKeyState m_keyState;
    ReactionClock m_reactionClock;
    bool m_keyPreview = false;
    // Read from the settings when first needed.
    std::optional<InkPalette> m_inkPalette;
    // What the game last asked the word and the panel to be drawn in, as the
    // game's own colour values; shown through the ink palette.
    TColor m_wordColor = clWindowText;
    TColor m_panelColor = clWhite;

    QAction *ColorVision1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *ColorLabel = nullptr;
    QList<QPushButton *> m_answerButtons;
    QComboBox *ComboBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *RightPerLabel = nullptr;
    QPushButton *StartButton = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QTimer Timer1;
};

} // namespace pekarun
