/*
 * Turns the program's arguments into one LaunchRequest without printing or exiting itself. Every
 * refusal goes through mistake(), which ends in the usage text, while help and version go through
 * printed(). parseCommandLine first settles whether the arguments are well formed, then handles
 * the options that stand alone, and last reads the measurement's values, so each step can rely on
 * the ones before it.
 */
#include "CommandLine.h"

#include <QCommandLineParser>

namespace pekarun {

namespace {

// A class numbers its sessions; a number this high is a typing slip.
constexpr int MaxSession = 9999;

LaunchRequest mistake(const QString &what)
{
    LaunchRequest request;
    request.action = LaunchRequest::Action::Print;
    request.text = what + u'\n' + usageText();
    request.exitStatus = 2;
    request.toStandardError = true;
    return request;
}

LaunchRequest printed(const QString &text)
{
    LaunchRequest request;
    request.action = LaunchRequest::Action::Print;
    request.text = text;
    return request;
}

} // namespace

QString usageText()
{
    return QStringLiteral("使い方:\n"
                          "  pekarun                         ゲームを始めます\n"
                          "  pekarun --measure 手順.ini --participant ID [--session N]\n"
                          "                                  手順のファイルのとおりに測定します\n"
                          "                                  （N は 1〜%1、書かなければ 1）\n"
                          "  pekarun --help                  この説明を出します\n"
                          "  pekarun --version               版を出します\n")
        .arg(MaxSession);
}

LaunchRequest parseCommandLine(const QStringList &arguments, const QString &version)
{
    // Not addHelpOption and addVersionOption: their text is English, and
    // process() prints it and exits, which a pure reading must not.
    const QCommandLineOption measure(QStringLiteral("measure"), QString(), QStringLiteral("protocol"));
    const QCommandLineOption participant(QStringLiteral("participant"), QString(), QStringLiteral("id"));
    const QCommandLineOption session(QStringLiteral("session"), QString(), QStringLiteral("n"));
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption versionOption(QStringLiteral("version"));
    QCommandLineParser parser;
    // With this mode `-help` reads as `--help`, not as the four short options h, e, l and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({measure, participant, session, help, versionOption});
    if (!parser.parse(arguments)) {
        // parse() also fails when an option that needs a value ends the line; no unknown name is
        // listed then.
        const QStringList unknown = parser.unknownOptionNames();
        return mistake(unknown.isEmpty() ? QStringLiteral("オプションの値がありません")
                                         : QStringLiteral("知らないオプションです: %1").arg(unknown.join(u' ')));
    }
    if (!parser.positionalArguments().isEmpty())
        return mistake(QStringLiteral("余分な引数があります: %1").arg(parser.positionalArguments().join(u' ')));
    // optionNames() repeats a name for each time it was given, so `--session 1 --session 2` counts
    // 2 here; value() alone would quietly take the last.
    for (const QString &name : parser.optionNames()) {
        if (parser.optionNames().count(name) > 1)
            return mistake(QStringLiteral("--%1 が二度あります").arg(name));
    }
    // Repeats are already refused, so this counts distinct options, and 1 means that help or
    // version stands alone.
    const int given = int(parser.optionNames().size());
    if (parser.isSet(help))
        return given == 1 ? printed(usageText()) : mistake(QStringLiteral("--help はほかのオプションと使えません"));
    if (parser.isSet(versionOption)) {
        return given == 1 ? printed(QStringLiteral("pekarun %1\n").arg(version))
                          : mistake(QStringLiteral("--version はほかのオプションと使えません"));
    }
    if (given == 0)
        return {};
    if (!parser.isSet(measure))
        return mistake(QStringLiteral("--participant と --session は --measure といっしょに使います"));
    LaunchRequest request;
    request.action = LaunchRequest::Action::Measure;
    request.protocolPath = parser.value(measure);
    // Trimming first makes an ID of blanks alone empty, so it is refused below like a missing one.
    request.participant = parser.value(participant).trimmed();
    if (request.protocolPath.isEmpty())
        return mistake(QStringLiteral("--measure に手順のファイルを書いてください"));
    if (request.participant.isEmpty())
        return mistake(QStringLiteral("--participant に参加者の ID を書いてください"));
    if (parser.isSet(session)) {
        bool ok = false;
        request.session = parser.value(session).toInt(&ok);
        // toInt() needs the whole text to be a number: `3a` fails through ok, 0 and 10000 through
        // the bounds, and 9999 passes. Without the option session stays 1.
        if (!ok || request.session < 1 || request.session > MaxSession)
            return mistake(QStringLiteral("--session は 1〜%1 の整数です").arg(MaxSession));
    }
    return request;
}

} // namespace pekarun
