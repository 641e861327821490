/*
 * Drives the real main window with synthetic mouse, key and input-method events and checks
 * captions, colours, score file and game history. Tests build a MainWindowFixture, which opens the
 * form over a temporary folder; calling its open() again imitates a restart, since the folder and
 * its score file stay. Answers go through clickAnswer() or keys, and the ink must be read before
 * answering because an answer moves on to the next question. Modal windows block the call that
 * opens them, so a ModalAction is set up before the triggering click. KeyStroke replays raw key
 * sequences, while PaintedTexts and StoreWatchingHistory record whether the end of a game was on
 * screen before it was stored.
 */
#include "HistoryKeeper.h"
#include "ScoreFile.h"
#include "SqlGameHistory.h"
#include "Unit1.h"
#include "UiTestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace pekarun;
using namespace pekarun::test;

namespace {

/// One key event as X delivers it: the scan code stays the same from press to
/// release while the key and its text follow Shift and NumLock.
struct KeyStroke {
    QEvent::Type type = QEvent::KeyPress;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    // A press and its release share this value even when key and text differ, so it is what ties
    // the two together in the rows below.
    quint32 scanCode = 0;
    QString text;
    // Stays 0 for strokes built by press() and release() alone; at() fills it in where a row
    // depends on timing.
    quint64 stamp = 0;

    // Works on a copy, so a stroke can be stamped inside an initialiser list, as in
    // press(...).at(1000).
    KeyStroke at(quint64 stampMs) const
    {
        KeyStroke stroke = *this;
        stroke.stamp = stampMs;
        return stroke;
    }

    void sendTo(QWidget *widget) const
    {
        // Rows also carry application and window events such as ApplicationDeactivate. These go to
        // the application object, and widget and the key fields are ignored. sendEvent() delivers
        // at once, so the order of a list is the order in which the program sees it.
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
            QEvent event(type);
            QApplication::sendEvent(qApp, &event);
            return;
        }
        // The two zeros are the native virtual key and native modifiers; of the native values only
        // the scan code is supplied.
        QKeyEvent event(type, key, modifiers, scanCode, 0, 0, text);
        event.setTimestamp(stamp);
        QApplication::sendEvent(widget, &event);
    }
};

KeyStroke press(int key, quint32 scanCode, const QString &text = {}, Qt::KeyboardModifiers modifiers = {})
{
    return {QEvent::KeyPress, key, modifiers, scanCode, text};
}

KeyStroke release(int key, quint32 scanCode, const QString &text = {}, Qt::KeyboardModifiers modifiers = {})
{
    return {QEvent::KeyRelease, key, modifiers, scanCode, text};
}

// X key codes of the keys used below.
constexpr quint32 Code1 = 10, Code2 = 11, Code3 = 12, CodeShift = 50, CodePad3 = 89, CodePad4 = 83;

} // namespace

// The macro has to stand at global scope, which is why the unnamed namespace is closed before it
// and opened again after it. Without it KeyStroke could not be a test data column.
Q_DECLARE_METATYPE(KeyStroke)

namespace {

// Searches QuizColors for the colour and gives a null string when the table does not hold it.
QString buttonNameFor(TColor color)
{
    for (const QuizColorInfo &info : QuizColors) {
        if (info.color == color)
            return QLatin1String(info.buttonName);
    }
    return {};
}

/// A main window over a score file in a folder of its own, keeping its games
/// in history, or in the program's own history when it is null.
struct MainWindowFixture {
    // Declared before form, so the window is destroyed first and the folder is removed only after
    // that.
    QTemporaryDir dir;
    // Not owned: a keeper passed in must outlive the fixture, because open() hands the same
    // pointer to each new window.
    HistoryKeeper *history = nullptr;
    std::unique_ptr<TForm1> form;

