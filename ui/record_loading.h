#pragma once

#include "records/record_text.h"

#include <QString>

#include <chrono>

namespace velmora {

// Reads the record file of appDir (LoadRecordFile) on a thread of its own while the calling
// (GUI) thread waits. A load still going after showAfter shows a small window, titled as the
// message boxes, with the file's name and a progress bar of the bytes read, until the load ends;
// a short load shows nothing. With showAfter zero the window shows at once. The window takes no
// close: the program's window follows as soon as the file is read.
LoadResult
loadRecordsShowingProgress(const QString &appDir,
                           std::chrono::milliseconds showAfter = std::chrono::milliseconds(500));

} // namespace velmora
