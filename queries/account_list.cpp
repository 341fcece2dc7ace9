#include "queries/account_list.h"

namespace velmora {

QString mapLineEnds(QStringView text) { return text.toString(); }
QStringList NormalizeAccountList(QStringView) { return {}; }
bool isNumberText(QStringView) { return false; }
bool passesEntryTest(QStringView) { return false; }

} // namespace velmora