    explicit MainWindowFixture(HistoryKeeper *keeper = nullptr)
        : history(keeper)
    {
        open();
    }
    // Also serves as a restart. The new window is built before the assignment destroys the old
    // one, and pointers to the old window's controls are dangling afterwards, so callers look them
    // up again.
    void open()
    {
        form = std::make_unique<TForm1>(dir.path() + QLatin1Char('/'), nullptr, ReactionClock::MonotonicNs(), history);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    template<typename T>
    T *find(const char *name) const
    {
        // Searches the current window by object name and gives null if there is no child of that
        // type and name.
        return form->findChild<T *>(QLatin1String(name));
    }
    QPushButton *button(const QString &name) const { return form->findChild<QPushButton *>(name); }
    QString caption(const char *label) const { return find<QLabel>(label)->text(); }
    const QuizGame &game() const { return form->game(); }

    void clickStart() { QTest::mouseClick(find<QPushButton>("StartButton"), Qt::LeftButton); }
    // The menu item's mark, as the open File menu shows it.
    bool colorVisionMarked() const
    {
        // popup() returns at once, unlike exec(), so the mark can be read while the menu is open.
        // Hiding it again keeps the popup from taking the mouse and key events that follow.
        auto *menu = find<QMenu>("File1");
        menu->popup(form->mapToGlobal(QPoint()));
        const bool marked = form->findChild<QAction *>(QStringLiteral("ColorVision1"))->isChecked();
        menu->hide();
        return marked;
    }
    void clickAnswer(bool right)
    {
        // The ink is read once, before the click replaces the question. A wrong answer is black
        // unless the ink is black, and then red: for blue ink clickAnswer(false) clicks
        // BlackButton.
        const TColor ink = game().currentInk();
        QTest::mouseClick(button(buttonNameFor(right ? ink : (ink == clBlack ? clRed : clBlack))), Qt::LeftButton);
    }
    /// Answers the rest of a started game right and name in the name dialog,
    /// then closes the ranking window that follows; gives the colour it marked
    /// markedRow's name in.
    QColor answerAllRightRegistering(const QString &name, int markedRow)
    {
        // QuestionCount() includes the question on show, so the loop stops with the last question
        // asked but not answered. The click that ends the game is left until the dialog handlers
        // are in place.
        while (game().QuestionCount() < QuizGame::QuestionsPerGame)
            clickAnswer(true);
        QColor marked;
        // Must exist before the final click, which returns only after both windows have closed.
        const ModalAction registration([&](QWidget *nameDialog) {
            nameDialog->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(name);
            // Nested because the click on the name dialog's button opens the ranking from inside
            // that click; the handler has to be waiting by then.
            const ModalAction closeRanking([&](QWidget *ranking) {
                auto *label = ranking->findChild<QLabel *>(QStringLiteral("Name%1").arg(markedRow));
                // Read before the ranking is closed. If no ranking ever appears, marked stays an
                // invalid colour and a comparison with red fails.
                marked = label->palette().color(QPalette::WindowText);
                QTest::mouseClick(ranking->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
            });
            QTest::mouseClick(nameDialog->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
        });
        clickAnswer(true);
        return marked;
    }
    void writeScore(const char *section, int score)
    {
        // Writes to the file behind the window, so tests call open() afterwards to get a window
        // that starts with these scores.
        ScoreFile(form->DataFile()).WriteInteger(QLatin1String(section), QStringLiteral("score"), score);
    }
};

/// The texts of the question panel's label and of the start button as last painted.
class PaintedTexts : public QObject
{
public:
    // Installs itself as event filter on both widgets; it does not own them.
    PaintedTexts(QLabel *label, QPushButton *button)
        : m_label(label)
        , m_button(button)
    {
        label->installEventFilter(this);
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the widget handles the paint event, so the text noted is the one
        // about to be drawn. Returning false lets the painting go ahead.
        if (event->type() == QEvent::Paint)
            m_painted[watched] = watched == m_label ? m_label->text() : m_button->text();
        return false;
    }

    /// Whether both were last painted showing what they hold now.
    bool upToDate() const
    {
        // A text that was set but not yet drawn makes this false: a button last painted as "停止"
        // that already holds "スタート" does not match. A widget that was never painted counts as
        // painted with an empty text.
        return m_painted.value(m_label) == m_label->text() && m_painted.value(m_button) == m_button->text();
    }

private:
    QLabel *m_label;
    QPushButton *m_button;
    QHash<QObject *, QString> m_painted;
};

/// A history that calls beforeStore as each store begins.
class StoreWatchingHistory : public SqlGameHistory
{
public:
    StoreWatchingHistory(const QString &path, std::function<void()> beforeStore)
        : SqlGameHistory(path)
        , m_beforeStore(std::move(beforeStore))
    {
    }

    // The callback runs first and in the same call, so it sees the screen as it was before
    // anything of this game was written.
    bool store(const StoredGame &game) override
    {
        m_beforeStore();
        return SqlGameHistory::store(game);
    }

private:
    std::function<void()> m_beforeStore;
};

// The first three end a game of wrong answers and meet no dialog; the last ends a game of right
// answers and goes through the name dialog and the ranking.
enum class GameEnd { LastAnswerByButton, LastAnswerByKey, StopButton, LastAnswerIntoTheRanking };

} // namespace

// At global scope for the same reason as KeyStroke; both enums are columns of the last test's
// data.
Q_DECLARE_METATYPE(GameEnd)
Q_DECLARE_METATYPE(pekarun::GameOutcome)

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order declared and calls the test once for each row its
    // _data slot adds.
    void controlsWhereTheyBelong_data();
    void controlsWhereTheyBelong();
    void startsIdleWithFocusInStyleBox();
    void wholeGameRegistersInItsStyle_data();
    void wholeGameRegistersInItsStyle();
    void typedStyleSwitchesToSquares();
    void styleListIsBuiltWhenItFirstDropsDown();
    void typingInTheStyleBoxCompletesAStyle_data();
    void typingInTheStyleBoxCompletesAStyle();
    void settingsThatAreNoSettingsFileAreLeftAlone_data();
    void settingsThatAreNoSettingsFileAreLeftAlone();
    void idleAnswerButtonsLookDisabledInEitherStyle();
    void stopKeepsTextsAndStartClearsThem();
    void keyboardAnswers_data();
    void keyboardAnswers();
    void releaseUndoesItsPressWhateverItsKey_data();
    void releaseUndoesItsPressWhateverItsKey();
    void keysWhileIdleReachTheFocusedControl();
    void spaceOnClickedAnswerButtonAnswersAgain();
    void rankingFromMenuWhileTheClockRuns();
    void resultsWithoutTheirModuleSaySo();
    void advancedBoxAppearsAfterUnlockingGame();
    void advancedGamePaintsThePanel();
    void colorVisionPaletteRecoloursAndIsRemembered();
    void endIsPaintedBeforeTheHistoryIsWritten_data();
    void endIsPaintedBeforeTheHistoryIsWritten();
};

// Positions are relative to each widget's parent. The answer buttons stand 88 pixels apart and are
// 75 wide, so a 13 pixel gap separates them.
void TestMainWindow::controlsWhereTheyBelong_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("Panel1") << "Panel1" << QRect(8, 16, 425, 161);
    QTest::newRow("ColorLabel") << "ColorLabel" << QRect(72, 33, 281, 96);
    QTest::newRow("BlackButton") << "BlackButton" << QRect(8, 192, 75, 25);
    QTest::newRow("RedButton") << "RedButton" << QRect(96, 192, 75, 25);
    QTest::newRow("BlueButton") << "BlueButton" << QRect(184, 192, 75, 25);
    QTest::newRow("GreenButton") << "GreenButton" << QRect(272, 192, 75, 25);
    QTest::newRow("YellowButton") << "YellowButton" << QRect(360, 192, 75, 25);
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(8, 232, 73, 20);
    QTest::newRow("StartButton") << "StartButton" << QRect(272, 232, 163, 49);
    QTest::newRow("CheckBox1") << "CheckBox1" << QRect(8, 264, 73, 17);
}

void TestMainWindow::controlsWhereTheyBelong()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    MainWindowFixture f;
    QCOMPARE(f.form->centralWidget()->size(), QSize(441, 292));
    QCOMPARE(f.form->findChild<QWidget *>(name)->geometry(), geometry);
}

