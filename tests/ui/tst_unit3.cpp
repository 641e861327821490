/*
 * Drives the TForm3 name dialog together with the ranking window or message box it opens, and
 * checks what reaches the score file. Since exec() blocks until the dialog ends, a test first
 * creates ModalAction objects whose callbacks handle the modal windows; they nest, the outer one
 * for the dialog and the inner one for whatever answers OK. enterName() runs one entry and reports
 * it as an Outcome, while pressOkTwice() lets a first press fail and then repeats it.
 * FileSizeLimit and HeldFolderLock cause such failures for as long as they live.
 */
#include "MainWindowSize.h"
#include "ScoreFile.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "UiTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace pekarun;
using namespace pekarun::test;

namespace {

// The refusal expected for a name longer than 12 bytes. It is compared as a whole, so new wording
// in the dialog needs the same change here.
const QString LengthMessage = QStringLiteral("半角12文字、全角6文字以内で入力して下さい");

QLineEdit *edit(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("Edit1"));
}

// Also used on the ranking window, whose closing button has the same object name.
QPushButton *okButton(QWidget *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("Button1"));
}

bool isRed(const QWidget *form, const QString &name)
{
    auto *label = form->findChild<QLabel *>(name);
    return label && label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// What the player saw after pressing OK, and whether the dialog was still open afterwards.
struct Outcome {
    QString message;           // text of a message or error box, if one appeared
    // Starts as a value other than the PlainText the tests expect, so a box that never appeared
    // cannot pass the check.
    Qt::TextFormat messageFormat = Qt::AutoText;
    bool rankingShown = false; // a ranking window opened
    QStringList redCells;      // the ranking window's red labels
    // Stays empty when no label is red.
    QString rankingName;       // Name cell of the marked row
    QPoint rankingCentre;
    bool rankingOwnedByMainWindow = false;
    // Turns null by itself when the window is destroyed, which tells a deleted window from one
    // that is merely hidden.
    QPointer<QWidget> ranking;
    bool dialogStayedOpen = false;
    // Neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a result that was never set
    // matches no expectation.
    int result = -1;
};

// Files of this process cannot grow past bytes while it lives, so a write fails as
// on a full disk, with no file system of the test's own.
class FileSizeLimit
{
public:
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, and the program's own error handling runs.
    explicit FileSizeLimit(rlim_t bytes)
        : m_signal(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Copying the old limits keeps the hard limit, so the destructor may raise the soft limit
        // again without special rights.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The size limit is lifted before the signal's old handling returns; the other way round, a
    // write in between could end the process.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    void (*m_signal)(int);
    rlimit m_old{};
};

// Another copy of the game in the middle of its write, stopped there.
class HeldFolderLock
{
public:
    // An flock() lock belongs to the open file description, so it also shuts out a lock that this
    // same process asks for through another open() of the folder. That lets one process play both
    // copies. O_CLOEXEC keeps the descriptor, and the lock with it, from passing to a program
    // started meanwhile.
    explicit HeldFolderLock(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~HeldFolderLock() { release(); }
    // Closing the descriptor gives up the lock. Setting it to -1 makes a second call do nothing,
    // such as the destructor's after an explicit release.
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Counts the paint events of the object it is installed on. It returns false so that each event
// still reaches that object and the painting really happens.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// All five places are taken, with scores from 500 down to 100, so a score of 600 goes in first and
// pushes "eeeee" out. Each name has its own length, so moving rows changes the sizes of the
// entries.
const QByteArray FullTable = "[mode11]\r\nname=a\r\nrank=E\r\nscore=500\r\ntime=1\r\n"
                             "[mode12]\r\nname=bb\r\nrank=E\r\nscore=400\r\ntime=2\r\n"
                             "[mode13]\r\nname=ccc\r\nrank=E\r\nscore=300\r\ntime=3\r\n"
                             "[mode14]\r\nname=dddd\r\nrank=E\r\nscore=200\r\ntime=4\r\n"
                             "[mode15]\r\nname=eeeee\r\nrank=E\r\nscore=100\r\ntime=5\r\n";

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Comparing the count also turns a short write into a failure.
bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reads sections mode11 to mode15 in order; a place without a name is listed as "---".
QStringList wordsNames(const QString &path)
{
    const ScoreFile file(path);
    QStringList names;
    for (int place = 1; place <= 5; ++place)
        names << file.ReadString(QStringLiteral("mode1") + QString::number(place), QStringLiteral("name"), QStringLiteral("---"));
    return names;
}

} // namespace

class TestUnit3 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Parent of the dialogs. As a member it outlives them, since they are locals of the test
    // functions.
    QWidget m_mainWindow;

    QString dataFile() const { return m_dir.filePath(QStringLiteral("Data.dat")); }

    // Opens the dialog over the main window, types name and presses OK with press; closes
    // whatever opens in answer, then the dialog itself if it stayed open.
    Outcome enterName(const QString &dataFilePath, AnswerStyle style, qint32 score, const QString &name,
                      const std::function<void(QWidget *)> &press)
    {
        TForm3 dialog(&m_mainWindow, dataFilePath, style, score, 95);
        Outcome outcome;
        // Must exist before exec() below, which does not return until this callback has seen the
        // dialog closed.
        const ModalAction enter([&](QWidget *modal) {
            edit(modal)->setText(name);
            // Set up before press() because OK's click handler opens the next modal window itself
            // and returns only after that window has closed. MayOpen suits presses that open
            // nothing, as in keysInTheEditBoxDoNothing().
            const ModalAction answerWatch([&](QWidget *answer) {
                if (auto *ranking = qobject_cast<TForm2 *>(answer)) {
                    outcome.rankingShown = true;
                    outcome.ranking = ranking;
                    // Everything about the ranking window is copied while it is open;
                    // registrationMarksItsRow() expects it to be destroyed by the time the outcome
                    // is read.
                    outcome.rankingOwnedByMainWindow = ranking->parentWidget() == &m_mainWindow;
                    outcome.rankingCentre = ranking->frameGeometry().center();
                    for (QLabel *label : ranking->findChildren<QLabel *>()) {
                        if (isRed(ranking, label->objectName()))
                            outcome.redCells << label->objectName();
                    }
                    if (!outcome.redCells.isEmpty()) {
                        QString row = outcome.redCells.constFirst();
                        // Strips the column word to leave the row: "Score10" becomes "10", and the
                        // name is then read from "Name10". The first red label is enough, as the
                        // marked cells should share one row.
                        row.remove(QRegularExpression(QStringLiteral("^\\D+")));
                        outcome.rankingName = ranking->findChild<QLabel *>(QStringLiteral("Name") + row)->text();
                    }
                    ranking->close();
                } else {
                    closeMessageBox(answer, &outcome.message, &outcome.messageFormat);
                }
            }, ModalAction::MayOpen);
            press(modal);
            // An answer window has been closed by now, so a dialog still visible means that the
            // entry was not completed. It is closed here, or exec() would go on waiting.
            outcome.dialogStayedOpen = modal->isVisible();
            if (outcome.dialogStayedOpen)
                modal->close();
        });
        outcome.result = dialog.exec();
        return outcome;
    }

    static void clickOk(QWidget *dialog)
    {
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    }

private Q_SLOTS:
    // Shown once for the whole run. Its position is the target of the checks that dialog and
    // ranking window are centred on it.
    void initTestCase()
    {
        m_mainWindow.setGeometry(QRect(QPoint(200, 150), MainClientSize));
        m_mainWindow.show();
    }

    // Besides separating the tests, this lets QFile::exists() tell whether the current test wrote
    // anything.
    void init()
    {
        QFile::remove(dataFile());
    }

    void layoutAndLook()
    {
        TForm3 dialog(&m_mainWindow, dataFile(), AnswerStyle::Words, 100, 95);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("名前入力"));
        QCOMPARE(dialog.size(), QSize(170, 90));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("Label1"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("名前を入力してください"));
        QCOMPARE(label->pos(), QPoint(8, 16));
        QCOMPARE(edit(&dialog)->geometry(), QRect(8, 32, 153, 20));
        QVERIFY(edit(&dialog)->text().isEmpty());
        QCOMPARE(okButton(&dialog)->text(), QStringLiteral("OK"));
        QCOMPARE(okButton(&dialog)->geometry(), QRect(112, 64, 51, 17));
        // Shown before the centres are compared, because the frame around the client area is known
        // only once the window is on screen.
        dialog.show();
        QCOMPARE(dialog.frameGeometry().center(), m_mainWindow.frameGeometry().center());
    }

    // The limit is 12 bytes of code page 932, as the file stores the name.
    void nameLengthRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("12 half-width") << QStringLiteral("abcdefghijkl") << true;
        QTest::newRow("13 half-width") << QStringLiteral("abcdefghijklm") << false;
        // Half-width katakana take one byte each in code page 932, so 12 of them just fit,
        // although UTF-8 would need 36.
        QTest::newRow("12 half-width katakana") << QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼ") << true;
        QTest::newRow("6 full-width") << QStringLiteral("ぺかるんぺか") << true;
        QTest::newRow("7 full-width") << QStringLiteral("ぺかるんぺかる") << false;
        // 6 * 2 + 1 = 13 bytes, one too many even though there are only 7 characters.
        QTest::newRow("6 full-width + 1 half-width") << QStringLiteral("ペカルン太郎1") << false;
        QTest::newRow("empty") << QString() << true;
        // Hangul is missing from code page 932 and is stored as one "?".
        QTest::newRow("11 half-width + 1 unmapped") << QStringLiteral("abcdefghijk한") << true;
        // The "?" counts as well: 12 + 1 = 13 bytes.
        QTest::newRow("12 half-width + 1 unmapped") << QStringLiteral("abcdefghijkl한") << false;
        // The JIS forms Linux input gives are stored as their two-byte code page 932 forms.
        QTest::newRow("6 JIS forms") << QStringLiteral("〜−—‖¢£") << true;
        QTest::newRow("6 JIS forms + 1 half-width") << QStringLiteral("〜−—‖¢£1") << false;
    }

    void nameLengthRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);

        const Outcome outcome = enterName(dataFile(), AnswerStyle::Words, 100, name, clickOk);

        if (accepted) {
            QVERIFY(outcome.message.isEmpty());
            QVERIFY(outcome.rankingShown);
            QVERIFY(!outcome.dialogStayedOpen);
            QCOMPARE(outcome.result, int(QDialog::Accepted));
            QVERIFY(QFile::exists(dataFile()));
        } else {
            QCOMPARE(outcome.message, LengthMessage);
            QCOMPARE(outcome.messageFormat, Qt::PlainText);
            QVERIFY(!outcome.rankingShown);
            QVERIFY(outcome.dialogStayedOpen);
            // A refusal has to come before any write, so the file must not even have been created.
            QVERIFY(!QFile::exists(dataFile()));
        }
    }

    void refusedNameStaysInTheEditBox()
    {
        TForm3 dialog(&m_mainWindow, dataFile(), AnswerStyle::Words, 100, 95);
        QString text;
        // Done without enterName(), whose Outcome does not carry the edit box's text. The text is
        // read after the refusal has been closed and before the dialog is.
        const ModalAction enter([&](QWidget *modal) {
            edit(modal)->setText(QStringLiteral("ぺかるんぺかる"));
            const ModalAction refusal([](QWidget *box) { closeMessageBox(box, nullptr); });
            clickOk(modal);
            text = edit(modal)->text();
            modal->close();
        });
        dialog.exec();
        QCOMPARE(text, QStringLiteral("ぺかるんぺかる"));
    }

    // A pasted name may carry line breaks and tabs; they are dropped before the length check.
    void storedNameLacksControlCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("line breaks and tab") << QStringLiteral("ab\r\ncd\tef") << QStringLiteral("abcdef");
        // 14 characters are typed; without the two line feeds 12 remain, exactly the limit.
        // Checking the length first would refuse the name.
        QTest::newRow("12 bytes once stripped") << QStringLiteral("abcdef\nghijkl\n") << QStringLiteral("abcdefghijkl");
        // The literals are split because a hex escape takes in every hex digit that follows:
        // "\x01b" would be one character, not two.
        QTest::newRow("other C0 and DEL") << QStringLiteral("a\x01" "b\x1A\x1F\x7F" "c") << QStringLiteral("abc");
        // Nothing is left, and an empty name is accepted and stored as such.
        QTest::newRow("only controls") << QStringLiteral("\t\r\n") << QString();
        // The ideographic space is not a control character and must survive.
        QTest::newRow("full-width space kept") << QStringLiteral("ぺか　るん\n") << QStringLiteral("ぺか　るん");
        QTest::newRow("unmapped character as ?") << QStringLiteral("abc한\t") << QStringLiteral("abc?");
    }

    void storedNameLacksControlCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);

        const Outcome outcome = enterName(dataFile(), AnswerStyle::Words, 100, typed, clickOk);

        QVERIFY(outcome.rankingShown);
        QCOMPARE(outcome.rankingName, stored);
        // The default differs from each expected name, so a missing key cannot pass for a name
        // stored as empty.
        QCOMPARE(ScoreFile(dataFile()).ReadString(QStringLiteral("mode11"), QStringLiteral("name"), QStringLiteral("---")),
                 stored);
    }

    // Keys typed in the edit box neither register nor close the dialog.
    void keysInTheEditBoxDoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
    }

    // A QDialog normally answers Return by clicking its default button and Esc by rejecting.
    // Either would show up here as a ranking window, a file or a closed dialog.
    void keysInTheEditBoxDoNothing()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QString focused;
        // The key goes to whichever widget has the focus, as from a real keyboard. The focus is
        // recorded first, to prove that the edit box has it without a click.
        const Outcome outcome = enterName(dataFile(), AnswerStyle::Words, 100, QStringLiteral("peka"), [&](QWidget *) {
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        });
        QCOMPARE(focused, QStringLiteral("Edit1"));
        QVERIFY(outcome.dialogStayedOpen);
        QVERIFY(!outcome.rankingShown);
        QVERIFY(outcome.message.isEmpty());
        QVERIFY(!QFile::exists(dataFile()));
    }

    // Tab moves from the edit box to OK, where Enter or Space presses it.
    void enterOrSpaceOnTheFocusedOkPressesIt_data()
    {
        // The helper supplies the key and modifiers columns that the test fetches.
        addButtonPressKeyRows();
    }

    void enterOrSpaceOnTheFocusedOkPressesIt()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QString focused;
        const Outcome outcome = enterName(dataFile(), AnswerStyle::Words, 100, QStringLiteral("peka"), [&](QWidget *) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            // The focus widget is asked for again because Tab has just moved the focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        });
        QCOMPARE(focused, QStringLiteral("Button1"));
        QVERIFY(outcome.rankingShown);
        QVERIFY(!outcome.dialogStayedOpen);
    }

    // The new row is marked in its own table, the ranking window centred on the main window
    // and gone once closed.
    void registrationMarksItsRow_data()
    {
        QTest::addColumn<AnswerStyle>("style");
        QTest::addColumn<QList<int>>("storedScores");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("markedRow");
        QTest::newRow("Words, empty table") << AnswerStyle::Words << QList<int>{} << 100 << 1;
        // 100 beats only the stored 50, so it takes place 5, which is row 5 in the first table.
        QTest::newRow("Words, place 5") << AnswerStyle::Words << QList<int>{2000, 1900, 1800, 1700, 50} << 100 << 5;
        // 1800 falls between 2000 and 1500, so it takes place 2; the second table starts at row 6,
        // which makes it row 7.
        QTest::newRow("Swatches, place 2") << AnswerStyle::Swatches << QList<int>{2000, 1500, 1000} << 1800 << 7;
    }

    void registrationMarksItsRow()
    {
        QFETCH(AnswerStyle, style);
        QFETCH(QList<int>, storedScores);
        QFETCH(int, score);
        QFETCH(int, markedRow);
        const QString prefix = style == AnswerStyle::Words ? QStringLiteral("mode1") : QStringLiteral("mode2");
        // Only the scores are stored, as they alone are given for the existing rows. An empty list
        // writes nothing and leaves the file absent.
        for (int place = 1; place <= storedScores.size(); ++place)
            ScoreFile(dataFile()).WriteInteger(prefix + QString::number(place), QStringLiteral("score"), storedScores[place - 1]);

        const Outcome outcome = enterName(dataFile(), style, score, QStringLiteral("ペカルン"), clickOk);

        QVERIFY(outcome.rankingShown);
        QStringList expected;
        // Listed alphabetically to match the sorted red cells; for row 7 that is Name7, Rank7,
        // Score7, Time7.
        for (const char *column : {"Name", "Rank", "Score", "Time"})
            expected << QLatin1String(column) + QString::number(markedRow);
        QStringList red = outcome.redCells;
        red.sort();
        QCOMPARE(red, expected);
        QCOMPARE(outcome.rankingName, QStringLiteral("ペカルン"));
        QVERIFY(outcome.rankingOwnedByMainWindow);
        QCOMPARE(outcome.rankingCentre, m_mainWindow.frameGeometry().center());
        // The main window owns the ranking window and is still alive, so a null pointer shows that
        // the window was deleted on closing and not left for its parent to clean up.
        QVERIFY(outcome.ranking.isNull());
        QCOMPARE(outcome.result, int(QDialog::Accepted));
    }

    void closingTheRankingWindowByItsButtonAlsoEndsTheDialog()
    {
        TForm3 dialog(&m_mainWindow, dataFile(), AnswerStyle::Words, 100, 95);
        const ModalAction enter([&](QWidget *modal) {
            edit(modal)->setText(QStringLiteral("peka"));
            const ModalAction closeRanking([](QWidget *ranking) { QTest::mouseClick(okButton(ranking), Qt::LeftButton); });
            clickOk(modal);
        });
        // exec() returning at all shows that the dialog ended, since nothing in the callback
        // closes it.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }

    // The player gave up the entry: nothing is written.
    void closeBoxWritesNothing()
    {
        TForm3 dialog(&m_mainWindow, dataFile(), AnswerStyle::Words, 100, 95);
        const ModalAction enter([&](QWidget *modal) {
            edit(modal)->setText(QStringLiteral("peka"));
            modal->close();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(dataFile()));
    }

    // A path under a regular file cannot be written, not even by root. The
    // error names the path, whose folders may be called anything.
    void writeFailureShowsTheErrorAndKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain name") << "not-a-folder";
        QTest::newRow("name like a tag") << "<img src=not-a-folder>";
    }

    void writeFailureShowsTheErrorAndKeepsTheDialogOpen()
    {
        QFETCH(QString, fileName);
        const QString notAFolder = m_dir.filePath(fileName);
        QFile blocker(notAFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // Only the existence of this regular file matters: it stands where Data.dat's folder would
        // have to be.
        blocker.close();
        const QString unwritable = notAFolder + QStringLiteral("/Data.dat");

        const Outcome outcome = enterName(unwritable, AnswerStyle::Words, 100, QStringLiteral("peka"), clickOk);

        QCOMPARE(outcome.message, unwritable + QStringLiteral(" に書き込めません."));
        // As plain text, a folder called "<img src=not-a-folder>" is shown by name instead of
        // being read as an image tag.
        QCOMPARE(outcome.messageFormat, Qt::PlainText);
        QVERIFY(!outcome.rankingShown);
        QVERIFY(outcome.dialogStayedOpen);
        // No ranking window may be left behind under the main window, not even a hidden one.
        QVERIFY(m_mainWindow.findChildren<TForm2 *>().isEmpty());
    }

    // The failure is shown where OK's click is handled and goes no further: no
    // exception may cross Qt's signal delivery. A click that no event brought
    // leaves the application's own handler no chance to catch one.
    void writeFailureIsCaughtWhereOkIsHandled()
    {
        const QString notAFolder = m_dir.filePath(QStringLiteral("plain"));
        QVERIFY(writeFileBytes(notAFolder, "x"));
        const QString unwritable = notAFolder + QStringLiteral("/Data.dat");
        TForm3 dialog(&m_mainWindow, unwritable, AnswerStyle::Words, 100, 95);
        // show() instead of exec() keeps the test's own code in control, so that click() below
        // runs OK's handler directly in this call.
        dialog.show();
        edit(&dialog)->setText(QStringLiteral("peka"));
        QString message;
        {
            const ModalAction readError([&](QWidget *box) { closeMessageBox(box, &message); });
            okButton(&dialog)->click();
        }
        QCOMPARE(message, unwritable + QStringLiteral(" に書き込めません."));
        QVERIFY(dialog.isVisible());
    }

private:
    struct Retry {
        QString firstMessage;
        // The score file's bytes after the failed press, once the cause of the failure is lifted.
        QByteArray afterFirst;
        bool stayedOpen = false;
        // Taken when the error box appears, so it covers the wait before it and not the time the
        // box is open.
        int paintsWhileWaiting = 0;
        bool rankingShown = false;
        int result = -1;
    };

    // Presses OK while the failure that makeFailure starts is in force, then, once it is
    // lifted, presses OK again.
    template<typename MakeFailure>
    Retry pressOkTwice(MakeFailure makeFailure)
    {
        Retry retry;
        // Returns the initial values, whose stayedOpen and rankingShown of false make the callers'
        // checks fail.
        if (!writeFileBytes(dataFile(), FullTable))
            return retry;
        // Starts only after the table is in place, or the setup itself could hit the failure. It
        // is a smart pointer, so that reset() can end the failure between the two presses.
        auto failure = makeFailure();
        TForm3 dialog(&m_mainWindow, dataFile(), AnswerStyle::Words, 600, 95);
        PaintCounter counter;
        const ModalAction enter([&](QWidget *modal) {
            edit(modal)->setText(QStringLiteral("newcomer1234"));
            {
                const ModalAction readError([&](QWidget *box) {
                    retry.paintsWhileWaiting = counter.paints;
                    closeMessageBox(box, &retry.firstMessage);
                });
                // The filter is installed only around the first press, which leaves out the paints
                // of the dialog's opening and of the retry.
                modal->installEventFilter(&counter);
                QTimer repaint;
                connect(&repaint, &QTimer::timeout, modal, qOverload<>(&QWidget::update));
                // Asks for a repaint every 50 ms. The timer fires and the paint arrives only if
                // events are still processed while the click handler waits.
                repaint.start(50);
                clickOk(modal);
                repaint.stop();
                modal->removeEventFilter(&counter);
            }
            // Destroys the guard, which lifts the size limit or frees the folder, before the
            // second press.
            failure.reset();
            retry.afterFirst = fileBytes(dataFile());
            retry.stayedOpen = modal->isVisible();

            // Created only now, so that it meets the answer to the second press and not the error
            // box of the first.
            const ModalAction closeRanking([&](QWidget *ranking) {
                retry.rankingShown = qobject_cast<TForm2 *>(ranking) != nullptr;
                ranking->close();
            });
            clickOk(modal);
        });
        retry.result = dialog.exec();
        return retry;
    }

private Q_SLOTS:
    // A registration that fails at any step leaves the table as it was; pressing OK
    // again then registers the entry once, with no row doubled. The file may keep its
    // size, which the moves down alone never exceed, but the long new name does.
    void failedRegistrationChangesNothingAndOkAgainRegistersOnce()
    {
        // Shifting the rows down leaves names of 1, 1, 2, 3 and 4 letters, 11 in place of 15,
        // which still fits. With the 12-letter name in first place they come to 22, past the
        // limit, so the failure strikes late in the work.
        const Retry retry = pressOkTwice([] { return std::make_unique<FileSizeLimit>(FullTable.size()); });

        QCOMPARE(retry.firstMessage, dataFile() + QStringLiteral(" に書き込めません."));
        QCOMPARE(retry.afterFirst, FullTable);
        QVERIFY(retry.stayedOpen);
        QVERIFY(retry.rankingShown);
        QCOMPARE(retry.result, int(QDialog::Accepted));
        // The new name is first, the old rows have moved down once, and "eeeee" has dropped out.
        QCOMPARE(wordsNames(dataFile()), QStringList({"newcomer1234", "a", "bb", "ccc", "dddd"}));
    }

    // Another copy of the game stopped in its write: the dialog keeps painting while it
    // waits, gives up with the error box, and registers once the other copy is gone.
    void heldLockKeepsPaintingThenFailsAndOkAgainRegisters()
    {
        const Retry retry = pressOkTwice([this] { return std::make_unique<HeldFolderLock>(m_dir.path()); });

        QCOMPARE(retry.firstMessage, dataFile() + QStringLiteral(" に書き込めません."));
        // Zero paints would mean that the wait had blocked the event loop.
        QVERIFY2(retry.paintsWhileWaiting > 0, "the dialog did not paint while it waited");
        QCOMPARE(retry.afterFirst, FullTable);
        QVERIFY(retry.stayedOpen);
        QVERIFY(retry.rankingShown);
        QCOMPARE(wordsNames(dataFile()), QStringList({"newcomer1234", "a", "bb", "ccc", "dddd"}));
    }

    // The close box does nothing while the registration waits for another copy's turn:
    // closed half-way, the dialog would report as skipped a registration still being made.
    void closeBoxWaitsForTheRegistration()
    {
        QVERIFY(writeFileBytes(dataFile(), FullTable));
        // Held until the test returns, so this registration can only end in the error box.
        HeldFolderLock held(m_dir.path());
        TForm3 dialog(&m_mainWindow, dataFile(), AnswerStyle::Words, 600, 95);
        // Both flags start at the value that fails the test, so a timer that never fires is
        // noticed too.
        bool closedWhileWaiting = true;
        bool openAfterWaiting = false;
        QString message;
        const ModalAction enter([&](QWidget *modal) {
            edit(modal)->setText(QStringLiteral("newcomer1234"));
            const ModalAction readError([&](QWidget *box) { closeMessageBox(box, &message); });
            // Fires while clickOk() below is still waiting, which needs a wait that processes
            // events and lasts beyond 500 ms. close() returns false when the dialog refuses it.
            QTimer::singleShot(500, modal, [&] { closedWhileWaiting = modal->close(); });
            clickOk(modal);
            openAfterWaiting = modal->isVisible();
            // With the wait over, the close box works again and ends exec() with Rejected.
            modal->close();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!closedWhileWaiting);
        QVERIFY(openAfterWaiting);
        QCOMPARE(message, dataFile() + QStringLiteral(" に書き込めません."));
        QCOMPARE(fileBytes(dataFile()), FullTable);
    }
};

// The moc output is included after the class because Q_OBJECT is used in a .cpp file, where no
// header brings the class to it.
PEKARUN_UI_TEST_MAIN(TestUnit3)
#include "tst_unit3.moc"
