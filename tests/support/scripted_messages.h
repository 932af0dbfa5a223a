// The message service of the window tests: answers the editor's questions from a queue and records every box
// shown, as "caption|text" (a task message as "caption|instruction|content"). When the queue runs empty it
// gives the answer it was made with (No unless a test says otherwise).
#pragma once

#include "editor/ui/messages.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

namespace zord::test {

class ScriptedMessages final : public MessageService {
public:
    explicit ScriptedMessages(int answerWhenEmpty = ResultNo) : answerWhenEmpty_(answerWhenEmpty) {}

    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString& content, int,
                        int) override {
        shown << caption + QLatin1Char('|') + instruction + QLatin1Char('|') + content;
        return next();
    }
    int messageBox(QWidget*, const QString& caption, const QString& text, MessageKind, int) override {
        shown << caption + QLatin1Char('|') + text;
        return next();
    }
    std::deque<int> answers;
    QStringList shown;

private:
    int next() {
        if (answers.empty()) return answerWhenEmpty_;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    int answerWhenEmpty_;
};

// Installs a ScriptedMessages for the lifetime of the object and puts the service before it back.
class ScopedMessages {
public:
    explicit ScopedMessages(int answerWhenEmpty = ResultNo) {
        auto service = std::make_unique<ScriptedMessages>(answerWhenEmpty);
        script = service.get();
        previous_ = installMessageService(std::move(service));
    }
    ~ScopedMessages() { installMessageService(std::move(previous_)); }
    ScopedMessages(const ScopedMessages&) = delete;
    ScopedMessages& operator=(const ScopedMessages&) = delete;

    ScriptedMessages* script = nullptr;

private:
    std::unique_ptr<MessageService> previous_;
};

}  // namespace zord::test