void TestMainWindow::startsIdleWithFocusInStyleBox()
{
    MainWindowFixture f;
    QCOMPARE(f.form->windowTitle(), QStringLiteral("ペカルン"));
    QCOMPARE(QApplication::focusWidget(), f.find<QComboBox>("ComboBox1"));
    QCOMPARE(f.find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("文字"));
    QCOMPARE(f.find<QPushButton>("StartButton")->text(), QStringLiteral("スタート"));
    QCOMPARE(f.find<QLabel>("ColorLabel")->text(), QStringLiteral("次に出る文字の色を答えなさい。"));
    // Before the first game this label holds a full-width space; starting a game makes it empty,
    // as stopKeepsTextsAndStartClearsThem() checks.
    QCOMPARE(f.caption("Label2"), QStringLiteral("\u3000"));
    QCOMPARE(f.caption("Label3"), QStringLiteral("あと50問"));
    QCOMPARE(f.caption("Label1"), QStringLiteral("正解率 ："));
    QVERIFY(!f.find<QCheckBox>("CheckBox1")->isVisible());
    QVERIFY(!f.button(QStringLiteral("BlackButton"))->isEnabled());
    const QStringList menu = {"ファイル", "ランキング", "終了", "ヘルプ", "バージョン情報"};
    const QStringList names = {"File1", "N1", "Exit1", "Help1", "About1"};
    // The names cover menus as well as menu items. A QMenu is no QAction, so the cast gives null
    // for it and its caption is read from the title property instead.
    for (int i = 0; i < menu.size(); ++i) {
        QObject *item = f.form->findChild<QObject *>(names[i]);
        QVERIFY2(item, qPrintable(names[i]));
        const QString text = qobject_cast<QAction *>(item) ? qobject_cast<QAction *>(item)->text()
                                                          : item->property("title").toString();
        QCOMPARE(text, menu[i]);
    }
}

// Section and marked row follow the style alone: an advanced game in words is expected in the same
// table and row as a plain one. With no better score in the table, a first game lands at the top,
// which is Name1 for words and Name6 for squares.
void TestMainWindow::wholeGameRegistersInItsStyle_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("markedRow");
    QTest::newRow("words") << "文字" << false << "mode11" << 1;
    QTest::newRow("swatches") << "色" << false << "mode21" << 6;
    QTest::newRow("advanced words") << "文字" << true << "mode11" << 1;
}

void TestMainWindow::wholeGameRegistersInItsStyle()
{
    QFETCH(QString, style);
    QFETCH(bool, advanced);
    QFETCH(QString, section);
    QFETCH(int, markedRow);

    MainWindowFixture f;
    // A score of 2500 in both tables unlocks the advanced box in a newly opened window. It has to
    // be ticked before the start, because a running game disables it.
    if (advanced) {
        f.writeScore("mode11", 2500);
        f.writeScore("mode21", 2500);
        f.open();
        f.find<QCheckBox>("CheckBox1")->setChecked(true);
    }
    // Chosen before the start, since the style box is disabled while a game runs.
    f.find<QComboBox>("ComboBox1")->setCurrentText(style);
    f.clickStart();
    QVERIFY(!f.find<QComboBox>("ComboBox1")->isEnabled());
    QCOMPARE(f.find<QPushButton>("StartButton")->text(), QStringLiteral("停止"));

    // In Shift-JIS the second byte of each of these two characters is 0x5C, the backslash. The
    // name has to come back from the score file unchanged.
    const QColor marked = f.answerAllRightRegistering(QStringLiteral("ソ表"), markedRow);

    QCOMPARE(marked, QColor(Qt::red));
    ScoreFile file(f.form->DataFile());
    QCOMPARE(file.ReadString(section, QStringLiteral("name"), QString()), QStringLiteral("ソ表"));
    const int score = file.ReadInteger(section, QStringLiteral("score"), 0);
    QCOMPARE(score, f.game().Score());
    // Fifty right answers at the 60 points that keyboardAnswers() expects make 3000, above the
    // plain bound of 2500. The advanced bound of 5000 needs more than 100 points a question on
    // average.
    QVERIFY(score > (advanced ? 5000 : 2500));
    QCOMPARE(f.find<QPushButton>("StartButton")->text(), QStringLiteral("スタート"));
    QVERIFY(f.find<QComboBox>("ComboBox1")->isEnabled());
    QVERIFY(!f.button(QStringLiteral("RedButton"))->isEnabled());
    QCOMPARE(f.caption("Label3"), QStringLiteral("あと0問"));
    QVERIFY(f.find<QLabel>("ColorLabel")->text().startsWith(QStringLiteral("お疲れ様でした。\nTime : ")));
    // The label stands at x 72 in a new window; the end text is shown further right.
    QCOMPARE(f.find<QLabel>("ColorLabel")->x(), 150);
}

