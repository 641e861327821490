#include "UiTestSupport.h"

#include <QLineEdit>
#include <QTest>

using namespace pekarun;

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qtTextsAreJapaneseOnceThePlayerActs();
};

// Qt's own texts (edit menus, file dialogs) are Japanese in every window a
// player opens, yet their translation is not loaded before the first key.
void TestApplication::qtTextsAreJapaneseOnceThePlayerActs()
{
    const auto undo = [] { return QCoreApplication::translate("QLineEdit", "&Undo"); };
    QCOMPARE(undo(), QStringLiteral("&Undo"));
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClick(&edit, Qt::Key_A);
    QCOMPARE(undo(), QStringLiteral("元に戻す(&U)"));
}

PEKARUN_UI_TEST_MAIN(TestApplication)
#include "tst_application.moc"
