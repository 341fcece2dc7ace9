#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace velmora::fuzz {

// The fuzzer's bytes read as UTF-16 code units (an odd last byte is dropped), so every code unit,
// lone surrogates included, can reach the function under test.
inline QString utf16Of(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return text;
}

// Stops the run with the fuzzer's crash report when an invariant fails.
#define VELMORA_FUZZ_CHECK(condition)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            __builtin_trap();                                                                      \
    } while (false)

} // namespace velmora::fuzz
