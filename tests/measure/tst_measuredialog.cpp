/*
 * Drives the measurement dialog through its widgets and through its open and save calls, with
 * modal windows answered by ModalAction. The tests cover refused values, a protocol's way through
 * the fields and a file, the session window that Start opens, and the menu item that opens the
 * dialog. An action has to be in place before the click, key or call that opens its window, since
 * that call comes back only after the window has closed. Files go into temporary folders, and each
 * test builds its own dialog or form.
 */
#include "MeasureWindowTestSupport.h"

#include "MeasurementDialog.h"
#include "MeasurementLaunch.h"
#include "ProtocolFile.h"
#include "Unit1.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

using namespace pekarun;
using namespace pekarun::test;

namespace {

/// Puts value into the dialog's field named for its protocol key.
void setField(MeasurementDialog &dialog, const QString &key, const QVariant &value)
{
    // The widget's object name is the protocol key, and its class decides how the value is set.
    // Spin boxes clamp to their own range, so a refused number reaches the dialog only if the box
    // itself lets it in.
    QWidget *field = dialog.findChild<QWidget *>(key);
    QVERIFY2(field, qPrintable(key));
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->setText(value.toString());
    else if (auto *count = qobject_cast<QSpinBox *>(field))
        count->setValue(value.toInt());
    else if (auto *share = qobject_cast<QDoubleSpinBox *>(field))
        share->setValue(value.toDouble());
}

// Text of the dialog's own problem label, which is empty while every field is acceptable.
QString problemShown(const MeasurementDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("Problem"))->text();
}

} // namespace

class TestMeasurementDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusedValueIsNamedAndNothingStarts_data();
    void refusedValueIsNamedAndNothingStarts();
    void protocolFileComesBackAsSaved();
    void refusedProtocolFileLeavesTheFields();
    void startRunsTheSessionWindowForTheParticipant();
    void fileMenuOpensTheDialogBetweenResultsAndColourVision();
};

// Each row spoils one field of a dialog that is otherwise valid. The last column is what the
// message must contain: the protocol key, or ID for the participant, who has no key in the file.
void TestMeasurementDialog::refusedValueIsNamedAndNothingStarts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("named");
    QTest::newRow("no trials") << "trials" << QVariant(0) << "trials";
    QTest::newRow("a zero too many") << "trials" << QVariant(9600) << "trials";
    // One more than the 96 trials the dialog starts with.
    QTest::newRow("more blocks than trials") << "blocks" << QVariant(97) << "blocks";
    // With the default neutral share of 0.25 the sum is 1.05.
    QTest::newRow("shares over one") << "congruent" << QVariant(0.8) << "congruent";
    QTest::newRow("deadline too short") << "deadline_ms" << QVariant(100) << "deadline_ms";
    QTest::newRow("fixation too long") << "fixation_ms" << QVariant(6000) << "fixation_ms";
    QTest::newRow("practice too long") << "practice" << QVariant(101) << "practice";
    QTest::newRow("name with a blank") << "name" << QVariant("my test") << "name";
    QTest::newRow("output with a comment") << "output" << QVariant("class ;a") << "output";
    QTest::newRow("no participant") << "participant" << QVariant("  ") << "ID";
}

void TestMeasurementDialog::refusedValueIsNamedAndNothingStarts()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, named);
    MeasurementDialog dialog(InkPalette::Design);
    // A fresh dialog lacks only a participant. Filling it in first leaves the field under test as
    // the one thing to complain about.
    setField(dialog, QStringLiteral("participant"), QStringLiteral("s01"));
    QVERIFY(problemShown(dialog).isEmpty());
    setField(dialog, field, value);
    QVERIFY2(problemShown(dialog).contains(named), qPrintable(problemShown(dialog)));

    QString shown;
    // Starts as the wrong format, so the comparison below passes only if the box really reported
    // plain text.
    Qt::TextFormat format = Qt::RichText;
    {
        // A session window opening instead would fail closeMessageBox.
        const ModalAction close([&](QWidget *modal) { closeMessageBox(modal, &shown, &format); });
        dialog.findChild<QPushButton *>(QStringLiteral("Start"))->click();
    }
    QVERIFY2(shown.contains(named), qPrintable(shown));
    // Plain text shows a typed value as it stands, where rich text would interpret markup in it.
    QCOMPARE(format, Qt::PlainText);

    // The participant belongs to the session and not to the protocol, so a blank one does not stop
    // the protocol from being saved.
    if (field == QStringLiteral("participant"))
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.ini"));
    {
        const ModalAction close([&](QWidget *modal) { closeMessageBox(modal, &shown); });
        QVERIFY(!dialog.saveProtocol(path));
    }
    QVERIFY(shown.contains(named));
    // A refused save must not leave even an empty file behind.
    QVERIFY(!QFileInfo::exists(path));
}

