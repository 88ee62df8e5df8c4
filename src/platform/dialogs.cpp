/*
 * Hands out the installed dialog device, or the platform's own while the pointer is null; it owns
 * neither of them.
 */
#include "platform/dialogs.h"

#include <utility>

namespace qorel {

dialog_device& platform_dialogs();  // dialogs_posix.cpp / dialogs_win32.cpp

namespace {
dialog_device* installed = nullptr;
}  // namespace

dialog_device& dialogs() { return installed ? *installed : platform_dialogs(); }

dialog_device* set_dialogs(dialog_device* device) { return std::exchange(installed, device); }

}  // namespace qorel
