#pragma once

#include "Application.h"
#include "DesignLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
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

/// The text of a message box, read before it is closed by its OK button.
inline void closeMessageBox(QWidget *modal, QString *text)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    QVERIFY(box);
    if (text)
        *text = box->text();
    box->button(QMessageBox::Ok)->click();
}

} // namespace pekarun::test

/// A test main with the program's own application object and font mapping.
#define PEKARUN_UI_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char **argv)                                                                               \
    {                                                                                                             \
        pekarun::TApplication app(argc, argv);                                                                    \
        pekarun::TApplication::SetTitle(QStringLiteral("ペカルン"));                                              \
        pekarun::installFontSubstitutes();                                                                        \
        TestObject test;                                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                   \
    }
