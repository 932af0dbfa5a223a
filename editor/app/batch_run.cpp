#include "editor/app/batch_run.h"

#include "editor/app/command_line_parser.h"
#include "editor/ui/messages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace zord {

namespace {

bool headless = false;
int unanswered = 0;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

class BatchMessages final : public MessageService {
public:
    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString& content,
                        int buttons, int) override {
        print(caption, content.isEmpty() ? instruction : instruction + QLatin1Char(' ') + content);
        return answer(buttons & TaskYes, buttons & TaskNo);
    }
    int messageBox(QWidget*, const QString& caption, const QString& text, MessageKind, int buttons) override {
        print(caption, text);
        return answer(buttons & ButtonYes, buttons & ButtonNo);
    }

private:
    static void print(const QString& caption, const QString& text) {
        QString line = text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "zord: %s: %s\n", qPrintable(caption), qPrintable(line));
    }
    static int answer(bool yes, bool no) {
        if (yes || no) {
            ++unanswered;
            return ResultNo;
        }
        return ResultOk;
    }
};

}  // namespace

bool isBatchCommand(const std::vector<std::string>& parameters) {
    if (parameters.empty()) return false;
    CommandLineParser parser([parameters] { return parameters; }, [] { return std::string("/"); });
    const CommandCode code = parser.command();
    return code == CommandCode::Add || code == CommandCode::ExtractHere;
}

bool prepareBatchPlatform(int argc, const char* const* argv) {
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
    if (!isBatchCommand(parameters)) return false;
    if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    headless = platform && std::string(platform) == "offscreen";
    if (headless) silenceQtMessages();
    return headless;
}

bool headlessBatchRun() {
    return headless;
}

void setHeadlessBatchRun(bool value) {
    headless = value;
}

std::unique_ptr<MessageService> makeBatchMessageService() {
    unanswered = 0;
    return std::make_unique<BatchMessages>();
}

int unansweredQuestions() {
    return unanswered;
}

void silenceQtMessages() {
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtCriticalMsg && type != QtFatalMsg) return;
        if (previous)
            previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}

}  // namespace zord
