#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The one place of the records module that calls the operating system directly (platform.cpp).
namespace velmora::platform {

// True when the file at path carries a file system mark that hides it from the user (Windows'
// hidden or system attribute). Always false where there are no such marks.
bool isHiddenOrSystem(const QString &path);

// How the platform's converter treats a sequence it cannot map.
enum class Cp936Errors {
    Substitute, // it writes its substitute character and goes on
    Fail,       // the whole conversion fails
};

// Converts code page 936 bytes with the platform's own converter: ICU's windows-936 through Qt
// where Qt has it, MultiByteToWideChar(936) on Windows. No result when the converter is missing,
// or, with Cp936Errors::Fail, when the input holds a sequence it cannot map.
std::optional<QString> convertCp936(QByteArrayView bytes, Cp936Errors errors);

} // namespace velmora::platform
