#pragma once

#include <QString>
#include <QStringList>

namespace pekarun {

/// What the program was asked to do on its command line.
struct LaunchRequest {
    enum class Action {
        Play,    ///< the game, as without arguments
        Measure, ///< a measurement with the protocol file for the participant
        Print,   ///< print text and exit with exitStatus
    };
    Action action = Action::Play;
    QString protocolPath;
    QString participant;
    int session = 1;
    QString text;
    /// 0 after --help or --version; 2 after a mistake, text then saying which.
    int exitStatus = 0;
    /// Whether text goes to standard error rather than standard output.
    bool toStandardError = false;
};

/// Reads the arguments (the program's name first, Qt's own options already
/// taken out by the application):
///     pekarun
///     pekarun --measure PROTOCOL.ini --participant ID [--session N]
///     pekarun --help | --version
/// Anything else is refused with what was wrong and the usage.
LaunchRequest parseCommandLine(const QStringList &arguments, const QString &version);

/// The usage text --help prints.
QString usageText();

} // namespace pekarun
