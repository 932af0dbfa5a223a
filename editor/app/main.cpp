// The package editor zord.
#include "application.h"
#include "batch_run.h"
#include "program_version.h"
#include "command_line_parser.h"
#include "help_setup.h"
#include "program_information.h"
#include "startup.h"
#include "termination.h"
#include "editor/shell/package_thumbnail.h"

#include <cstdio>

int main(int argc, char** argv) {
    // --version and --help answer without a window, a display or the user's configuration.
    if (const auto request = zord::informationRequest(argc, argv); request != zord::InformationRequest::None) {
        std::fputs(zord::informationText(request).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The file managers' thumbnailer: a picture of the package, never a window.
    if (zord::isThumbnailCommand(argc, argv)) return zord::runThumbnailCommand(argc, argv);
    // A batch command without a display runs on the offscreen platform, a command that needs a window ends
    // here without one; the choice precedes the application.
    if (const auto status = zord::prepareRun(argc, argv)) return *status;
    zord::ZordApplication app(argc, argv);
    zord::platformStarted();
    QApplication::setApplicationName(QStringLiteral("ZORD"));
    QApplication::setOrganizationName(QStringLiteral("Varnok"));
    QApplication::setApplicationVersion(QString::fromLatin1(zord::version::kText));
    // The application object has taken its own options out of argv; the rest is the editor's command line.
    zord::setProcessParameters(argc, argv);
    zord::installTerminationHandler();
    zord::installHelpAndSplash();
    return zord::runProgram();
}
