#pragma once

#include <QString>

namespace pekarun {

/// Whether text may stand as it is in a file name on every system the files
/// travel to: letters, digits and marks of any script, '-', '_' and '.', not
/// led by a dot, at most MaxFileNamePartLength characters.
bool isFileNamePart(const QString &text);

/// text made one: every other character becomes '_', a leading dot too, and
/// the rest is cut to the length. Empty text stays empty.
QString toFileNamePart(const QString &text);

/// Characters, not bytes: forty of the longest in UTF-8 and the rest of a
/// data file's name stay well under the 255 bytes file systems allow.
inline constexpr int MaxFileNamePartLength = 40;

} // namespace pekarun
