#pragma once

#include <QSize>

namespace pekarun {

/// The main window's client area below its menu bar. The benchmarks' bare window
/// and the end-to-end scripts (tests/e2e/xsession.sh) read it from here.
inline constexpr QSize MainClientSize(441, 292);

} // namespace pekarun
