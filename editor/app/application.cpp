#include "application.h"

#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QDebug>

namespace zord {

ZordApplication::ZordApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ZordApplication::notify(QObject* receiver, QEvent* event) {
    // Taken before delivery (the handler may delete the receiver): what the log can say about an error that
    // carries nothing else.
    const char* receiverClass = receiver ? receiver->metaObject()->className() : "no receiver";
    const int eventType = event ? static_cast<int>(event->type()) : 0;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showApplicationError(error);
    } catch (...) {
        qWarning().noquote() << "An exception of unknown type left the handler of event type" << eventType << "for a"
                             << receiverClass;
        showError(nullptr, tx("An unknown error occurred."));
    }
    return false;
}

void showApplicationError(const std::exception& error) {
    // The exception's own text is a detail of the system's, never a sentence of the catalogs.
    const char* text = error.what();
    showError(nullptr, (text && *text) ? tx("An unexpected error occurred: %1").arg(QString::fromLocal8Bit(text))
                                       : tx("An unknown error occurred."));
}

}  // namespace zord
