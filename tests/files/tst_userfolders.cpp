/*
 * Checks that the player's data and config folders come from their XDG variable when it holds an
 * absolute path, and from a fallback under the home folder when it does not. The data function
 * builds four rows for each variable, and the test runs once per row, changing its own environment
 * before it asks for the folder.
 */
#include "UserFolders.h"

#include <QDir>
#include <QTest>

using namespace pekarun;

class TestUserFolders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foldersFromTheEnvironmentAreAbsoluteOrIgnored_data();
    void foldersFromTheEnvironmentAreAbsoluteOrIgnored();
};

void TestUserFolders::foldersFromTheEnvironmentAreAbsoluteOrIgnored_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath();
    for (const auto &[variable, fallback] : {std::pair{"XDG_DATA_HOME", "/.local/share"}, {"XDG_CONFIG_HOME", "/.config"}}) {
        QTest::addRow("%s absolute", variable) << QByteArray(variable) << "/srv/player" << "/srv/player";
        QTest::addRow("%s relative", variable) << QByteArray(variable) << "player/data" << home + fallback;
        QTest::addRow("%s dot", variable) << QByteArray(variable) << "." << home + fallback;
        // A null string marks the variable to be removed; the test tells it from an empty one with
        // isNull.
        QTest::addRow("%s unset", variable) << QByteArray(variable) << QString() << home + fallback;
    }
}

// A relative path there is invalid: the player's files must not follow the folder
// the game was started from.
void TestUserFolders::foldersFromTheEnvironmentAreAbsoluteOrIgnored()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    if (value.isNull())
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), value.toUtf8());

    const QString folder = variable == "XDG_DATA_HOME" ? userDataFolder() : userConfigFolder();
    QCOMPARE(folder, expected);
}

QTEST_GUILESS_MAIN(TestUserFolders)
#include "tst_userfolders.moc"