void TestMeasurementDialog::protocolFileComesBackAsSaved()
{
    // Trials and shares differ from the defaults of 96, 0.5 and 0.25, so a value dropped on the
    // way would come back as the default and fail the comparison.
    Protocol protocol;
    protocol.name = QStringLiteral("class-3b");
    protocol.words = WordScript::Katakana;
    protocol.trials = 120;
    protocol.blocks = 4;
    protocol.congruentShare = 0.4;
    protocol.neutralShare = 0.2;
    protocol.practiceTrials = 12;
    protocol.fixationMs = 400;
    protocol.blankMs = 300;
    protocol.deadlineMs = 2500;
    protocol.outputFolder = QStringLiteral("results");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("class.ini"));

    MeasurementDialog writer(InkPalette::Design);
    writer.setProtocol(protocol);
    // Checks the fields alone before a file is involved, so a failure here points at the widgets
    // and not at writing or reading.
    QCOMPARE(writer.protocol(), protocol);
    QVERIFY(writer.saveProtocol(path));
    QCOMPARE(readProtocolFile(path).protocol, protocol);

    // A second dialog has seen nothing of the first, so what it shows can only come from the file.
    MeasurementDialog reader(InkPalette::Design);
    QVERIFY(reader.openProtocol(path));
    QCOMPARE(reader.protocol(), protocol);
    QCOMPARE(reader.findChild<QComboBox *>(QStringLiteral("words"))->currentText(), QStringLiteral("カタカナ"));
    // A relative output folder is taken from the protocol file's own folder.
    QCOMPARE(reader.sessionFolder(), dir.filePath(QStringLiteral("results")));
}

void TestMeasurementDialog::refusedProtocolFileLeavesTheFields()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zero.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Well-formed as a file; only the value is out of range.
    file.write("[protocol]\ntrials = 0\n");
    file.close();

    MeasurementDialog dialog(InkPalette::Design);
    QString shown;
    {
        const ModalAction close([&](QWidget *modal) { closeMessageBox(modal, &shown); });
        QVERIFY(!dialog.openProtocol(path));
    }
    QVERIFY2(shown.contains(QStringLiteral("trials")), qPrintable(shown));
    // The dialog was never changed, so its fields must still equal a default protocol.
    QCOMPARE(dialog.protocol(), Protocol());
}

void TestMeasurementDialog::startRunsTheSessionWindowForTheParticipant()
{
    QTemporaryDir dir;
    MeasurementDialog dialog(InkPalette::ColorVision);
    Protocol protocol;
    // An absolute folder is used as it is, which keeps anything the session writes inside the
    // temporary folder.
    protocol.outputFolder = dir.path();
    dialog.setProtocol(protocol);
    // The blanks around the ID must be gone by the time the session gets it.
    setField(dialog, QStringLiteral("participant"), QStringLiteral(" s07 "));
    setField(dialog, QStringLiteral("session"), 2);
    std::optional<SessionInfo> started;
    bool closed = false;
    {
        // Runs while the session window is open. The first Escape asks for confirmation, Yes leads
        // to the end screen, and a second Escape closes the window. Without that last key the
        // click on Start would not return.
        const ModalAction stopAtOnce([&](QWidget *modal) {
            auto *window = qobject_cast<MeasurementWindow *>(modal);
            QVERIFY(window);
            started = window->session().info();
            QCOMPARE(window->outputFolder(), dir.path());
            {
                // Nested because the confirmation is a modal box on top of the session window; it
                // must be ready before Escape is pressed.
                const ModalAction yes([](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
                QTest::keyClick(window, Qt::Key_Escape);
            }
            QCOMPARE(window->screen(), MeasurementWindow::Screen::End);
            QTest::keyClick(window, Qt::Key_Escape);
            closed = !window->isVisible();
        });
        dialog.findChild<QPushButton *>(QStringLiteral("Start"))->click();
    }
    // A failed check inside the action leaves only the action, so what it recorded is verified
    // again out here. An empty value means the session window was never reached.
    QVERIFY(started);
    QCOMPARE(started->participant, QStringLiteral("s07"));
    QCOMPARE(started->session, 2);
    QCOMPARE(started->palette, InkPalette::ColorVision);
    QCOMPARE(started->protocol, protocol);
    QVERIFY(closed);
}

void TestMeasurementDialog::fileMenuOpensTheDialogBetweenResultsAndColourVision()
{
    QTemporaryDir dir;
    // The form takes its folder as a string that ends in a slash.
    TForm1 form(dir.path() + u'/');
    // The menu item is added to a finished form by this call, so it has to come before the menu is
    // read.
    offerMeasurement(form);
    const QList<QAction *> items = form.findChild<QMenu *>(QStringLiteral("File1"))->actions();
    QAction *measure = form.findChild<QAction *>(QStringLiteral("Measure1"));
    QVERIFY(measure);
    QCOMPARE(measure->text(), QStringLiteral("測定…"));
    const qsizetype at = items.indexOf(measure);
    QCOMPARE(items.value(at - 1)->objectName(), QStringLiteral("Results1"));
    QCOMPARE(items.value(at + 1)->objectName(), QStringLiteral("ColorVision1"));

    QString opened;
    {
        const ModalAction close([&](QWidget *modal) {
            opened = modal->objectName();
            modal->close();
        });
        measure->trigger();
    }
    QCOMPARE(opened, QStringLiteral("MeasurementDialog"));
    // Opening and closing the dialog must not create the game's data file.
    QVERIFY(!QFileInfo::exists(form.DataFile()));
}

PEKARUN_UI_TEST_MAIN(TestMeasurementDialog)
#include "tst_measuredialog.moc"
