#pragma once

#include "Application.h"
#include "DesignLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <source_location>

namespace pekarun::test {

/// Runs action on the next modal window that opens while it lives, so a test never
/// blocks in exec(); the action gets the modal widget and must close it. A modal
/// window already open when it is made (the one a nested helper's action runs in)
/// does not count. Made before the call that opens the window, it fails the test
/// at its end of scope when no window opened, unless told one may not open; its
/// timer goes with it (the ExecCloseHelper of Qt's own dialog tests).
class ModalAction
{
public:
    enum Expectation { MustOpen, MayOpen };

    explicit ModalAction(std::function<void(QWidget *)> action, Expectation expectation = MustOpen,
                         std::source_location where = std::source_location::current())
        : m_action(std::move(action))
        , m_expectation(expectation)
        , m_where(where)
        , m_previous(QApplication::activeModalWidget())
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_previous)
                return;
            m_poll.stop();
            m_opened = true;
            m_action(modal);
        });
        m_poll.start();
    }
    ModalAction(const ModalAction &) = delete;
    ModalAction &operator=(const ModalAction &) = delete;

    ~ModalAction()
    {
        if (!m_opened && m_expectation == MustOpen && !QTest::currentTestFailed())
            QTest::qFail("no modal window opened", m_where.file_name(), int(m_where.line()));
    }

private:
    std::function<void(QWidget *)> m_action;
    Expectation m_expectation;
    std::source_location m_where;
    QPointer<QWidget> m_previous;
    QTimer m_poll;
    bool m_opened = false;
};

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
struct ButtonPressKey {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
};

/// The keys that press a focused push button.
inline const QList<ButtonPressKey> &buttonPressKeys()
{
    static const QList<ButtonPressKey> keys{{"Return", Qt::Key_Return, {}},
                                           {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                                           {"Space", Qt::Key_Space, {}}};
    return keys;
}

inline void addButtonPressKeyRows()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    for (const ButtonPressKey &press : buttonPressKeys())
        QTest::newRow(press.name) << press.key << press.modifiers;
}

struct KeyOutcome {
    QString focused; ///< objectName of the control the key went to
    bool closed = false;
};

/// Shows dialog modally and presses key on the control that has the focus.
inline KeyOutcome pressKeyInModal(QDialog &dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    KeyOutcome outcome;
    const ModalAction press([&](QWidget *modal) {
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

/// Data rows (byCloseBox) of the two ways a player closes a dialog.
inline void addCloseWayRows()
{
    QTest::addColumn<bool>("byCloseBox");
    QTest::newRow("button") << false;
    QTest::newRow("title bar close box") << true;
}

/// Shows dialog modally and closes it by its button named buttonName or by its
/// title bar's close box; true when that alone ended the modal loop.
inline bool closingEndsTheModalLoop(QDialog &dialog, const QString &buttonName, bool byCloseBox)
{
    bool closed = false;
    const ModalAction closeIt([&](QWidget *modal) {
        if (byCloseBox)
            modal->close();
        else
            QTest::mouseClick(modal->findChild<QAbstractButton *>(buttonName), Qt::LeftButton);
        closed = !modal->isVisible();
        if (!closed)
            modal->close();
    });
    dialog.exec();
    return closed;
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
