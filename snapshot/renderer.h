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
// Pure: templ is never changed, and nothing of an earlier call survives. Thread-safe: each call
// draws with a font of its own (checked under helgrind by the batch's many-threads test).
// Only shownFields(fields) is laid out, so a value of megabytes costs about what a short one does.
QImage RenderSnapshot(const RecordFields &fields, const QImage &templ);

// The part of fields a snapshot shows: the message cut after the most its drawn lines can hold,
// every other value cut where all that follows would be drawn past the canvas's right edge. Values
// of ordinary length (up to a thousand code units or so) are kept whole, and RenderSnapshot draws
// the same pixels from the result as from fields. For callers that hold many pictures' fields at
// once. Thread-safe, as RenderSnapshot is.
RecordFields shownFields(const RecordFields &fields);

} // namespace velmora
