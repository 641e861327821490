/*
 * Runs one session as a state machine whose state is m_screen. The text screens wait for Space; a
 * trial goes from Fixation to Word to Blank, driven by one single-shot timer and, on Word, by an
 * answer key. An answer or a time-out is handed to MeasurementSession, and the NextStep it returns
 * is kept over the blank, then leads to another trial, a text screen or the end. event() passes
 * key events and finished paints to the reaction clock, which supplies the reaction time of an
 * answer. finish() saves the outcomes before it shows the end text, which reports how the saving
 * went.
 */
#include "MeasurementWindow.h"

#include "Application.h"
#include "DesignLook.h"
#include "HistoryKeeper.h"
#include "SessionSummary.h"
#include "SummaryCsv.h"
#include "TrialList.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cmath>

namespace pekarun {

namespace {

constexpr int StimulusPixelHeight = 96; // the game's question, 72 pt at 96 dpi
constexpr int TextPixelHeight = 16;
const QSize WindowSize(900, 640);

bool isEnglish(const SessionInfo &info)
{
    return info.protocol.words == WordScript::English;
}

QString instructionText(const Protocol &protocol)
{
    // Asks for the number of neutral trials and not for their share, so that the sentence about
    // them appears only when conditionCounts() gives at least one.
    const bool neutral = conditionCounts(protocol.trials, protocol.congruentShare, protocol.neutralShare).neutral > 0;
    if (protocol.words == WordScript::English) {
        QString text = QStringLiteral("Colour words (a Stroop task)\n\n"
                                      "A word appears in the middle of the screen, printed in a colour ink.\n"
                                      "Answer the colour of the INK, not the word, with the keys 1 to 5,\n"
                                      "as fast as you can without mistakes.\n");
        if (neutral)
            text += QStringLiteral("Some words name no colour: answer their ink all the same.\n");
        if (protocol.practiceTrials > 0)
            text += QStringLiteral("\nFirst %1 practice trials, each followed by ○ (right) or × (wrong).")
                        .arg(protocol.practiceTrials);
        text += QStringLiteral("\nThen %1 trials in %2 block(s), with a pause between blocks.\n"
                               "Esc stops the session.\n\nPress Space to start.")
                    .arg(protocol.trials)
                    .arg(protocol.blocks);
        return text;
    }
    QString text = QStringLiteral("色とことばのテスト（ストループ課題）\n\n"
                                  "画面のまん中に、色のついた文字でことばが出ます。\n"
                                  "ことばを読むのではなく、文字の「色」を 1〜5 のキーで答えてください。\n"
                                  "できるだけ速く、まちがえないように答えます。\n");
    if (neutral)
        text += QStringLiteral("色の名前でないことばも出ます。そのときも文字の色を答えます。\n");
    if (protocol.practiceTrials > 0)
        text += QStringLiteral("\nはじめに練習が %1 回あります（答えるたびに ○ か × が出ます）。").arg(protocol.practiceTrials);
    text += QStringLiteral("\n本番は %1 回で、%2 つに分けて、あいだで休めます。\n"
                           "途中でやめるときは Esc キーを押します。\n\nスペースキーを押すと始まります。")
                .arg(protocol.trials)
                .arg(protocol.blocks);
    return text;
}

QString practiceOverText(bool english)
{
    return english ? QStringLiteral("Practice over.\n\nNow the trials that count: no more ○ or ×.\n\nPress Space to start.")
                   : QStringLiteral("練習終わり\n\nここから本番です。○ や × はもう出ません。\n\nスペースキーを押すと始まります。");
}

QString pauseText(bool english, int blockDone, int blocks)
{
    return english ? QStringLiteral("Block %1 of %2 done. Take a rest.\n\nPress Space to go on.").arg(blockDone).arg(blocks)
                   : QStringLiteral("%1 / %2 ブロック終わり。ひと休みしてください。\n\nスペースキーを押すと続きます。")
                         .arg(blockDone)
                         .arg(blocks);
}

QString conditionLine(Condition condition, const ConditionFigures &figures)
{
    // Indexed by the condition's enum value, so these names must stay in the order of Condition.
    static const QString names[] = {QStringLiteral("一致（ことばと色が同じ）"), QStringLiteral("不一致（ことばと色がちがう）"),
                                    QStringLiteral("中立（色の名前でないことば）")};
    // A figure that is absent becomes a dash and not 0 ms; one of 512.6 becomes "513 ms".
    const auto ms = [](const std::optional<double> &value) {
        return value ? QStringLiteral("%1 ms").arg(std::lround(*value)) : QStringLiteral("—");
    };
    // Accuracy is a share, so 0.958 is shown as "96 %". The call with three arguments fills %3, %4
    // and %5 at once. The percent sign it brings in is not followed by a digit, so the later calls
    // do not take it for a place marker.
    return QStringLiteral("%1: %2 回、正答の中央値 %3、平均 %4、正答率 %5、時間切れ %6 回、除外 %7 回")
        .arg(names[int(condition)])
        .arg(figures.trials)
        .arg(ms(figures.medianMs), ms(figures.meanMs),
             figures.accuracy ? QStringLiteral("%1 %").arg(std::lround(*figures.accuracy * 100)) : QStringLiteral("—"))
        .arg(figures.timeOuts)
        .arg(figures.excluded);
}

QWidget *keyLegend(const SessionInfo &info)
{
    auto *legend = new QWidget;
    legend->setObjectName(QStringLiteral("Legend"));
    auto *row = new QHBoxLayout(legend);
    row->addStretch();
    // Colour 0 is shown as key 1, and so on; keyPressEvent() maps the keys back by the same rule,
    // and the two must agree.
    for (QuizColor color = 0; color < QuizColor(QuizColors.size()); ++color) {
        const QString name = isEnglish(info) ? colorName(color) : ColorWord(color);
        auto *key = new QLabel(QStringLiteral("%1 ").arg(color + 1));
        auto *swatch = new QLabel(QStringLiteral("■"));
        auto *word = new QLabel(name + QStringLiteral("　　"));
        for (QLabel *label : {key, swatch, word})
            label->setTextFormat(Qt::PlainText);
        QFont big = swatch->font();
        big.setPixelSize(2 * TextPixelHeight);
        swatch->setFont(big);
        swatch->setObjectName(QStringLiteral("Swatch%1").arg(color + 1));
        // The same mapping as for the word's ink in showWord(), so that a swatch and a word of one
        // colour look alike in either place.
        setColor(swatch, QPalette::WindowText, ShownColor(ColorValue(color), info.palette));
        row->addWidget(key);
        row->addWidget(swatch);
        row->addWidget(word);
    }
    row->addStretch();
    return legend;
}

} // namespace

MeasurementWindow::MeasurementWindow(SessionInfo info, QString outputFolder, QWidget *parent,
                                     ReactionClock::MonotonicNs monotonicNs)
    : QDialog(parent)
    , m_session(std::move(info))
    , m_outputFolder(std::move(outputFolder))
    , m_clock(std::move(monotonicNs))
{
    setObjectName(QStringLiteral("MeasurementWindow"));
    setWindowTitle(QStringLiteral("ペカルン 測定"));
    // CustomizeWindowHint drops the default title bar buttons, and only the close box is asked for
    // again. With the fixed size below, the layout stays the same throughout a session.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(designFont(TextPixelHeight));
    setFixedSize(WindowSize);
    setAutoFillBackground(true);
    setColor(this, QPalette::Window, clWhite);
    setColor(this, QPalette::WindowText, clBlack);
    setFocusPolicy(Qt::StrongFocus);

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("Message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Must follow the line above, which makes the label take the focus on a click. Without the
    // focus there, the answer keys keep going to the window.
    m_message->setFocusPolicy(Qt::NoFocus);
    m_stimulus = new QLabel;
    m_stimulus->setObjectName(QStringLiteral("Stimulus"));
    m_stimulus->setTextFormat(Qt::PlainText);
    m_stimulus->setAlignment(Qt::AlignCenter);
    m_stimulus->setFont(designFont(StimulusPixelHeight));
    m_legend = keyLegend(m_session.info());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    // The message and the stimulus are shown in turn, and a hidden widget takes no room in a
    // layout, so whichever is visible gets the whole area above the legend.
    layout->addWidget(m_message, 1);
    layout->addWidget(m_stimulus, 1);
    layout->addWidget(m_legend);

    m_stepTimer.setSingleShot(true);
    // A coarse timer may move a short wait by a good part of itself.
    m_stepTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_stepTimer, &QTimer::timeout, this, &MeasurementWindow::timerFired);

    // m_screen starts as Instructions, so only the text is set. No screenChanged is emitted here,
    // where nobody could be connected yet.
    showText(instructionText(m_session.info().protocol), true);
}

// Callers set up the labels first and start the step timer afterwards, so a slot connected
// directly to screenChanged finds the new screen's contents already in place.
void MeasurementWindow::setScreen(Screen screen)
{
    m_screen = screen;
    Q_EMIT screenChanged(screen);
}

void MeasurementWindow::showText(const QString &text, bool withLegend)
{
    m_stimulus->hide();
    m_message->setText(text);
    m_message->show();
    m_legend->setVisible(withLegend);
}

void MeasurementWindow::startTrial()
{
    // Also a guard for showWord(), which uses the current trial without checking it for null.
    if (!m_session.currentTrial()) {
        finish();
        return;
    }
    m_message->hide();
    m_legend->hide();
    // Grey is none of the inks: neither the cross nor a practice mark looks like an answer.
    setColor(m_stimulus, QPalette::WindowText, clGray);
    m_stimulus->setText(QStringLiteral("＋"));
    m_stimulus->show();
    setScreen(Screen::Fixation);
    m_stepTimer.start(m_session.info().protocol.fixationMs);
}

void MeasurementWindow::showWord()
{
    const Trial *trial = m_session.currentTrial();
    setColor(m_stimulus, QPalette::WindowText, ShownColor(ColorValue(trial->ink), m_session.info().palette));
    m_stimulus->setText(m_session.currentWord());
    // Comes before control returns to the event loop. The word is painted with a following update
    // request, and event() reports the end of that paint to the clock.
    m_clock.questionChanged();
    setScreen(Screen::Word);
    m_stepTimer.start(m_session.info().protocol.deadlineMs);
}

// One timer serves three waits, and m_screen tells which of them has ended: the cross, the
// deadline for an answer, or the blank. The other screens start no timer.
void MeasurementWindow::timerFired()
{
    switch (m_screen) {
    case Screen::Fixation:
        showWord();
        break;
    case Screen::Word:
        trialDone(m_session.timeOut());
        break;
    case Screen::Blank:
        followNextStep();
        break;
    default:
        break;
    }
}

// Called with the result of answer() or timeOut(), so the session has already recorded the trial,
// and lastOutcome() is the one that has just ended.
void MeasurementWindow::trialDone(NextStep next)
{
    m_stepTimer.stop();
    // Held back until the blank is over, when followNextStep() acts on it.
    m_next = next;
    const TrialOutcome *done = m_session.lastOutcome();
    int blankMs = m_session.info().protocol.blankMs;
    setColor(m_stimulus, QPalette::WindowText, clGray);
    if (done->trial.practice) {
        m_stimulus->setText(done->correct() ? QStringLiteral("○") : QStringLiteral("×"));
        // A blank of 200 ms becomes 500 ms after a practice trial, while one of 800 ms stays as it
        // is. Trials that count use the protocol's blank unchanged and show no mark.
        blankMs = std::max(blankMs, ShortestFeedbackMs);
    } else {
        m_stimulus->clear();
    }
    setScreen(Screen::Blank);
    m_stepTimer.start(blankMs);
}

void MeasurementWindow::followNextStep()
{
    const bool english = isEnglish(m_session.info());
    switch (m_next) {
    case NextStep::Trial:
        startTrial();
        break;
    case NextStep::PracticeOver:
        showText(practiceOverText(english), true);
        setScreen(Screen::PracticeOver);
        break;
    case NextStep::Pause:
        showText(pauseText(english, m_session.lastOutcome()->trial.block, m_session.info().protocol.blocks), true);
        setScreen(Screen::Pause);
        break;
    case NextStep::Finished:
        finish();
        break;
    }
}

bool MeasurementWindow::event(QEvent *event)
{
    // The clock must see the key before QDialog::event() does, because that call leads to
    // keyPressEvent(), which asks the clock for autoRepeated() and reactionMs().
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        m_clock.track(event);
    const bool handled = QDialog::event(event);
    // The paint is done and flushed to the window system when the update
    // request's handler returns.
    if (event->type() == QEvent::UpdateRequest)
        m_clock.paintEnded();
    return handled;
}

void MeasurementWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // A held key's repeats are no answer and must not skip the screen after.
    if (event->isAutoRepeat() || m_clock.autoRepeated())
        return;
    switch (m_screen) {
    case Screen::Word:
        // Key 3 gives Key_3 - Key_1 = 2, the third colour. Keys outside the range are ignored, and
        // the deadline goes on running.
        if (event->key() >= Qt::Key_1 && event->key() < Qt::Key_1 + int(QuizColors.size()))
            trialDone(m_session.answer(QuizColor(event->key() - Qt::Key_1), m_clock.reactionMs()));
        break;
    case Screen::Instructions:
    case Screen::PracticeOver:
    case Screen::Pause:
        if (event->key() == Qt::Key_Space)
            startTrial();
        break;
    // Keys pressed during the cross or the blank are dropped, so an early press never counts as an
    // answer to the next word.
    default:
        break;
    }
}

