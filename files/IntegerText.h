#pragma once

#include <QStringView>

#include <optional>

namespace pekarun {

/// The integer a profile value stands for, read as the run-time library reads it:
/// leading blanks, then a signed decimal within 32 bits or a hexadecimal 32-bit pattern
/// after "$", "x", "X", "0x" or "0X". Nothing for anything else.
std::optional<qint32> integerFromText(QStringView text);

} // namespace pekarun
