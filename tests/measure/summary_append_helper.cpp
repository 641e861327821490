// Appends count rows to summary.csv in a folder, one session each, as one of
// the machines of a class saving into a shared folder: participant is the tag,
// the session number the row's number.
#include "SummaryCsv.h"

#include <QCoreApplication>

using namespace pekarun;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return 2;
    const QString folder = arguments[1];
    const int count = arguments[3].toInt();
    SessionInfo info;
    info.participant = arguments[2];
    info.sessionId = QStringLiteral("id");
    info.startedLocal = QDateTime::currentDateTime();
    for (int row = 1; row <= count; ++row) {
        info.session = row;
        if (const std::optional<QString> error = appendSummary(folder, info, SessionSummary(), false)) {
            qWarning("%s", qPrintable(*error));
            return 1;
        }
    }
    return 0;
}