// Any text but the exact words style means squares, and the squares' table.
void TestMainWindow::typedStyleSwitchesToSquares()
{
    MainWindowFixture f;
    auto *style = f.find<QComboBox>("ComboBox1");
    // End puts the cursor behind the text, so the x is appended and "文字" becomes "文字x".
    QTest::keyClick(style, Qt::Key_End);
    QTest::keyClicks(style, "x");
    QCOMPARE(style->currentText(), QStringLiteral("文字x"));
    QPushButton *green = f.button(QStringLiteral("GreenButton"));
    QCOMPARE(green->text(), QStringLiteral("■"));
    // The button is disabled while no game runs, so the Active group is asked for by name; the
    // current group would give the disabled colour.
    QCOMPARE(green->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0, 128, 0));

    f.clickStart();
    f.answerAllRightRegistering(QStringLiteral("sq"), 6);
    ScoreFile file(f.form->DataFile());
    QCOMPARE(file.ReadString(QStringLiteral("mode21"), QStringLiteral("name"), QString()), QStringLiteral("sq"));
    // The default comes back only if the section holds no name, which shows that the words' table
    // was left untouched.
    QCOMPARE(file.ReadString(QStringLiteral("mode11"), QStringLiteral("name"), QStringLiteral("none")),
             QStringLiteral("none"));

    // Removing the x restores the exact words style, and the captions must follow without a
    // restart.
    QTest::keyClick(style, Qt::Key_Backspace);
    QCOMPARE(green->text(), QStringLiteral("みどり"));
}

// The first screen builds neither the style box's drop-down list nor its
// completer's items; the box still drops down with both styles.
void TestMainWindow::styleListIsBuiltWhenItFirstDropsDown()
{
    MainWindowFixture f;
    auto *style = f.find<QComboBox>("ComboBox1");
    QVERIFY(style->isEditable());
    // Has to be checked before view() is called, because QComboBox creates its list on that call.
    QVERIFY(!style->findChild<QAbstractItemView *>());
    QVERIFY(!style->completer()->model());

    style->showPopup();
    QAbstractItemView *list = style->view();
    // Showing and hiding a popup may need turns of the event loop, so both are waited for.
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("色"));
    style->hidePopup();
    QTRY_VERIFY(!list->isVisible());
}

void TestMainWindow::typingInTheStyleBoxCompletesAStyle_data()
{
    QTest::addColumn<bool>("throughInputMethod");
    QTest::addColumn<bool>("toTheEditField");
    // The box has the focus, so a player's keys reach it first.
    QTest::newRow("key") << false << false;
    QTest::newRow("input method") << true << false;
    QTest::newRow("key, sent to the edit field") << false << true;
}

// The first character typed completes a style's name, as an editable box does, with
// the completed part selected so that the next key replaces it.
void TestMainWindow::typingInTheStyleBoxCompletesAStyle()
{
    QFETCH(bool, throughInputMethod);
    QFETCH(bool, toTheEditField);
    MainWindowFixture f;
    auto *style = f.find<QComboBox>("ComboBox1");
    QLineEdit *edit = style->lineEdit();
    // An empty field makes the one character typed the whole text to complete.
    edit->clear();
    // The cast gives both branches of the conditional a common type; the two widget classes do not
    // convert to each other.
    QWidget *receiver = toTheEditField ? static_cast<QWidget *>(edit) : style;
    const QString typed = QStringLiteral("文");
    if (throughInputMethod) {
        // Input methods deliver text as a commit string without any key press, so this path
        // bypasses key handling.
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QApplication::sendEvent(receiver, &commit);
    } else {
        // There is no Qt key code for this character; the edit field takes what to insert from the
        // event's text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(receiver, &press);
    }
    // The typed "文" becomes "文字", and only the added "字" is selected.
    QCOMPARE(edit->text(), QStringLiteral("文字"));
    QCOMPARE(edit->selectedText(), QStringLiteral("字"));
    QCOMPARE(style->completer()->caseSensitivity(), Qt::CaseInsensitive);
}

void TestMainWindow::settingsThatAreNoSettingsFileAreLeftAlone_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<qint64>("size");
    QTest::newRow("a FIFO") << true << qint64(0);
    // The shift is done in 64 bits: 3 << 30 is 3221225472, more than a 32-bit int can hold.
    QTest::newRow("a sparse file of 3 GiB") << false << (qint64(3) << 30);
}

