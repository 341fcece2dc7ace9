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
// draws with a font of its own (checked under helgrind by the batch's many-threads test). On
// Windows all that touches the text style (font matching, metrics, drawing) runs under one
// process-wide lock, so calls on many threads copy the template at once but never meet in the
// platform's font engine. The pictures are the same bytes on any number of threads.
// Only shownFields(fields) is laid out, so a value of megabytes costs about what a short one does.
QImage RenderSnapshot(const RecordFields &fields, const QImage &templ);

// The part of fields a snapshot shows: the message cut after the most its drawn lines can hold,
// every other value cut where all that follows would be drawn past the canvas's right edge. Values
// of ordinary length (up to a thousand code units or so) are kept whole, and RenderSnapshot draws
// the same pixels from the result as from fields. For callers that hold many pictures' fields at
// once. Thread-safe, as RenderSnapshot is.
RecordFields shownFields(const RecordFields &fields);

// Frees the font engines that the calling thread made for the snapshots, under that lock,
// instead of leaving them to the thread's end, where the platform may free them on a thread of
// its own at any moment. A thread that called RenderSnapshot or shownFields calls this as the
// last thing before it ends; a later call on the thread makes new ones.
void releaseSnapshotFonts();

} // namespace velmora
