#pragma once

#include "storage/save_record.h"
#include "storage/store_options.h"

#include <QString>

#include <vector>

namespace velmora {

// The syncs that make a group durable.

// Makes the data of each save's temporary durable: each file's, from up to 16 threads at once, or
// the whole file system of each folder once (StoreOptions::Sync). Per save, the empty text or
// the system's reason.
std::vector<QString> syncData(SystemCalls &calls, StoreOptions::Sync sync,
                              const std::vector<SaveRecord> &saves);

// Syncs once each folder that saves were renamed into; a save whose folder's sync failed gets
// that failure as its error (its file is in place, but not durably).
void syncFolders(SystemCalls &calls, std::vector<SaveRecord> &renamed);

} // namespace velmora
