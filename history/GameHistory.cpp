/*
 * Gathers the stored games into one list by way of forEachGame, translates answer styles to names
 * and back, and gives the default place of the history.
 */
#include "GameHistory.h"

#include "UserFolders.h"

namespace pekarun {

QList<StoredGame> GameHistory::games()
{
    QList<StoredGame> games;
    forEachGame([&games](const StoredGame &game) {
        games << game;
        return true;
    });
    return games;
}

QString styleName(std::optional<AnswerStyle> style)
{
    if (!style)
        return QString();
    return *style == AnswerStyle::Words ? QStringLiteral("words") : QStringLiteral("swatches");
}

std::optional<AnswerStyle> styleFromName(const QString &name)
{
    // Compared through styleName, so each spelling stands in one place. A further style needs
    // adding to this list and to styleName, which calls everything but Words "swatches".
    for (const AnswerStyle style : {AnswerStyle::Words, AnswerStyle::Swatches}) {
        if (name == styleName(style))
            return style;
    }
    return std::nullopt;
}

QString defaultHistoryPath()
{
    return userDataFolder() + QStringLiteral("/pekarun/history.sqlite");
}

} // namespace pekarun
