/*
 * Checks that an exception leaving a widget's event handler becomes an error message while the
 * program goes on. Failing throws on QEvent::User, the application object turns that into a call
 * to the installed message service, and ErrorLog appends error boxes to a string list. The test
 * sends events directly and then through the queue, and compares the list with the expected texts.
 */
#include "editor/app/application.h"
#include "editor/ui/messages.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zord {
namespace {

class ErrorLog final : public MessageService {
public:
    explicit ErrorLog(QStringList* log) : log_(log) {}
    int showTaskMessage(QWidget*, const QString&, const QString&, const QString&, int, int) override {
        return ResultOk;
    }
    int messageBox(QWidget*, const QString& caption, const QString& text, MessageKind kind, int) override {
        if (kind == MessageKind::Error) log_->append(caption + ": " + text);
        return ResultOk;
    }

private:
    QStringList* log_;
};

// A widget whose handler of user events fails the way a command does.
class Failing final : public QWidget {
public:
    int handled = 0;
    bool throwUnknown = false;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            // An int is no std::exception and carries no text, so it leads to the "unknown error"
            // message.
            if (throwUnknown) throw 42;
            throw std::runtime_error("Cannot open the package");
        }
        if (e->type() == QEvent::Type(QEvent::User + 1)) {
            ++handled;
            return true;
        }
        return QWidget::event(e);
    }
};

TEST(Application, ErrorsLeavingEventHandlersAreShownAndTheProgramGoesOn) {
    ASSERT_NE(qobject_cast<ZordApplication*>(QCoreApplication::instance()), nullptr);
    QStringList errors;
    installMessageService(std::make_unique<ErrorLog>(&errors));
    Failing widget;
    QEvent failing(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&widget, &failing));
    widget.throwUnknown = true;
    EXPECT_FALSE(QCoreApplication::sendEvent(&widget, &failing));
    // Queued events fail inside the event loop the same way; later events are still delivered.
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::processEvents();
    // ErrorLog points at the local list, so it is uninstalled before that list goes out of scope.
    installMessageService(nullptr);
    EXPECT_EQ(errors, (QStringList{"Error: An unexpected error occurred: Cannot open the package", "Error: An unknown error occurred.",
                                   "Error: An unknown error occurred."}));
    // The queued event of type User + 1 arrived although the one before it threw.
    EXPECT_EQ(widget.handled, 1);
}

}  // namespace
}  // namespace zord
