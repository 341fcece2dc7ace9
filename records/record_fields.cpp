#include "records/record_fields.h"

namespace velmora {

bool satisfiesAccountRule(QStringView text) { return text.contains(AccountMarker); }
QString ExtractField(QStringView, QStringView, QStringView) { return {}; }
RecordFields recordFieldsOf(QStringView) { return {}; }
QString AccountNumber(QStringView) { return {}; }

} // namespace velmora
