#include "Unit1.h"

#include "Application.h"
#include "DesignLook.h"
#include "HistoryKeeper.h"
#include "InkPaletteSetting.h"
#include "MainWindowSize.h"
#include "ResultsModule.h"
#include "ScoreFilePlace.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <optional>

namespace pekarun {

namespace {

const QString StartCaption = QStringLiteral("スタート");
const QString StopCaption = QStringLiteral("停止");
const QString WordsStyleText = answerStyleText(AnswerStyle::Words);
constexpr int QuestionPixelHeight = 96; // 72 pt at 96 dpi
constexpr int SummaryPixelHeight = 16;  // 12 pt

// Typing in the style box completes the style's name, as the design's box does.
// QComboBox gives an edit field that has no completer one of its own, with a
// proxy of the box's items and their signal connections, before the first paint;
// the field gets a completer without items instead, and the items at the first key.
class ItemsAtFirstKey : public QObject
{
public:
    ItemsAtFirstKey(QComboBox *box, QLineEdit *edit)
        : QObject(box)
        , m_box(box)
        , m_edit(edit)
    {
        // Keys go to the box, which has the focus; it hands them to its edit field
        // directly, past the field's own event filters.
        box->installEventFilter(this);
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) {
            QCompleter *completer = m_edit->completer();
            completer->setModel(m_box->model());
            m_box->setCompleter(completer);
            m_box->removeEventFilter(this);
            m_edit->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QComboBox *m_box;
    QLineEdit *m_edit;
};

QLineEdit *styleEditField(QComboBox *box)
{
    auto *edit = new QLineEdit(box);
    auto *completer = new QCompleter(edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    edit->setCompleter(completer);
    new ItemsAtFirstKey(box, edit);
    return edit;
}

} // namespace

TForm1::TForm1(const QString &exeDir, QWidget *parent, ReactionClock::MonotonicNs monotonicNs, HistoryKeeper *history)
    : QMainWindow(parent)
    , m_exeDir(exeDir)
    , m_game(*this, m_random, utcMillisOfDayNow)
    , m_history(history ? *history : programHistory())
    , m_reactionClock(std::move(monotonicNs))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ペカルン"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(designFont(12));
    buildMenu();
    buildControls();
    // The first screen shows no quiz colour, and so looks the same in either palette.
    showInks(InkPalette::Design);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    centreOn(this, nullptr);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    // A coarse timer drifts by a fifth of a second over a two-minute game.
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    qApp->installEventFilter(this);
    FormCreate();
}

TForm1::~TForm1()
{
    qApp->removeEventFilter(this);
}

void TForm1::buildMenu()
{
    auto *File1 = menuBar()->addMenu(QStringLiteral("ファイル"));
    File1->setObjectName(QStringLiteral("File1"));
    QAction *N1 = File1->addAction(QStringLiteral("ランキング"), this, &TForm1::N1Click);
    N1->setObjectName(QStringLiteral("N1"));
    QAction *Results1 = File1->addAction(QStringLiteral("成績"), this, &TForm1::Results1Click);
    Results1->setObjectName(QStringLiteral("Results1"));
    QAction *Measure1 = File1->addAction(QStringLiteral("測定…"), this, &TForm1::Measure1Click);
    Measure1->setObjectName(QStringLiteral("Measure1"));
    ColorVision1 = File1->addAction(QStringLiteral("色覚サポート"), this, &TForm1::ColorVision1Click);
    ColorVision1->setObjectName(QStringLiteral("ColorVision1"));
    ColorVision1->setCheckable(true);
    connect(File1, &QMenu::aboutToShow, this,
            [this] { ColorVision1->setChecked(inkPalette() == InkPalette::ColorVision); });
    QAction *Exit1 = File1->addAction(QStringLiteral("終了"), this, &TForm1::Exit1Click);
    Exit1->setObjectName(QStringLiteral("Exit1"));
    auto *Help1 = menuBar()->addMenu(QStringLiteral("ヘルプ"));
    Help1->setObjectName(QStringLiteral("Help1"));
    QAction *About1 = Help1->addAction(QStringLiteral("バージョン情報"), this, &TForm1::About1Click);
    About1->setObjectName(QStringLiteral("About1"));
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
}

void TForm1::buildControls()
{
    auto *client = new QWidget(this);
    client->setFixedSize(MainClientSize);
    setCentralWidget(client);

    Panel1 = new QFrame(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(QuestionPanelGeometry);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);

    ColorLabel = new QLabel(Panel1);
    ColorLabel->setTextFormat(Qt::PlainText);
    ColorLabel->setText(QStringLiteral("次に出る文字の色を答えなさい。"));
    ColorLabel->setObjectName(QStringLiteral("ColorLabel"));
    ColorLabel->setGeometry(QuestionGeometry);
    ColorLabel->setAlignment(Qt::AlignCenter);
    ColorLabel->setFont(designFont(SummaryPixelHeight));

    int left = 8;
    for (const QuizColorInfo &info : QuizColors) {
        auto *button = new QPushButton(ColorWord(int(m_answerButtons.size())), client);
        button->setObjectName(QLatin1String(info.buttonName));
        button->setGeometry(left, 192, 75, 25);
        button->setEnabled(false);
        // Enter on a focused push button presses it, as on Windows.
        button->setAutoDefault(true);
        connect(button, &QPushButton::clicked, this, [this, button] { JudgeAns(button); });
        m_answerButtons << button;
        left += 88;
    }

    ComboBox1 = new QComboBox(client);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // setEditable(true) would build the drop-down list and its scroll bars at once
    // (Fusion asks the not-yet-editable box whether its list is a popup); handed its
    // edit field, the box builds the list when it first drops down.
    ComboBox1->addItems({WordsStyleText, answerStyleText(AnswerStyle::Swatches)});
    ComboBox1->setLineEdit(styleEditField(ComboBox1));
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(8, 232, 73, 20);
    ComboBox1->setEditText(WordsStyleText);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TForm1::ComboBox1Change);

