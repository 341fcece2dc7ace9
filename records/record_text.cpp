#include "records/record_text.h"

namespace velmora {

RecordText::RecordText(QString text) : m_text(std::move(text)) {}

LoadResult LoadRecordFile(const QString &) { return {}; }
LoadResult loadRecordFileAt(const QString &) { return {}; }
RecordText recordTextFromBytes(QByteArrayView) { return {}; }

} // namespace velmora
