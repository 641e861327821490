/*
 * Fills in a session's record as it starts, and turns its palette and start time into text, the
 * palette's name being readable back.
 */
#include "SessionInfo.h"

#include <QRandomGenerator>
#include <QUuid>

namespace pekarun {

SessionInfo newSessionInfo(const Protocol &protocol, const QString &participant, int session, InkPalette palette,
                           const QString &programVersion)
{
    SessionInfo info;
    info.participant = participant;
    info.session = session;
    info.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    info.protocol = protocol;
    info.seed = QRandomGenerator::global()->generate();
    info.palette = palette;
    info.startedLocal = QDateTime::currentDateTime();
    info.programVersion = programVersion;
    return info;
}

QString paletteName(InkPalette palette)
{
    return palette == InkPalette::ColorVision ? QStringLiteral("color_vision") : QStringLiteral("design");
}

std::optional<InkPalette> paletteNamed(QStringView name)
{
    // Searching through paletteName keeps one spelling for writing and reading. The match is
    // exact, so "Design" finds nothing.
    for (const InkPalette palette : {InkPalette::Design, InkPalette::ColorVision}) {
        if (name == paletteName(palette))
            return palette;
    }
    return std::nullopt;
}

QString startedText(const QDateTime &startedLocal)
{
    // Qt::ISODate writes no offset for a plain local time, so the time is first given its own:
    // nine hours east, it ends in +09:00.
    return startedLocal.toOffsetFromUtc(startedLocal.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace pekarun
