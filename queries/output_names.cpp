#include "queries/output_names.h"

namespace velmora {

QString refusedNameReason(QStringView) { return {}; }
QString picturePath(const QString &, QStringView) { return {}; }

} // namespace velmora
