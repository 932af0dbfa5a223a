// Helpers of the window tests: a configuration store in a private temporary folder and a way to act on the
// modal dialog a call is about to show.
#pragma once

#include "editor/config/config_store.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace zord::testing {

struct TempConfig {
    QTemporaryDir dir;
    ConfigStore store;
    TempConfig() {
        PasswordProtector::Options options;
        options.keyFile = std::filesystem::path(dir.path().toStdString()) / "zordProtect.key";
        options.useSecretService = false;
        store.open({std::filesystem::path(dir.path().toStdString()), "zord"}, &options);
    }
    std::string fileText() { return store.documentText(); }
};

// Runs `act` on the next modal dialog once it is shown (polled from the event loop); a dialog that `act`
// leaves open is cancelled.
inline void onNextModal(std::function<void(QWidget*)> act, int attempts = 200) {
    QTimer::singleShot(10, [act = std::move(act), attempts]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            act(modal);
            // A failed check inside `act` must not leave the test waiting on an open dialog.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) dialog->reject();
        } else if (attempts > 0) {
            onNextModal(std::move(act), attempts - 1);
        }
    });
}

}  // namespace zord::testing

#include "editor/ui/messages.h"

#include <deque>

namespace zord::testing {

// Answers the editor's questions from a queue (Yes when it runs empty) and records every text shown.
class ScriptedMessages final : public MessageService {
public:
    struct Shown {
        QString caption, text;
    };
    std::deque<int> answers;
    std::vector<Shown> shown;

    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString& content, int,
                        int) override {
        shown.push_back({caption, instruction + QLatin1Char('\n') + content});
        return next();
    }
    int messageBox(QWidget*, const QString& caption, const QString& text, MessageKind, int) override {
        shown.push_back({caption, text});
        return next();
    }

private:
    int next() {
        if (answers.empty()) return ResultYes;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Installs a ScriptedMessages for the lifetime of the object.
struct ScopedMessages {
    ScriptedMessages* script;
    ScopedMessages() {
        auto owned = std::make_unique<ScriptedMessages>();
        script = owned.get();
        installMessageService(std::move(owned));
    }
    ~ScopedMessages() { installMessageService(nullptr); }
};

}  // namespace zord::testing
