#pragma once

#include <QRect>
#include <QSize>

namespace pekarun {

/// The main window's client area below its menu bar. The benchmarks' bare window
/// and the end-to-end scripts (tests/e2e/xsession.sh) read it from here.
inline constexpr QSize MainClientSize(441, 292);

/// The question panel in the client area, and the question (the opening prompt at
/// first) in the panel; the benchmarks draw and watch the same places.
inline constexpr QRect QuestionPanelGeometry(8, 16, 425, 161);
inline constexpr QRect QuestionGeometry(72, 33, 281, 96);

} // namespace pekarun