    Label2 = addLabel(client, "Label2", QStringLiteral("\u3000"), 128, 232);
    Label3 = addLabel(client, "Label3", QuizGame::RemainingText(QuizGame::QuestionsPerGame), 160, 232);

    StartButton = new QPushButton(StartCaption, client);
    StartButton->setObjectName(QStringLiteral("StartButton"));
    StartButton->setGeometry(272, 232, 163, 49);
    StartButton->setAutoDefault(true);
    setColor(StartButton, QPalette::ButtonText, clBlack);
    connect(StartButton, &QPushButton::clicked, this, &TForm1::StartButtonClick);

    CheckBox1 = new QCheckBox(QStringLiteral("上級モード"), client);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(8, 264, 73, 17);
    CheckBox1->hide();

    Label1 = addLabel(client, "Label1", QStringLiteral("正解率 ："), 128, 264);
    RightPerLabel = addLabel(client, "RightPerLabel", QString(), 176, 264);

    QList<QWidget *> tabOrder(m_answerButtons.begin(), m_answerButtons.end());
    tabOrder << ComboBox1 << CheckBox1 << StartButton;
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    ComboBox1->setFocus();
}

void TForm1::FormCreate()
{
    m_dataFile = m_exeDir + ScoreFileName;
    unlockCheck();
}

void TForm1::StartButtonClick()
{
    // Intended: the caption, not the game, tells whether this click starts or stops.
    if (StartButton->text() == StartCaption) {
        m_game.Start(CheckBox1->isChecked());
    } else {
        m_game.Stop();
        storeGameInHistory();
    }
}

void TForm1::JudgeAns(QPushButton *button)
{
    m_game.Answer(button->objectName(), m_reactionClock.reactionMs(), m_reactionClock.autoRepeated());
    if (!m_game.isRunning())
        storeGameInHistory();
}

void TForm1::Timer1Timer()
{
    m_game.Tick();
}

void TForm1::FormKeyPress()
{
    for (const bool numpad : {false, true}) {
        for (size_t row = 0; row < QuizColors.size(); ++row) {
            if (m_keyState.isDown(numpad ? QuizColors[row].numpadKey : QuizColors[row].mainRowKey)) {
                JudgeAns(m_answerButtons[qsizetype(row)]);
                return;
            }
        }
    }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    m_keyState.track(event);
    m_reactionClock.track(event);
    if (!m_keyPreview || event->type() != QEvent::KeyPress)
        return false;
    // A key event travels up the parent chain when ignored; answer it only at
    // its first stop, the focused control of this window.
    auto *widget = qobject_cast<QWidget *>(watched);
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (widget == target && widget->window() == this && !static_cast<QKeyEvent *>(event)->text().isEmpty())
        FormKeyPress();
    return false;
}

void TForm1::ComboBox1Change(const QString &text)
{
    const bool words = text == WordsStyleText;
    for (int row = 0; row < int(m_answerButtons.size()); ++row) {
        QPushButton *button = m_answerButtons[row];
        button->setText(words ? ColorWord(row) : QStringLiteral("■"));
        setEnabledColor(button, QPalette::ButtonText, words ? clWindowText : ShownColor(ColorValue(row), inkPalette()));
    }
}

AnswerStyle TForm1::answerStyle() const
{
    return ComboBox1->currentText() == WordsStyleText ? AnswerStyle::Words : AnswerStyle::Swatches;
}

// The paint is done and flushed to the window system when the update
// request's handler returns.
bool TForm1::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::UpdateRequest)
        m_reactionClock.paintEnded();
    return handled;
}

