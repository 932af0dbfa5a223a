// The application object of the editor: a QApplication whose event delivery is the application's error
// handler. An exception that leaves an event handler (a command that fails) is shown in the ordinary error
// box through the message seam, and the program goes on.
#pragma once

#include <QApplication>

#include <exception>

namespace zord {

class ZordApplication : public QApplication {
    Q_OBJECT
public:
    ZordApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an error that reached the application: the error box titled "Error" with the error's text (translated
// when the catalog knows it). Code that catches an error outside event delivery hands it here.
void showApplicationError(const std::exception& error);

}  // namespace zord