// Where the settings file would be, a FIFO (opening it would wait for a writer) or a
// file far too big to be one (QSettings reads it whole) neither hangs the start nor
// is replaced: the palette is the design's and is not saved.
void TestMainWindow::settingsThatAreNoSettingsFileAreLeftAlone()
{
    QFETCH(bool, fifo);
    QFETCH(qint64, size);
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pekarun.conf");
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // An earlier test may have left a settings file here, and mkfifo() fails if the path exists.
    QFile::remove(path);
    if (fifo) {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile file(path);
        // resize() sets the length without writing any content, so on a file system with sparse
        // files it takes up next to no space.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    }
    // Runs on every way out, including a failed check, so later tests do not meet this file.
    // Declared before the fixture, it acts only after the window is gone.
    const auto removeFile = qScopeGuard([&] { QFile::remove(path); });

    MainWindowFixture f;
    QAction *item = f.form->findChild<QAction *>(QStringLiteral("ColorVision1"));
    QVERIFY(!f.colorVisionMarked());
    // The choice still works for this run; it just must not reach the disk.
    item->trigger();
    QVERIFY(item->isChecked());
    const QFileInfo after(path);
    // Taken after the trigger. A FIFO that had been replaced by a settings file would now be a
    // regular file, and a rewritten big file would have another size.
    QCOMPARE(after.isFile(), !fifo);
    QCOMPARE(after.size(), size);
}

// The style box may be switched any number of times, and games played between;
// while no game runs the answer buttons look like any disabled button: grey
// captions, grey squares.
void TestMainWindow::idleAnswerButtonsLookDisabledInEitherStyle()
{
    MainWindowFixture f;
    auto *style = f.find<QComboBox>("ComboBox1");
    // The rectangle spans the whole row of answer buttons: the last one ends at 360 + 75 = 435,
    // which is 8 + 427.
    const auto answerRow = [&] { return f.form->centralWidget()->grab(QRect(8, 192, 427, 25)).toImage(); };
    const QImage words = answerRow();
    style->setCurrentText(QStringLiteral("色"));
    const QImage squares = answerRow();
    for (int y = 0; y < squares.height(); ++y) {
        for (int x = 0; x < squares.width(); ++x) {
            const QColor pixel = squares.pixelColor(x, y);
            // Grey means nearly equal channels. A pixel of (200, 204, 199) differs by 4 and 5 and
            // passes; a green of (0, 128, 0) differs by 128 and fails. The margin of 8 leaves room
            // for slightly tinted greys.
            QVERIFY2(qMax(qAbs(pixel.red() - pixel.green()), qAbs(pixel.green() - pixel.blue())) <= 8,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y)));
        }
    }

    style->setCurrentText(QStringLiteral("文字"));
    QCOMPARE(answerRow(), words);
    style->setCurrentText(QStringLiteral("色"));
    QCOMPARE(answerRow(), squares);
    f.clickStart();
    // The running game has enabled buttons, so their squares must look different. The second click
    // stops the game, and the row must then match the earlier image pixel for pixel.
    QVERIFY(answerRow() != squares);
    f.clickStart();
    QCOMPARE(answerRow(), squares);
    style->setCurrentText(QStringLiteral("文字"));
    QCOMPARE(answerRow(), words);
}

void TestMainWindow::stopKeepsTextsAndStartClearsThem()
{
    MainWindowFixture f;
    f.clickStart();
    f.clickAnswer(false);
    // Taken after the answer, so it is the second question's word; stopping must leave it there
    // instead of showing the closing text.
    const QString word = f.find<QLabel>("ColorLabel")->text();
    f.clickStart();
    QCOMPARE(f.find<QPushButton>("StartButton")->text(), QStringLiteral("スタート"));
    QVERIFY(!f.button(QStringLiteral("BlackButton"))->isEnabled());
    QCOMPARE(f.find<QLabel>("ColorLabel")->text(), word);
    QCOMPARE(f.caption("Label2"), QStringLiteral("×"));
    // Only the answered question counts, not the one on show: one wrong answer gives 0 of 1, and
    // 49 of 50 remain.
    QCOMPARE(f.caption("RightPerLabel"), QStringLiteral("0/1  0%"));
    QCOMPARE(f.caption("Label3"), QStringLiteral("あと49問"));
    // A stopped game is not registered, so no score file may come into being.
    QVERIFY(!QFile::exists(f.form->DataFile()));

    f.clickStart();
    QCOMPARE(f.caption("Label2"), QString());
    QCOMPARE(f.caption("RightPerLabel"), QString());
    QCOMPARE(f.caption("Label3"), QStringLiteral("あと50問"));
    QCOMPARE(f.game().QuestionCount(), 1);
    QCOMPARE(f.game().Score(), 0);
}

void TestMainWindow::keyboardAnswers_data()
{
    // Keys held down (pressed, not released; each press answers too) and then
    // one more key pressed; answered is the colour that last press answers.
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("answered");
    QTest::newRow("1") << QList<int>{} << int(Qt::Key_1) << 0 << "BlackButton";
    QTest::newRow("5") << QList<int>{} << int(Qt::Key_5) << 0 << "YellowButton";
    QTest::newRow("numpad 3") << QList<int>{} << int(Qt::Key_3) << int(Qt::KeypadModifier) << "BlueButton";
    // The key already down decides, not the new one: with 1 held, a key that answers nothing by
    // itself still gives black, and with 2 held, pressing 3 gives red.
    QTest::newRow("1 held, then a") << QList<int>{Qt::Key_1} << int(Qt::Key_A) << 0 << "BlackButton";
    QTest::newRow("2 held, then 3") << QList<int>{Qt::Key_2} << int(Qt::Key_3) << 0 << "RedButton";
    QTest::newRow("4 held, then numpad 1") << QList<int>{Qt::Key_4} << int(Qt::Key_1) << int(Qt::KeypadModifier)
                                           << "GreenButton";
    QTest::newRow("6") << QList<int>{} << int(Qt::Key_6) << 0 << "";
    QTest::newRow("a") << QList<int>{} << int(Qt::Key_A) << 0 << "";
}

void TestMainWindow::keyboardAnswers()
{
    QFETCH(QList<int>, held);
    QFETCH(int, pressed);
    QFETCH(int, modifiers);
    QFETCH(QString, answered);

    MainWindowFixture f;
    f.clickStart();
    QWidget *focus = QApplication::focusWidget();
    // Each held key answers a question of its own, so count, score and ink are read only after
    // these presses.
    for (int key : held)
        QTest::keyPress(focus, Qt::Key(key));
    const int questionBefore = f.game().QuestionCount();
    const int scoreBefore = f.game().Score();
    const TColor ink = f.game().currentInk();
    QTest::keyPress(focus, Qt::Key(pressed), Qt::KeyboardModifiers(modifiers));

    // An expected name that is empty means the key must not answer, so the question count has to
    // stay put.
    if (answered.isEmpty()) {
        QCOMPARE(f.game().QuestionCount(), questionBefore);
        return;
    }
    QCOMPARE(f.game().QuestionCount(), questionBefore + 1);
    // The ink is not fixed by the test, so either result is accepted as long as mark and score
    // agree with it. Key 1 on red ink is black against red: "×" and 100 points less.
    const bool right = AnswerColor(answered) == ink;
    QCOMPARE(f.caption("Label2"), right ? QStringLiteral("○") : QStringLiteral("×"));
    QCOMPARE(f.game().Score() - scoreBefore, right ? 60 : -100);
}

