// A message service for window tests: records every box and answers from a queue (No when it is empty).
#pragma once

#include "editor/ui/messages.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

namespace zord::test {

class ScriptedMessages final : public MessageService {
public:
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
        if (answers.empty()) return ResultNo;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Installs a scripted service for the lifetime of the object.
class ScopedMessages {
public:
    ScopedMessages() {
        auto service = std::make_unique<ScriptedMessages>();
        script = service.get();
        previous_ = installMessageService(std::move(service));
    }
    ~ScopedMessages() { installMessageService(std::move(previous_)); }
    ScriptedMessages* script = nullptr;

private:
    std::unique_ptr<MessageService> previous_;
};

}  // namespace zord::test
