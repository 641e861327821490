#pragma once

#include "Protocol.h"

#include <QByteArray>
#include <QByteArrayView>

namespace pekarun {

/// A protocol, or why there is none, in plain Japanese.
struct ProtocolReading {
    std::optional<Protocol> protocol;
    QString error;
};

/// No protocol is this big; a bigger file is something else.
inline constexpr qint64 MaxProtocolFileBytes = 64 * 1024;

/// Reads the UTF-8 text of a protocol file: one [protocol] section of key=value
/// lines; a ; or # at the start of a line or of a value, or after a blank,
/// begins a comment. Keys left out keep their defaults; an unknown key or
/// section, a key given twice, or a value out of its range is refused.
///
/// QSettings is not used: it reads a backslash as an escape and a comma as a list
/// separator, so that a Windows folder such as C:\data\class, 3 comes back mangled;
/// it takes a key given twice without a word; and it opens the path itself, which
/// waits on a FIFO and reads any size.
ProtocolReading parseProtocol(QByteArrayView text);

/// Reads a protocol file under the program's file rule: a regular file only, at
/// most MaxProtocolFileBytes, never waiting on what it opens.
ProtocolReading readProtocolFile(const QString &path);

/// The protocol as a file parseProtocol reads back the same, each key with a
/// comment saying what it means.
QByteArray protocolText(const Protocol &protocol);

/// Writes a valid protocol as the whole new content of the file; the reason
/// when nothing was written.
std::optional<QString> saveProtocolFile(const QString &path, const Protocol &protocol);

} // namespace pekarun