// Shift and NumLock change a key's symbol between its press and its release;
// a key left "held" by that would answer every later question.
void TestMainWindow::releaseUndoesItsPressWhateverItsKey_data()
{
    QTest::addColumn<QList<KeyStroke>>("before");
    QTest::addColumn<KeyStroke>("probe");
    QTest::addColumn<QString>("answered");
    const Qt::KeyboardModifiers shift(Qt::ShiftModifier);
    const Qt::KeyboardModifiers pad(Qt::KeypadModifier);
    // Press and release share scan code 10 though the key changes from 1 to !. If the release were
    // matched by key, 1 would still count as held and the probe would answer black instead of
    // blue.
    QTest::newRow("1 released as ! under Shift")
        << QList<KeyStroke>{press(Qt::Key_1, Code1, "1"), press(Qt::Key_Shift, CodeShift, {}, shift),
                            release(Qt::Key_Exclam, Code1, "!", shift), release(Qt::Key_Shift, CodeShift)}
        << press(Qt::Key_3, Code3, "3") << "BlueButton";
    QTest::newRow("pad 3 released as PageDown after NumLock")
        << QList<KeyStroke>{press(Qt::Key_3, CodePad3, "3", pad), release(Qt::Key_PageDown, CodePad3, {}, pad)}
        << press(Qt::Key_4, CodePad4, "4", pad) << "GreenButton";
    // Under Shift the key arrives as an exclamation mark, and only its scan code still says that
    // it is the 1 key.
    QTest::newRow("Shift+1 is the 1 key")
        << QList<KeyStroke>{press(Qt::Key_Shift, CodeShift, {}, shift)}
        << press(Qt::Key_Exclam, Code1, "!", shift) << "BlackButton";
    QTest::newRow("2 pressed under Shift, released plain")
        << QList<KeyStroke>{press(Qt::Key_Shift, CodeShift, {}, shift), press(Qt::Key_At, Code2, "@", shift),
                            release(Qt::Key_Shift, CodeShift), release(Qt::Key_2, Code2, "2")}
        << press(Qt::Key_3, Code3, "3") << "BlueButton";
    // No release ever arrives here; losing the application's focus has to clear the held key.
    QTest::newRow("1 released while another program had the keyboard")
        << QList<KeyStroke>{press(Qt::Key_1, Code1, "1"), KeyStroke{QEvent::ApplicationDeactivate, 0, {}, 0, {}}}
        << press(Qt::Key_3, Code3, "3") << "BlueButton";
    // The press that ends a game opens the name dialog from inside its own
    // delivery; once the dialogs close, it goes on up the parent chain, after
    // its release.
    QTest::newRow("2's press seen again after its release")
        << QList<KeyStroke>{press(Qt::Key_2, Code2, "2").at(1000), release(Qt::Key_2, Code2, "2").at(1300),
                            press(Qt::Key_2, Code2, "2").at(1000)}
        << press(Qt::Key_3, CodePad3, "3", pad).at(5000) << "BlueButton";
    // Pressed and let go at once, the press's release reaches the main window
    // before the name dialog has the keyboard, and Qt drops it.
    QTest::newRow("1's release lost to the dialog's modality")
        << QList<KeyStroke>{press(Qt::Key_1, Code1, "1").at(1000), KeyStroke{QEvent::WindowBlocked, 0, {}, 0, {}},
                            press(Qt::Key_Shift, CodeShift, {}, shift).at(1500), release(Qt::Key_Shift, CodeShift).at(1600),
                            KeyStroke{QEvent::WindowUnblocked, 0, {}, 0, {}}, press(Qt::Key_1, Code1, "1").at(1000)}
        << press(Qt::Key_3, Code3, "3").at(5000) << "BlueButton";
    // Release and next press carry the same time, 1500, which marks a key still held, so the later
    // pad 3 answers red. In the row where a press is seen again after its release, the second
    // press repeats the old time 1000, before the release at 1300, and must not count as held.
    QTest::newRow("2 held down by the X server's auto-repeat")
        << QList<KeyStroke>{press(Qt::Key_2, Code2, "2").at(1000), release(Qt::Key_2, Code2, "2").at(1500),
                            press(Qt::Key_2, Code2, "2").at(1500)}
        << press(Qt::Key_3, CodePad3, "3", pad).at(1510) << "RedButton";
}

void TestMainWindow::releaseUndoesItsPressWhateverItsKey()
{
    QFETCH(QList<KeyStroke>, before);
    QFETCH(KeyStroke, probe);
    QFETCH(QString, answered);

    MainWindowFixture f;
    f.clickStart();
    QWidget *focus = QApplication::focusWidget();
    // These strokes may answer questions themselves, so the count is taken after them and the
    // probe is judged alone.
    for (const KeyStroke &stroke : before)
        stroke.sendTo(focus);
    const int questionBefore = f.game().QuestionCount();
    probe.sendTo(focus);

    QCOMPARE(f.game().QuestionCount(), questionBefore + 1);
    // Reads the chosen colour from the answer log, so the check does not depend on which ink was
    // on show.
    QCOMPARE(f.game().answerLog().games().constLast().answers.constLast().answered, AnswerIndex(answered));
}

