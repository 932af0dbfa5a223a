#include "application.h"

#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

namespace zord {

ZordApplication::ZordApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ZordApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showApplicationError(error);
    } catch (...) {
        showError(nullptr, tx("An unknown error occurred."));
    }
    return false;
}

void showApplicationError(const std::exception& error) {
    const char* text = error.what();
    showError(nullptr, (text && *text) ? tx(text) : tx("An unknown error occurred."));
}

}  // namespace zord
