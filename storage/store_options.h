#pragma once

#include "storage/held_waits.h"
#include "storage/system_calls.h"

namespace velmora {

// How the store saves: the calls it makes, how a group's data is made durable, how long a held
// file is waited for.
struct StoreOptions
{
    enum class Sync {
        FileData,   // each file's data, from several threads at once (fdatasync, FlushFileBuffers)
        FileSystem, // the whole file system in one call (Linux's syncfs); for measurements
    };

    Sync sync = Sync::FileData;
    SystemCalls *calls = &SystemCalls::real(); // must outlive what uses it
    HeldWaits held;
};

} // namespace velmora