// Overrides the slot that QDialog also calls for the close box, so both ways out meet the same
// rules. Only the end screen really closes the window; during saving the request is ignored, since
// finish() is still at work.
void MeasurementWindow::reject()
{
    if (m_screen == Screen::End)
        QDialog::reject();
    else if (m_screen != Screen::Saving)
        askToStop();
}

void MeasurementWindow::askToStop()
{
    // The timer is stopped before the question opens, because exec() runs an event loop in which
    // it would otherwise fire and move the session on behind the box.
    const Screen interrupted = m_screen;
    m_stepTimer.stop();
    QMessageBox box(QMessageBox::Question, TApplication::Title(),
                    QStringLiteral("測定をやめますか？\nここまでの結果は、途中でやめた印をつけて保存します。"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes) {
        // Must come before finish(), which passes wasStopped() to the summary and the history and
        // words the end text by it.
        m_session.stop();
        finish();
        return;
    }
    switch (interrupted) {
    // A word seen across the question would be timed with it: it comes again
    // from its fixation cross.
    case Screen::Fixation:
    case Screen::Word:
        startTrial();
        break;
    // The trial before the blank is already recorded, so the session goes straight to the step
    // that was waiting; the rest of the blank is dropped.
    case Screen::Blank:
        followNextStep();
        break;
    // A text screen has no timer to resume and still waits for Space.
    default:
        break;
    }
}

// Reached when no trial is left, when the session reports Finished, and when the user stops. The
// order matters: the results are stored first, because endText() reads the members set here.
void MeasurementWindow::finish()
{
    m_stepTimer.stop();
    showText(QStringLiteral("保存しています…"), false);
    setScreen(Screen::Saving);
    // The summary waits for other machines' lock on a shared folder: the
    // screen says so before it waits.
    repaint();
    // A session stopped before its first outcome writes nothing. m_trialsFile then stays empty,
    // which is how endText() knows that no file was made.
    if (!m_session.outcomes().isEmpty()) {
        const SessionInfo &info = m_session.info();
        // The trials file, the summary and the history are tried one after another whatever became
        // of the one before, and each keeps its own error, so that a failed summary, for example,
        // does not cost the history its entry.
        m_trialsFile = saveTrialsFile(m_outputFolder, info, m_session.outcomes());
        m_summaryError = appendSummary(m_outputFolder, info, summarizeSession(m_session.outcomes()), m_session.wasStopped());
        GameHistory &history = programHistory().history();
        if (!history.storeSession({info, m_session.wasStopped(), m_session.outcomes()}))
            m_historyError = history.state().problem;
    }
    showText(endText(), false);
    setScreen(Screen::End);
}

QString MeasurementWindow::endText() const
{
    QStringList lines;
    lines << (m_session.wasStopped() ? QStringLiteral("途中でやめました。ここまでの結果です。")
                                     : QStringLiteral("おつかれさまでした。"));
    const SessionSummary summary = summarizeSession(m_session.outcomes());
    lines << QString() << QStringLiteral("条件ごとの結果（練習はのぞきます）");
    for (Condition condition : Conditions) {
        // The congruent and incongruent lines appear even with no trials, where their figures can
        // be dashes. The neutral line is left out when the session had no neutral trials.
        if (summary.of(condition).trials > 0 || condition != Condition::Neutral)
            lines << conditionLine(condition, summary.of(condition));
    }
    lines << QString();
    for (const ConditionEffect &effect : summary.effects)
        lines << QStringLiteral("・") + effectSentence(effect);
    lines << QString()
          << QStringLiteral("一回の測定では、人と人の差より測るたびのゆらぎのほうが大きいので、この結果で人を速い順に並べることは"
                            "できません。何回も測って合わせると、はっきりしてきます。")
          << QString();
    // Tests whether saving was tried at all, not whether it worked: a failed trials file still has
    // a value here, with its error set.
    if (!m_trialsFile) {
        lines << QStringLiteral("答えた試行がないので、ファイルは作っていません。");
    } else {
        lines << QStringLiteral("保存先のフォルダー: %1").arg(QDir::toNativeSeparators(m_outputFolder));
        lines << (m_trialsFile->error ? QStringLiteral("試行のファイルを保存できませんでした: %1").arg(*m_trialsFile->error)
                                      : QStringLiteral("試行のファイル: %1").arg(QDir::toNativeSeparators(m_trialsFile->path)));
        lines << (m_summaryError ? QStringLiteral("summary.csv に書き加えられませんでした: %1").arg(*m_summaryError)
                                 : QStringLiteral("summary.csv に 1 行を書き加えました。"));
        lines << (m_historyError ? QStringLiteral("履歴には残せませんでした: %1").arg(*m_historyError)
                                 : QStringLiteral("履歴（成績の画面）にも残しました。"));
    }
    lines << QString() << QStringLiteral("Esc キーで閉じます。");
    return lines.join(u'\n');
}

} // namespace pekarun
