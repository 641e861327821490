/*
 * Runs the same checks on two dialogs by way of data rows that carry a Window value. Each test
 * turns that value into a fresh dialog with make() and into the name of its closing button with
 * buttonOf(). The helpers of UiTestSupport.h then run the dialog's modal loop and report what a
 * key, a click or the close box did. The tests share one folder, and init() clears the score file
 * from it before each row.
 */
#include "MainWindowSize.h"
#include "Unit2.h"
#include "Unit4.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "UiTestSupport.h"

using namespace pekarun;
using namespace pekarun::test;

// What the ranking window and the About box share: modal, closed by their one
// button (Enter or Space on it) or the close box, never by Esc, which a Qt dialog
// takes as "cancel" and these windows do not have; centred on their owner.
class TestModalWindows : public QObject
{
    Q_OBJECT

private:
    enum class Window { Ranking, About };

    QTemporaryDir m_dir;
    QString dataFile() const { return m_dir.filePath(QStringLiteral("Data.dat")); }

    // The caller owns the dialog even when it has an owner window too, so the dialog must be
    // destroyed before that window; in centredOnItsOwner() the order of declaration sees to it.
    std::unique_ptr<QDialog> make(Window window, QWidget *owner = nullptr) const
    {
        if (window == Window::Ranking)
            return std::make_unique<TForm2>(owner, dataFile());
        return std::make_unique<TAboutBox>(owner);
    }

    static QString buttonOf(Window window)
    {
        return window == Window::Ranking ? QStringLiteral("Button1") : QStringLiteral("OKButton");
    }

    // Data functions call this before adding other columns, because the window is the first value
    // streamed into each row.
    static void addWindowColumn()
    {
        QTest::addColumn<Window>("window");
    }

    static const QList<std::pair<const char *, Window>> &windows()
    {
        static const QList<std::pair<const char *, Window>> all{{"ranking window", Window::Ranking},
                                                                 {"About box", Window::About}};
        return all;
    }

private Q_SLOTS:
    void init()
    {
        QFile::remove(dataFile());
    }

    void escapeDoesNotClose_data()
    {
        addWindowColumn();
        for (const auto &[name, window] : windows())
            QTest::newRow(name) << window;
    }

    // The focus name proves that Esc went to the button and not to some other control. The outcome
    // is read before the helper closes the window itself, so closed tells of the key alone.
    void escapeDoesNotClose()
    {
        QFETCH(Window, window);
        const auto dialog = make(window);
        const KeyOutcome outcome = pressKeyInModal(*dialog, Qt::Key_Escape);
        QCOMPARE(outcome.focused, buttonOf(window));
        QVERIFY(!outcome.closed);
    }

    void enterOrSpaceOnTheButtonCloses_data()
    {
        addWindowColumn();
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // Two windows with three keys each give six rows.
        for (const auto &[name, window] : windows()) {
            for (const ButtonPressKey &press : buttonPressKeys())
                QTest::addRow("%s, %s", name, press.name) << window << press.key << press.modifiers;
        }
    }

    void enterOrSpaceOnTheButtonCloses()
    {
        QFETCH(Window, window);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        const auto dialog = make(window);
        const KeyOutcome outcome = pressKeyInModal(*dialog, Qt::Key(key), modifiers);
        QCOMPARE(outcome.focused, buttonOf(window));
        QVERIFY(outcome.closed);
    }

    void buttonAndCloseBoxEndTheModalLoop_data()
    {
        addWindowColumn();
        QTest::addColumn<bool>("byCloseBox");
        for (const auto &[name, window] : windows()) {
            QTest::addRow("%s, button", name) << window << false;
            QTest::addRow("%s, title bar close box", name) << window << true;
        }
    }

    // Closing writes nothing: the ranking window only reads the score file.
    void buttonAndCloseBoxEndTheModalLoop()
    {
        QFETCH(Window, window);
        QFETCH(bool, byCloseBox);
        const auto dialog = make(window);
        QVERIFY(closingEndsTheModalLoop(*dialog, buttonOf(window), byCloseBox));
        QVERIFY(!QFile::exists(dataFile()));
    }

    void centredOnItsOwner_data()
    {
        addWindowColumn();
        QTest::addColumn<QPoint>("ownerPlace");
        QTest::newRow("ranking window") << Window::Ranking << QPoint(100, 120);
        QTest::newRow("About box") << Window::About << QPoint(300, 200);
    }

    void centredOnItsOwner()
    {
        QFETCH(Window, window);
        QFETCH(QPoint, ownerPlace);
        QWidget owner;
        // setGeometry() places the client area, while the comparison below takes the frames, so
        // window decorations count on both sides.
        owner.setGeometry(QRect(ownerPlace, MainClientSize));
        owner.show();
        const auto dialog = make(window, &owner);
        dialog->show();
        QCOMPARE(dialog->frameGeometry().center(), owner.frameGeometry().center());
    }
};

PEKARUN_UI_TEST_MAIN(TestModalWindows)
#include "tst_modalwindows.moc"
