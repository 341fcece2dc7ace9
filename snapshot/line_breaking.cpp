#include "snapshot/line_breaking.h"

namespace velmora {

QList<QStringView> BreakMessageLines(QStringView) { return {}; }

} // namespace velmora
