#pragma once

#include <QString>

#include <system_error>

namespace velmora {

// The system's reason for a failed call, as the user reads it: error is an errno value (what the
// POSIX calls and the C++ library's std::errc give, on every platform). The reasons a save, a
// list or a thread meets are in Chinese (storage/texts.h), the same in the window and in
// velmora-cli, whatever the system's language; another is the system's own text with its number.
QString systemReason(int error);

// The same for an error of the C++ library: an errno value (std::generic_category) as above,
// another (a Windows error code) in the library's own words.
QString systemReason(const std::error_code &error);

} // namespace velmora
