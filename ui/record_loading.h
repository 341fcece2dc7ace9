#pragma once

#include "records/record_text.h"

#include <QString>

#include <chrono>
#include <functional>

namespace velmora {

// Reads the record file of appDir (LoadRecordFile) on a thread of its own while the calling
// (GUI) thread waits. A load still going after showAfter shows a small window, titled as the
// message boxes, with the file's name and a progress bar of the bytes read, until the load ends;
// a short load shows nothing. With showAfter zero the window shows at once. The window takes no
// close: the program's window follows as soon as the file is read.
LoadResult
loadRecordsShowingProgress(const QString &appDir,
                           std::chrono::milliseconds showAfter = std::chrono::milliseconds(500));

// A load of the record file that tells its progress as it reads.
using RecordLoad = std::function<LoadResult(const LoadProgress &progress)>;

// The same for any load (the tests give one of their own pace): fileName is the name the small
// window shows. A load that cannot have a thread of its own runs here, with no progress shown.
LoadResult loadShowingProgress(const RecordLoad &load, const QString &fileName,
                               std::chrono::milliseconds showAfter);

} // namespace velmora
