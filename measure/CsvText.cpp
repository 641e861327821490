/*
 * Builds one CSV record, quoting just the fields that need it.
 */
#include "CsvText.h"

#include <QRegularExpression>

namespace pekarun {

QString csvLine(const QStringList &fields)
{
    static const QRegularExpression needsQuotes(QStringLiteral("[,\"\\r\\n]"));
    QStringList quoted;
    for (QString field : fields) {
        // The field `a"b` becomes `"a""b"`, while `ab` stays bare.
        if (field.contains(needsQuotes))
            field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
        quoted << field;
    }
    return quoted.join(u',') + QStringLiteral("\r\n");
}

} // namespace pekarun