void TForm1::Results1Click()
{
    if (const auto showResults = resultsModule())
        showResults(this, m_game.answerLog(), m_history);
    else
        ShowMessage(QStringLiteral("成績を表示できません（pekarun-results がありません）。"));
}

void TForm1::Measure1Click()
{
    Q_EMIT measurementRequested(inkPalette());
}

void TForm1::ColorVision1Click(bool checked)
{
    m_inkPalette = checked ? InkPalette::ColorVision : InkPalette::Design;
    saveInkPalette(*m_inkPalette);
    showInks();
    ComboBox1Change(ComboBox1->currentText());
}

// QSettings' code and parser would be resident from the first screen for a choice
// it does not show.
InkPalette TForm1::inkPalette()
{
    if (!m_inkPalette)
        m_inkPalette = savedInkPalette();
    return *m_inkPalette;
}

void TForm1::showInks()
{
    showInks(inkPalette());
}

void TForm1::showInks(InkPalette palette)
{
    setColor(ColorLabel, QPalette::WindowText, ShownColor(m_wordColor, palette));
    setColor(Panel1, QPalette::Window, ShownColor(m_panelColor, palette));
}

void TForm1::N1Click()
{
    TForm2 form(this, m_dataFile);
    form.exec();
}

void TForm1::About1Click()
{
    TAboutBox box(this);
    box.exec();
}

void TForm1::Exit1Click()
{
    // exit() rather than quit(): "終了" ends at once, without a close event that could be refused.
    QCoreApplication::exit(0);
}

void TForm1::showRunningLook()
{
    QFont font = ColorLabel->font();
    font.setPixelSize(QuestionPixelHeight);
    ColorLabel->setFont(font);
    ColorLabel->setAlignment(Qt::AlignCenter);
    ColorLabel->move(QuestionGeometry.left(), ColorLabel->y());
    for (QPushButton *button : std::as_const(m_answerButtons))
        button->setEnabled(true);
    ComboBox1->setEnabled(false);
    CheckBox1->setEnabled(false);
    m_keyPreview = true;
    setCaption(Label2, QString());
    setCaption(Label3, QuizGame::RemainingText(QuizGame::QuestionsPerGame));
    setCaption(RightPerLabel, QString());
    StartButton->setText(StopCaption);
}

void TForm1::showQuestion(const QString &word, TColor ink)
{
    ColorLabel->setText(word);
    m_wordColor = ink;
    showInks();
    m_reactionClock.questionChanged();
}

void TForm1::showBackground(TColor color)
{
    m_panelColor = color;
    showInks();
}

void TForm1::showVerdict(const QString &mark)
{
    setCaption(Label2, mark);
}

void TForm1::showRemaining(const QString &text)
{
    setCaption(Label3, text);
}

void TForm1::showRightRate(const QString &text)
{
    setCaption(RightPerLabel, text);
}

void TForm1::showEndLook(const QString &summary)
{
    QFont font = ColorLabel->font();
    font.setPixelSize(SummaryPixelHeight);
    ColorLabel->setFont(font);
    m_wordColor = clGray;
    m_panelColor = clWhite;
    showInks();
    ColorLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ColorLabel->move(150, ColorLabel->y());
    // Each LF CR pair of the summary is one line break on screen.
    ColorLabel->setText(QString(summary).replace(SummaryLineBreak, QStringLiteral("\n")));
}

void TForm1::disableAnswerButtons()
{
    for (QPushButton *button : std::as_const(m_answerButtons))
        button->setEnabled(false);
}

void TForm1::showIdleLook()
{
    ComboBox1->setEnabled(true);
    CheckBox1->setEnabled(true);
    m_keyPreview = false;
    StartButton->setText(StartCaption);
}

// After the game's own end steps (end look, name entry, idle look, unlock
// check): writing the history must not hold up what the player sees. The end
// look's update request is posted at low priority, so a queued call would run
// before it; the paint is made here instead, and the history written after it.
void TForm1::storeGameInHistory()
{
    repaint();
    QMetaObject::invokeMethod(
        this, [this] { m_history.keepEndedGames(m_game.answerLog()); }, Qt::QueuedConnection);
}

void TForm1::startTimer()
{
    Timer1.start();
}

void TForm1::stopTimer()
{
    Timer1.stop();
}

void TForm1::gameOverHandOver()
{
    const AnswerStyle style = answerStyle();
    if (!Qualifies(m_dataFile, style, m_game.Score()))
        return;
    TForm3 form(this, m_dataFile, style, m_game.Score(), m_game.PlayTime());
    form.exec();
}

void TForm1::unlockCheck()
{
    if (AdvancedUnlocked(m_dataFile))
        CheckBox1->setVisible(true);
}

} // namespace pekarun
