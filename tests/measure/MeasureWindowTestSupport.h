#pragma once

#include "MeasurementWindow.h"
#include "UiTestSupport.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>

namespace pekarun::test {

/// A CSV file the measurement wrote, as rows of column → value; its values
/// hold no comma or quote.
struct CsvRows {
    QStringList header;
    QList<QMap<QString, QString>> rows;
};

inline CsvRows readCsv(const QString &path)
{
    CsvRows csv;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return csv;
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return csv;
    csv.header = lines.takeFirst().split(u',');
    for (const QString &line : std::as_const(lines)) {
        const QStringList fields = line.split(u',');
        QMap<QString, QString> row;
        for (qsizetype i = 0; i < fields.size(); ++i)
            row[i < csv.header.size() ? csv.header[i] : QStringLiteral("extra%1").arg(i)] = fields[i];
        csv.rows << row;
    }
    return csv;
}

/// A session window whose paints are timed by a clock the test sets, and key
/// events whose stamps the test chooses, as the window system would give them:
/// each press arrives at its own stamp, so a reaction time is exactly the
/// stamp's distance from the word's paint.
struct TimedSession {
    QTemporaryDir dir;
    qint64 nowNs = 0;
    quint32 stampMs = 1000;
    quint32 paintMs = 2000;
    SessionInfo info;
    QString folder;
    std::unique_ptr<MeasurementWindow> window;
    QList<MeasurementWindow::Screen> screens;

    explicit TimedSession(const Protocol &protocol, InkPalette palette = InkPalette::Design,
                          const QString &outputFolder = QString())
    {
        info = newSessionInfo(protocol, QStringLiteral("s01"), 3, palette, QStringLiteral("9.9"));
        folder = outputFolder.isEmpty() ? dir.filePath(QStringLiteral("out")) : outputFolder;
        nowNs = qint64(paintMs) * 1000000;
        window = std::make_unique<MeasurementWindow>(info, folder, nullptr, [this] { return nowNs; });
        QObject::connect(window.get(), &MeasurementWindow::screenChanged,
                         [this](MeasurementWindow::Screen screen) { screens << screen; });
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void key(QEvent::Type type, Qt::Key code, const QString &text, quint32 stamp)
    {
        // X keycodes: the main row's 1 is 10, 2 is 11; Space is 65.
        const quint32 scanCode = code >= Qt::Key_1 && code <= Qt::Key_9 ? 10 + (code - Qt::Key_1) : 65;
        QKeyEvent event(type, code, Qt::NoModifier, scanCode, 0, 0, text);
        event.setTimestamp(stamp);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        qApp->notify(target, &event);
    }

    /// A press arriving at its own stamp, and its release. Whatever is painted
    /// next is painted a second later, at paintMs.
    void press(Qt::Key code, quint32 stamp)
    {
        const QString text = code == Qt::Key_Space ? QStringLiteral(" ") : QString(QChar(u'1' + (code - Qt::Key_1)));
        nowNs = qint64(stamp) * 1000000;
        key(QEvent::KeyPress, code, text, stamp);
        key(QEvent::KeyRelease, code, text, stamp + 30);
        stampMs = stamp + 30;
        paintMs = stampMs + 1000;
        nowNs = qint64(paintMs) * 1000000;
    }

    /// Goes on from a text screen with Space.
    void goOn()
    {
        press(Qt::Key_Space, stampMs + 500);
    }

    /// Waits for the next word and presses key (1–5) reactionMs after its paint.
    void answerWord(int key, int reactionMs)
    {
        QTRY_COMPARE(window->screen(), MeasurementWindow::Screen::Word);
        QCoreApplication::sendPostedEvents(window.get(), QEvent::UpdateRequest);
        press(Qt::Key(Qt::Key_1 + key - 1), paintMs + quint32(reactionMs));
    }

    /// Waits for the next word and lets its deadline pass.
    void letWordTimeOut()
    {
        QTRY_COMPARE(window->screen(), MeasurementWindow::Screen::Word);
        // With no blank and no fixation the next word may be up before a check sees the last go.
        const qsizetype done = window->session().outcomes().size();
        QTRY_VERIFY_WITH_TIMEOUT(window->session().outcomes().size() > done, 10000);
    }

    /// Waits for the next screen that is not a trial's own.
    MeasurementWindow::Screen waitForTextScreen()
    {
        using Screen = MeasurementWindow::Screen;
        // A screen that never comes fails the caller's next check.
        (void)QTest::qWaitFor([this] {
            const Screen screen = window->screen();
            return screen == Screen::PracticeOver || screen == Screen::Pause || screen == Screen::End
                || screen == Screen::Word;
        });
        return window->screen();
    }

    QString message() const { return window->findChild<QLabel *>(QStringLiteral("Message"))->text(); }
    const QLabel *stimulus() const { return window->findChild<QLabel *>(QStringLiteral("Stimulus")); }
};

} // namespace pekarun::test
