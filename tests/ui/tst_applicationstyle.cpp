/*
 * Opens the main window and a narrow menu bar under the program's application style, checking that
 * the first maps no image format plugin and that the second shows the overflow icon of the wrapped
 * style.
 */
#include "UiTestSupport.h"

#include "Unit1.h"

#include <QFile>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace pekarun;

class TestApplicationStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstScreenLoadsNoImageFormatPlugin();
    void overflowButtonShowsTheStylesIcon();
};

static QByteArray imageFormatPlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable map gives a text instead of an empty result, so the comparison with an empty
    // array fails rather than passes.
    if (!maps.open(QIODevice::ReadOnly))
        return "maps unreadable";
    QByteArray found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/"))
            found += line + '\n';
    }
    return found;
}

// Runs first: once any test reads an image, the plugins stay loaded.
void TestApplicationStyle::firstScreenLoadsNoImageFormatPlugin()
{
    const QTemporaryDir exeDir;
    TForm1 form(exeDir.path() + QLatin1Char('/'));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(imageFormatPlugins(), QByteArray());
}

void TestApplicationStyle::overflowButtonShowsTheStylesIcon()
{
    QMenuBar bar;
    bar.addMenu(QStringLiteral("ファイル"));
    bar.addMenu(QStringLiteral("ヘルプ"));
    auto *overflow = bar.findChild<QToolButton *>();
    QVERIFY(overflow);
    // Too narrow for both menus, so the bar has to bring up its overflow button.
    bar.resize(40, 30);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTRY_VERIFY(overflow->isVisible());
    // The application style is a proxy; the icon to match is the one drawn by the style it wraps.
    const QStyle *desktopStyle = qobject_cast<QProxyStyle *>(QApplication::style())->baseStyle();
    const QIcon expected = desktopStyle->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &bar);
    QVERIFY(!expected.isNull());
    QCOMPARE(overflow->icon().pixmap(16).toImage(), expected.pixmap(16).toImage());
}

PEKARUN_UI_TEST_MAIN(TestApplicationStyle)
#include "tst_applicationstyle.moc"
