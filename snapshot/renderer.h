#pragma once

#include "records/record_fields.h"

#include <QFont>
#include <QImage>

namespace velmora {

// Canvas and template size in pixels.
inline constexpr int CanvasWidth = 873;
inline constexpr int CanvasHeight = 343;

// The Song-style face of the snapshots and of the count label: the first installed of
// "宋体", "SimSun", "NSimSun", "AR PL SungtiL GB", "AR PL UMing CN". Writes one message to
// standard error, the first time, when none is installed (Qt's fallback face is used then).
QString songFaceFamily();

// Draws fields onto a fresh copy of templ (873 x 343) and returns it as an RGB888 canvas.
// Pure: templ is never changed, and nothing of an earlier call survives. Thread-safe.
QImage RenderSnapshot(const RecordFields &fields, const QImage &templ);

} // namespace velmora