// While idle the answer logic never sees a key; the style box gets it.
void TestMainWindow::keysWhileIdleReachTheFocusedControl()
{
    MainWindowFixture f;
    auto *style = f.find<QComboBox>("ComboBox1");
    // Moves the cursor to the end, so the 1 is appended to the style's name.
    QTest::keyClick(style, Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
    QCOMPARE(f.game().QuestionCount(), 0);
    QCOMPARE(style->currentText(), QStringLiteral("文字1"));
}

void TestMainWindow::spaceOnClickedAnswerButtonAnswersAgain()
{
    MainWindowFixture f;
    f.clickStart();
    QPushButton *blue = f.button(QStringLiteral("BlueButton"));
    QTest::mouseClick(blue, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), blue);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        const int before = f.game().QuestionCount();
        // Read before the key press, because the answer replaces the ink.
        const bool right = f.game().currentInk() == clBlue;
        QTest::keyClick(blue, key);
        QCOMPARE(f.game().QuestionCount(), before + 1);
        QCOMPARE(f.caption("Label2"), right ? QStringLiteral("○") : QStringLiteral("×"));
    }

    // Enter on the focused start button stops the game.
    QPushButton *start = f.find<QPushButton>("StartButton");
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Return);
    QCOMPARE(start->text(), QStringLiteral("スタート"));
}

void TestMainWindow::rankingFromMenuWhileTheClockRuns()
{
    MainWindowFixture f;
    f.clickStart();
    bool rankingOpened = false;
    // The ranking is modal, so trigger() returns only once this handler has closed it. Waiting
    // 2500 ms with the event loop running leaves half a second of margin over the 2 seconds
    // checked afterwards.
    const ModalAction lookAndClose([&](QWidget *ranking) {
        rankingOpened = ranking->windowTitle() == QStringLiteral("ランキング");
        QTest::qWait(2500);
        ranking->close();
    });
    f.form->findChild<QAction *>(QStringLiteral("N1"))->trigger();
    QVERIFY(rankingOpened);
    QVERIFY(f.game().PlayTime() >= 2);
    QVERIFY(f.game().AnsTime() >= 2);
    QVERIFY(f.game().isRunning());
}

// This test runs from a folder without the results module, as a copy of the
// program without its modules would.
void TestMainWindow::resultsWithoutTheirModuleSaySo()
{
    MainWindowFixture f;
    QString said;
    const ModalAction readAndClose([&](QWidget *box) {
        said = qobject_cast<QMessageBox *>(box)->text();
        box->close();
    });
    f.form->findChild<QAction *>(QStringLiteral("Results1"))->trigger();
    QCOMPARE(said, QStringLiteral("成績を表示できません（pekarun-results がありません）。"));
    // With the box closed, the window must take input again and no game may have been started.
    QVERIFY(f.form->isEnabled() && !f.game().isRunning());
}

void TestMainWindow::advancedBoxAppearsAfterUnlockingGame()
{
    MainWindowFixture f;
    f.writeScore("mode11", 2500);
    // One point short of the 2500 needed in each table, so the box stays hidden although the
    // words' table qualifies. The squares game played below lifts mode21 over the limit.
    f.writeScore("mode21", 2499);
    f.open();
    auto *advanced = f.find<QCheckBox>("CheckBox1");
    QVERIFY(!advanced->isVisible());

    f.find<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("色"));
    f.clickStart();
    f.answerAllRightRegistering(QStringLiteral("unlock"), 6);
    // The box has to appear in the same window, without a restart.
    QVERIFY(advanced->isVisible());
    advanced->setChecked(true);
    f.clickStart();
    QVERIFY(!advanced->isEnabled());
    f.clickStart();
    // Starting and stopping a game locks and unlocks the box but must not clear its mark.
    QVERIFY(advanced->isChecked());

    // This destroys the window that advanced points into, so the box is looked up afresh below.
    f.open();
    QVERIFY(f.find<QCheckBox>("CheckBox1")->isVisible());
}

void TestMainWindow::advancedGamePaintsThePanel()
{
    MainWindowFixture f;
    f.writeScore("mode11", 2500);
    f.writeScore("mode21", 2500);
    f.open();
    f.find<QCheckBox>("CheckBox1")->setChecked(true);
    f.clickStart();
    auto *panel = f.find<QWidget>("Panel1");
    auto *word = f.find<QLabel>("ColorLabel");
    bool coloured = false;
    // Thirty answers stay below the fifty of a full game, so no dialog comes up inside the loop.
    for (int i = 0; i < 30; ++i) {
        const QColor background = panel->palette().color(QPalette::Window);
        // The word would be unreadable on a panel of its own colour.
        QVERIFY(background != word->palette().color(QPalette::WindowText));
        coloured = coloured || background != QColor(Qt::white);
        f.clickAnswer(true);
    }
    QVERIFY(coloured);
    // The label must stay transparent so that the panel's colour shows behind the word.
    QVERIFY(!word->autoFillBackground());
}

