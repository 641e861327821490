#pragma once

#include "Application.h"
#include "DesignLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace pekarun::test {

/// Runs action on the next modal window that opens, so a test never blocks in
/// exec(). The action gets the modal widget and must close it.
inline void onNextModal(std::function<void(QWidget *)> action, QWidget *previous = nullptr)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action, previous] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == previous)
            return;
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}

/// The text of a message box and how it is drawn, read before it is closed by its OK button.
inline void closeMessageBox(QWidget *modal, QString *text, Qt::TextFormat *format = nullptr)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    QVERIFY(box);
    if (text)
        *text = box->text();
    if (format)
        *format = box->textFormat();
    box->button(QMessageBox::Ok)->click();
}

/// Data rows (key, modifiers) of the keys that press a focused push button.
inline void addButtonPressKeyRows()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
}

struct KeyOutcome {
    QString focused; ///< objectName of the control the key went to
    bool closed = false;
};

/// Shows dialog modally and presses key on the control that has the focus.
inline KeyOutcome pressKeyInModal(QDialog &dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    KeyOutcome outcome;
    onNextModal([&](QWidget *modal) {
        QWidget *focused = QApplication::focusWidget();
        outcome.focused = focused ? focused->objectName() : QString();
        QTest::keyClick(focused ? focused : modal, key, modifiers);
        outcome.closed = !modal->isVisible();
        if (!outcome.closed)
            modal->close();
    });
    dialog.exec();
    return outcome;
}

} // namespace pekarun::test

/// A test main with the program's own application object and font mapping,
/// and settings in a folder of its own rather than the player's.
#define PEKARUN_UI_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char **argv)                                                                               \
    {                                                                                                             \
        const QTemporaryDir settingsHome;                                                                         \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome.path()));                                      \
        pekarun::TApplication app(argc, argv);                                                                    \
        pekarun::TApplication::SetTitle(QStringLiteral("ペカルン"));                                              \
        pekarun::installFontSubstitutes();                                                                        \
        TestObject test;                                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                   \
    }
