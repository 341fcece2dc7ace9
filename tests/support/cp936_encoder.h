#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace velmora::test {

// Writes text in code page 936, the reverse of the record loader's decoder and built from the same
// table, so that a fixture never needs a converter of the platform. A character with a single-byte
// form takes it; a character that several pairs decode to takes the first pair in byte order. No
// result when text holds a character that code page 936 cannot write.
std::optional<QByteArray> encodeCp936(QStringView text);

} // namespace velmora::test
