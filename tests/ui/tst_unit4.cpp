/*
 * Checks the contents and layout of the about box and where its icon comes from. Each test builds
 * its own TAboutBox without a parent, never shows it, and finds the child widgets by object name,
 * so those names are part of what is tested. The two icon tests use plain coloured pictures, so a
 * pixel's colour tells which picture was drawn and where it ends. They change application-wide
 * icon settings before the box is built and put them back afterwards, so that the other tests are
 * unaffected.
 */
#include "MainWindowSize.h"
#include "Unit4.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <utility>

#include "UiTestSupport.h"

using namespace pekarun;
using namespace pekarun::test;

class TestUnit4 : public QObject
{
    Q_OBJECT

private:
    // Kept outside the slots section because Qt Test runs every private slot as a test.
    static QString labelText(const TAboutBox &box, const char *name)
    {
        auto *label = box.findChild<QLabel *>(QLatin1String(name));
        // A missing label yields a text that no check accepts, so the test fails with a readable
        // message instead of dereferencing null.
        return label ? label->text() : QStringLiteral("<no label>");
    }

private Q_SLOTS:
    void showsTheProgramInformation()
    {
        const TAboutBox box(nullptr);
        QCOMPARE(box.windowTitle(), QStringLiteral("バージョン情報"));
        QCOMPARE(box.size(), QSize(316, 141));
        // Equal minimum and maximum sizes mean the user cannot resize the box.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);

        QCOMPARE(labelText(box, "ProductName"), QStringLiteral("アプリケーション名 ： ペカルン"));
        QCOMPARE(labelText(box, "Version"), QStringLiteral("バージョン番号 ： 1.00"));
        QVERIFY(labelText(box, "Copyright").startsWith(QStringLiteral("作者 ： ")));
        // The prefix is 5 characters long, spaces included, so a longer text proves that a name
        // follows it.
        QVERIFY(labelText(box, "Copyright").size() > 5);
        QVERIFY(QRegularExpression(QStringLiteral("^公開日 ：\\d{4}\\.\\d{2}\\.\\d{2}$"))
                    .match(labelText(box, "Comments"))
                    .hasMatch());

        auto *panel = box.findChild<QFrame *>(QStringLiteral("Panel1"));
        QVERIFY(panel);
        QCOMPARE(panel->geometry(), QRect(8, 8, 297, 121));
        // Positions are relative to the label's parent; the rows are 24 pixels apart.
        const QList<QPair<const char *, QPoint>> labelPlaces{
            {"ProductName", {16, 16}}, {"Version", {16, 40}}, {"Copyright", {16, 64}}, {"Comments", {16, 88}}};
        for (const auto &[name, place] : labelPlaces) {
            auto *label = panel->findChild<QLabel *>(QLatin1String(name));
            QVERIFY2(label, name);
            QCOMPARE(label->pos(), place);
        }
        auto *button = panel->findChild<QPushButton *>(QStringLiteral("OKButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("閉じる"));
        QCOMPARE(button->geometry(), QRect(208, 80, 66, 25));
        QVERIFY(button->isDefault());
    }

    // The icon is drawn at the standard 32 x 32 in the top-left corner of its larger area.
    void programIconIsTheApplicationIconInTheTopLeftCorner()
    {
        // Larger than 32 x 32, so the box has to scale it down to pass the pixel checks.
        QPixmap picture(64, 64);
        picture.fill(Qt::red);
        const QIcon previous = QApplication::windowIcon();
        QApplication::setWindowIcon(QIcon(picture));
        TAboutBox box(nullptr);
        // Restored before the first check, since a failed check returns from the function at once.
        // The box must therefore have taken the icon while it was constructed.
        QApplication::setWindowIcon(previous);

        auto *icon = box.findChild<QLabel *>(QStringLiteral("ProgramIcon"));
        QVERIFY(icon);
        QCOMPARE(icon->parentWidget()->objectName(), QStringLiteral("Panel1"));
        QCOMPARE(icon->geometry(), QRect(208, 8, 65, 65));
        const QImage shown = icon->grab().toImage();
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
        // (31, 31) is the last pixel inside the icon and (32, 32) the first one outside it.
        QCOMPARE(shown.pixelColor(31, 31), QColor(Qt::red));
        QCOMPARE_NE(shown.pixelColor(32, 32), QColor(Qt::red));
        QCOMPARE_NE(shown.pixelColor(40, 10), QColor(Qt::red));
    }

    // An installed copy draws the theme's icon, at 64 pixels on a screen at double
    // scale. Run again with QT_SCALE_FACTOR=2.
    void programIconComesFromTheThemeAtTheScreensScale()
    {
        QTemporaryDir themes;
        QVERIFY(themes.isValid());
        const QString hicolor = themes.path() + QStringLiteral("/hicolor");
        QVERIFY(QDir().mkpath(hicolor + QStringLiteral("/32x32/apps")));
        QVERIFY(QDir().mkpath(hicolor + QStringLiteral("/64x64/apps")));
        QFile index(hicolor + QStringLiteral("/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps,64x64/apps\n\n"
                    "[32x32/apps]\nSize=32\nType=Fixed\n\n[64x64/apps]\nSize=64\nType=Fixed\n");
        index.close();
        for (const auto &[size, colour] : {std::pair{32, QColor(Qt::red)}, std::pair{64, QColor(Qt::blue)}}) {
            QImage image(size, size, QImage::Format_ARGB32);
            image.fill(colour);
            // Both %1 marks take the same number: 32 gives /32x32/apps/pekarun.png.
            QVERIFY(image.save(hicolor + QStringLiteral("/%1x%1/apps/pekarun.png").arg(size)));
        }
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        // Runs even when a check below fails and returns early. It is declared after the saved
        // values and the temporary folder, so it is destroyed before them and they are still there
        // when it runs.
        const auto restore = qScopeGuard([&] {
            QIcon::setThemeSearchPaths(searchPaths);
            QIcon::setThemeName(themeName);
        });

        TAboutBox box(nullptr);
        const QPixmap shown = box.findChild<QLabel *>(QStringLiteral("ProgramIcon"))->pixmap();
        const bool doubleScale = box.devicePixelRatio() >= 2;
        // At double scale the 64-pixel picture counts as 64 / 2 = 32 units, so this size holds at
        // both scales.
        QCOMPARE(shown.deviceIndependentSize(), QSizeF(32, 32));
        QCOMPARE(shown.size(), doubleScale ? QSize(64, 64) : QSize(32, 32));
        QCOMPARE(shown.toImage().pixelColor(5, 5), doubleScale ? QColor(Qt::blue) : QColor(Qt::red));
    }
};

PEKARUN_UI_TEST_MAIN(TestUnit4)
#include "tst_unit4.moc"
