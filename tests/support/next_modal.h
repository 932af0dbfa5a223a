// Acting on the modal dialog a call is about to show: the call runs its own event loop, so the test's step is
// queued before it and runs once the dialog is up.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zord::test {

// Runs `act` on the next modal dialog once it is shown (polled from the event loop, for about five seconds); a
// dialog that `act` leaves open is cancelled, so a failed check inside `act` never leaves the test waiting.
inline void onNextModal(std::function<void(QWidget*)> act, int attempts = 500) {
    QTimer::singleShot(10, [act = std::move(act), attempts]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            act(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) dialog->reject();
        } else if (attempts > 0) {
            onNextModal(std::move(act), attempts - 1);
        }
    });
}

}  // namespace zord::test
