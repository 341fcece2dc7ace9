#include "snapshot/renderer.h"

namespace velmora {

QString songFaceFamily() { return {}; }
QImage RenderSnapshot(const RecordFields &, const QImage &templ) { return templ.convertToFormat(QImage::Format_RGB888); }

} // namespace velmora
