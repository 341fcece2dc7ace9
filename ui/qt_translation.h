#pragma once

namespace velmora {

// Installs Qt's own simplified-Chinese translation, carried in the program's resources, into the
// running application, so that what Qt draws itself (a message box's 「确定」, a dialog's
// buttons) speaks the window's language whatever the system's. Installs it once per application;
// later calls do nothing. Needs a QCoreApplication. Returns false, with a warning on standard
// error, when the translation cannot be loaded; Qt's texts then stay English.
bool installQtTranslation();

} // namespace velmora
