#pragma once

namespace velmora {

// Whether Qt's Windows platform can start on this system, asked before the QApplication is made:
// Qt 6 needs 64-bit Windows 10 (1809 or later) or 11, and on an older Windows that still loads
// Qt's DLLs (8.1, early builds of 10) its platform plugin does not load, and Qt ends the program
// with a message about a plugin. When the plugin cannot load for want of a system function or
// DLL, this says so in a message box naming the Windows versions needed and returns false; the
// caller then ends. Returns true in every other case, and always on other systems.
//
// Windows 7 and older cannot be told: Qt's core DLL needs functions of Windows 8, so the system
// refuses to start the program before any of its code runs.
bool checkWindowsSupported();

} // namespace velmora