// "色覚サポート" swaps the inks, squares and backgrounds for colours that
// people with colour-vision deficiency tell apart, at once and in later runs.
void TestMainWindow::colorVisionPaletteRecoloursAndIsRemembered()
{
    MainWindowFixture f;
    f.writeScore("mode11", 2500);
    f.writeScore("mode21", 2500);
    f.open();
    // Looked up on each use, because open() replaces the window and its actions.
    const auto item = [&] { return f.form->findChild<QAction *>(QStringLiteral("ColorVision1")); };
    QVERIFY(item() && item()->isCheckable() && !f.colorVisionMarked());
    QCOMPARE(item()->text(), QStringLiteral("色覚サポート"));
    const QList<QAction *> fileItems = f.find<QMenu>("File1")->actions();
    QCOMPARE(fileItems.indexOf(item()) + 1, fileItems.indexOf(f.form->findChild<QAction *>(QStringLiteral("Exit1"))));

    // Compares the answer buttons with the given palette and, while a game runs, the word and the
    // panel too. Choosing the squares style first puts the colours on the buttons; during a game
    // it is already chosen and nothing changes.
    const auto looksLike = [&](InkPalette palette) {
        f.find<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("色"));
        for (QuizColor color = 0; color < 5; ++color) {
            const QColor square = f.button(QLatin1String(QuizColors[size_t(color)].buttonName))
                                      ->palette()
                                      .color(QPalette::Active, QPalette::ButtonText);
            QCOMPARE(square, toQColor(ShownColor(ColorValue(color), palette)));
        }
        if (!f.game().isRunning())
            return;
        // White goes in unmapped because it belongs to both palettes; the five quiz colours are
        // converted to the palette under test.
        QList<QColor> backgrounds{toQColor(clWhite)};
        for (QuizColor color = 0; color < 5; ++color)
            backgrounds << toQColor(ShownColor(ColorValue(color), palette));
        const QColor word = f.find<QLabel>("ColorLabel")->palette().color(QPalette::WindowText);
        const QColor panel = f.find<QWidget>("Panel1")->palette().color(QPalette::Window);
        QCOMPARE(word, toQColor(ShownColor(f.game().currentInk(), palette)));
        QVERIFY(backgrounds.contains(panel));
        QVERIFY(panel != word);
    };

    looksLike(InkPalette::Design);
    f.find<QCheckBox>("CheckBox1")->setChecked(true);
    f.clickStart();
    // Triggered with a question on show, so the first pass of the loop checks that this question
    // was recoloured without waiting for the next one.
    item()->trigger();
    for (int i = 0; i < 20; ++i) {
        looksLike(InkPalette::ColorVision);
        f.clickAnswer(true);
    }

    // Replaces the window in mid-game; the new one can know the choice only from the saved
    // settings.
    f.open();
    QVERIFY(f.colorVisionMarked());
    looksLike(InkPalette::ColorVision);
    // Switching back must be saved as well. It also leaves the design's palette for later tests,
    // since the settings live outside the fixture's folder.
    item()->trigger();
    looksLike(InkPalette::Design);
    f.open();
    QVERIFY(!f.colorVisionMarked());
}

void TestMainWindow::endIsPaintedBeforeTheHistoryIsWritten_data()
{
    QTest::addColumn<GameEnd>("end");
    QTest::addColumn<GameOutcome>("outcome");
    QTest::newRow("50th answer, by a button") << GameEnd::LastAnswerByButton << GameOutcome::Finished;
    QTest::newRow("50th answer, by a key") << GameEnd::LastAnswerByKey << GameOutcome::Finished;
    QTest::newRow("stop button") << GameEnd::StopButton << GameOutcome::Stopped;
    QTest::newRow("50th answer, into the ranking") << GameEnd::LastAnswerIntoTheRanking << GameOutcome::Finished;
}

// Opening and writing the history can take a while: the player must see the
// game's end first, whichever way it ends.
void TestMainWindow::endIsPaintedBeforeTheHistoryIsWritten()
{
    QFETCH(GameEnd, end);
    QFETCH(GameOutcome, outcome);

    const QTemporaryDir historyDir;
    std::unique_ptr<PaintedTexts> painted;
    QList<bool> paintedAtStores;
    // The keeper gets a function that builds the history, so the test can supply its watching
    // version. The function uses painted by reference: it is still null here, but no store happens
    // before a game ends. As painted and paintedAtStores are declared earlier, they outlive the
    // keeper.
    HistoryKeeper keeper(historyDir.filePath(QStringLiteral("history.sqlite")), [&](const QString &path) {
        return std::make_unique<StoreWatchingHistory>(path, [&] { paintedAtStores << painted->upToDate(); });
    });
    MainWindowFixture f(&keeper);
    // Can only be made once the window exists, and before the start so that the repaints of the
    // game are recorded.
    painted = std::make_unique<PaintedTexts>(f.find<QLabel>("ColorLabel"), f.find<QPushButton>("StartButton"));
    f.clickStart();
    // Wrong answers keep the score too low for the ranking, so the other endings meet no name
    // dialog that would block the click.
    const bool right = end == GameEnd::LastAnswerIntoTheRanking;
    while (f.game().QuestionCount() < QuizGame::QuestionsPerGame)
        f.clickAnswer(right);

    switch (end) {
    case GameEnd::LastAnswerByButton:
        f.clickAnswer(false);
        break;
    case GameEnd::LastAnswerByKey:
        // Picks a wrong answer: key 2, red, for black ink, and key 1, black, for any other.
        QTest::keyClick(QApplication::focusWidget(), f.game().currentInk() == clBlack ? Qt::Key_2 : Qt::Key_1);
        break;
    case GameEnd::StopButton:
        f.clickStart();
        break;
    case GameEnd::LastAnswerIntoTheRanking:
        // The fiftieth question is already on show, so this gives only the last answer and then
        // deals with the two dialogs.
        f.answerAllRightRegistering(QStringLiteral("end"), 1);
        break;
    }
    QVERIFY(!f.game().isRunning());
    // The store may come after the click has returned, so it is waited for. The size must be
    // exactly 1: one game, one store.
    QTRY_COMPARE(paintedAtStores.size(), 1);
    QVERIFY2(paintedAtStores.first(), "the history was written before the end was painted");
    const QList<StoredGame> stored = keeper.history().games();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().record.outcome, outcome);
}

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp file and not
// in a header.
PEKARUN_UI_TEST_MAIN(TestMainWindow)
#include "tst_unit1.moc"
