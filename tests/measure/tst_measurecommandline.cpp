/*
 * Feeds whole argument lists to parseCommandLine and compares each part of the LaunchRequest it
 * returns. The data function gives one row per command line with the expected action, protocol
 * path, participant, session, exit status and start of the text. The test function runs once for
 * each row and also checks what follows from those values, such as the output stream and the
 * closing usage text. Nothing is launched or read from disk here, so the protocol paths need not
 * exist.
 */
#include "CommandLine.h"

#include <QTest>

using namespace pekarun;

// Lets the action travel through a QTest data column, which keeps its values as QVariant.
Q_DECLARE_METATYPE(LaunchRequest::Action)

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatToDo_data();
    void readsWhatToDo();
};

// Mistakes exit with 2 and the usage on standard error; asked-for text with 0
// on standard output; only a complete measurement request starts one.
void TestCommandLine::readsWhatToDo_data()
{
    using Action = LaunchRequest::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("participant");
    QTest::addColumn<int>("session");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("textStart");
    // For requests that start no measurement: protocol and participant are expected empty and the
    // session 1. The program name goes in front because the parser is given the full list, name
    // included.
    const auto row = [](const char *name, const QStringList &arguments, Action action, int exitStatus = 0,
                        const QString &textStart = QString()) {
        QTest::newRow(name) << QStringList{"pekarun"} + arguments << action << QString() << QString() << 1 << exitStatus
                            << textStart;
    };
    row("nothing: the game", {}, Action::Play);
    QTest::newRow("measure") << QStringList{"pekarun", "--measure", "class.ini", "--participant", "s01"} << Action::Measure
                             << "class.ini" << "s01" << 1 << 0 << QString();
    // The options come in another order, and the blank inside the participant's name must survive.
    QTest::newRow("measure, session, = forms")
        << QStringList{"pekarun", "--participant=山田 花子", "--session=3", "--measure=/srv/p.ini"} << Action::Measure
        << "/srv/p.ini" << "山田 花子" << 3 << 0 << QString();
    QTest::newRow("single dash") << QStringList{"pekarun", "-measure", "p.ini", "-participant", "7"} << Action::Measure
                                 << "p.ini" << "7" << 1 << 0 << QString();
    row("help", {"--help"}, Action::Print, 0, "使い方:");
    row("version", {"--version"}, Action::Print, 0, "pekarun 1.0\n");
    row("unknown option", {"--fullscreen"}, Action::Print, 2, "知らないオプションです: fullscreen\n使い方:");
    // A single dash is accepted before a full option name, as in the row above, so -h is looked up
    // as an option named h and refused.
    row("short help is not an option here", {"-h"}, Action::Print, 2, "知らないオプションです: h\n");
    row("a stray argument", {"p.ini"}, Action::Print, 2, "余分な引数があります: p.ini\n");
    row("no participant", {"--measure", "p.ini"}, Action::Print, 2, "--participant に参加者の ID を書いてください\n");
    row("blank participant", {"--measure", "p.ini", "--participant", "  "}, Action::Print, 2, "--participant に");
    row("measure without its file", {"--participant", "s1", "--measure"}, Action::Print, 2, "オプションの値がありません\n");
    row("participant alone", {"--participant", "s1"}, Action::Print, 2, "--participant と --session は --measure");
    row("session zero", {"--measure", "p.ini", "--participant", "s1", "--session", "0"}, Action::Print, 2,
        "--session は 1〜9999 の整数です\n");
    row("session not a number", {"--measure", "p.ini", "--participant", "s1", "--session", "two"}, Action::Print, 2,
        "--session は");
    // The message names the repeated option; neither of the two files wins.
    row("option twice", {"--measure", "a.ini", "--measure", "b.ini", "--participant", "s1"}, Action::Print, 2,
        "--measure が二度あります\n");
    row("help with more", {"--help", "--measure", "p.ini"}, Action::Print, 2, "--help はほかのオプションと使えません\n");
}

void TestCommandLine::readsWhatToDo()
{
    QFETCH(QStringList, arguments);
    QFETCH(LaunchRequest::Action, action);
    QFETCH(QString, protocol);
    QFETCH(QString, participant);
    QFETCH(int, session);
    QFETCH(int, exitStatus);
    QFETCH(QString, textStart);
    const LaunchRequest request = parseCommandLine(arguments, QStringLiteral("1.0"));
    QCOMPARE(request.action, action);
    QCOMPARE(request.protocolPath, protocol);
    QCOMPARE(request.participant, participant);
    QCOMPARE(request.session, session);
    QCOMPARE(request.exitStatus, exitStatus);
    QCOMPARE(request.toStandardError, exitStatus != 0);
    // An empty textStart matches any text, so for Play and Measure it is the next check that
    // proves there is none.
    QVERIFY2(request.text.startsWith(textStart), qPrintable(request.text));
    QCOMPARE(request.text.isEmpty(), action != LaunchRequest::Action::Print);
    if (exitStatus != 0)
        QVERIFY(request.text.endsWith(usageText()));
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_measurecommandline.moc"
