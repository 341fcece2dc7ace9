#include "queries/queries.h"

namespace velmora {

QueryOutcome Command4_Click(QueryHost &, const RecordText &, const QImage &) { return {}; }
QueryOutcome Command1_Click(QueryHost &, const RecordText &, const QImage &, const BatchOptions &) { return {}; }

} // namespace velmora
