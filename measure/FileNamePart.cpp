/*
 * Checks and repairs text for use inside a file name, both resting on one character test, so that
 * repaired text passes the check unless it is empty.
 */
#include "FileNamePart.h"

#include <QList>

#include <algorithm>

namespace pekarun {

namespace {

bool isSafe(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'-' || c == U'_' || c == U'.';
}

} // namespace

bool isFileNamePart(const QString &text)
{
    const QList<uint> characters = text.toUcs4();
    return !characters.isEmpty() && characters.size() <= MaxFileNamePartLength && characters.first() != U'.'
        && std::all_of(characters.begin(), characters.end(), [](uint c) { return isSafe(char32_t(c)); });
}

QString toFileNamePart(const QString &text)
{
    // Cutting by code points, not UTF-16 units, cannot split a surrogate pair.
    QList<uint> characters = text.toUcs4().mid(0, MaxFileNamePartLength);
    for (qsizetype index = 0; index < characters.size(); ++index) {
        // The text `.a/b` becomes `_a_b`; a dot further in stays.
        if (!isSafe(char32_t(characters[index])) || (index == 0 && characters[index] == U'.'))
            characters[index] = U'_';
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), characters.size());
}

} // namespace pekarun
