#pragma once

#include <QtGlobal>

/// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), or -1.
qint64 statusKiB(const char *field);
