/*
 * Builds the objects that every window shares and tears them down again. The constructor settles
 * the folders and the base name first, then the languages, the registry hive with the engine
 * folder, the installation settings and last the configuration store, because later steps read
 * what earlier ones found. Opening the store ends in applyGeneralSettings, which pushes the stored
 * values into language, tooltips and skin; saveGeneralSettings collects language and skin from the
 * live state again, and the destructor calls it. Two function-local statics hold the current
 * object and the language handler.
 */
#include "editor_services.h"

#include "engine_folder.h"
#include "paths.h"
#include "editor/config/config_notices.h"
#include "editor/config/config_store.h"
#include "editor/config/user_data.h"
#include "editor/shell/registry.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"
#include "package/program_layout.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace zord {
namespace {

// The one message about a registry file that could not be read and was set aside.
QString setAsideText(const FileRegistryHive::SetAsideReport& report) {
    using Problem = FileRegistryHive::HiveProblem;
    // Only the last case, a file that cannot be read, has a system error to quote; the other three
    // explain themselves.
    const QString why = report.problem == Problem::NotAFile   ? tx("it is not a regular file")
                        : report.problem == Problem::TooLarge ? tx("it is larger than any registry file the editor writes")
                        : report.problem == Problem::TooDeep  ? tx("a key in it is nested too deeply")
                                                              : tx("it cannot be read: %1").arg(
                                                                   QString::fromStdString(report.detail.message()));
    const QString file = QString::fromStdString(report.file);
    // Without a move there is no new file name to report, so setAsideAs is used only in the second
    // text.
    if (!report.moved)
        return tx("The registry file %1 cannot be used: %2. It could not be set aside either; the file associations "
                  "are read as empty.")
            .arg(file, why);
    return tx("The registry file %1 cannot be used: %2. It was set aside as %3, and the file associations start "
              "empty.")
        .arg(file, why, QString::fromStdString(report.setAsideAs));
}

// The package and folder dialogs serve the main window's commands and share its help topic.
constexpr int kMainWindowHelpContext = 1010;

// Returns the pointer by reference, so the constructor and the destructor assign through the call.
EditorServices*& currentModule() {
    static EditorServices* module = nullptr;
    return module;
}

// Made on first use, so a handler can be installed before an EditorServices exists. It stays empty
// until then, which setLanguage checks.
std::function<void(const QString&)>& languageHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

}  // namespace

// Swallows tooltip events while tooltips are switched off.
class EditorServices::HintFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true ends the delivery, so the watched widget never sees the event. Installed
        // on the application object, the filter gets the events of the widgets in all windows.
        if (event->type() == QEvent::ToolTip) return true;
        return QObject::eventFilter(watched, event);
    }
};

EditorServices::EditorServices(Options options, QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("editorServices"));
    // Set before the other steps, so code they call can already use instance(). Until the lines
    // below have run, registry(), config() and localization() would dereference null pointers.
    currentModule() = this;

    // The user data folder; a folder that cannot be made now is made again by the first save.
    userDataFolder_ = withTrailingSeparator(options.userDataFolder.isEmpty() ? zord::userDataFolder().string()
                                                                             : options.userDataFolder.toStdString());
    ensureFolder(userDataFolder_);
    // The key of stored passwords lives apart from them; a user data folder given for this run keeps both.
    if (options.userDataFolder.isEmpty()) keyFolder_ = zord::userKeyFolder().string();

    const QString programPath =
        options.programPath.isEmpty() ? QCoreApplication::applicationFilePath() : options.programPath;
    const QFileInfo program(programPath);
    // Only the last suffix is cut: "zord.exe" gives "zord", and "zord.1.2" gives "zord.1". A name
    // such as ".zord" leaves nothing, hence the default on the next line.
    baseName_ = program.completeBaseName().toStdString();
    if (baseName_.empty()) baseName_ = "zord";
    const qx::ProgramLayout layout = qx::programLayout(program.absolutePath().toStdString());
    dataFolder_ = QString::fromStdString(layout.dataFolder);

    skins.setSkinsFolder(dataFolder_ + QStringLiteral("/Skins"));

    // The language list is built before a language is chosen: its names follow the environment's language.
    localization_ = std::make_unique<LocalizeManager>(dataFolder_ + QStringLiteral("/locale"));
    localization_->buildLanguageList();

    registry_ = openUserRegistry(userDataFolder_, [](const FileRegistryHive::SetAsideReport& report) {
        showError(nullptr, setAsideText(report));
    });
    // Searches the hive opened just above, so it cannot move before it. The result is kept for the
    // whole run.
    engineFolder_ = findEngineFolder(*registry_);

    // The installation settings lie beside the engine plug-in, which reads them too.
    installation_ = loadInstallation(layout.pluginFolder, userDataFolder_);
    // Both conditions are needed: settingsWriteError is also set when the fallback file took the
    // identity, and then creatorId is filled and nothing is logged.
    if (installation_.creatorId.empty() && installation_.settingsWriteError) {
        // Packages made in this run carry no creator identity: the log tells why (the user is not interrupted).
        qWarning().noquote() << "The installation's creator identity could not be stored:"
                             << QString::fromStdString(installation_.settingsWriteError.message()) << "/"
                             << QString::fromStdString(installation_.fallbackWriteError.message());
    }

    xmlcnf_ = std::make_unique<ConfigStore>();
    // The three watchers are attached before openConfiguration, so they are in place when the
    // store is first read.
    watchUnusablePasswords(*xmlcnf_);
    watchKeyFile(*xmlcnf_);
    reportWriteErrors(*xmlcnf_);
    openConfiguration();
}

EditorServices::~EditorServices() {
    // Comes first, while the skin manager and the store still exist; the members are destroyed
    // only after this body.
    saveGeneralSettings();
    // The dialogs have no parent, so they are deleted here. A QPointer is null if its dialog was
    // never made or is already gone, and deleting null does nothing.
    delete openDlg_;
    delete pathDlg_;
    if (hintFilter_) {
        // qApp is null when the application object was destroyed first; the filter, which has no
        // parent, must still be deleted.
        if (qApp) qApp->removeEventFilter(hintFilter_);
        delete hintFilter_;
    }
    // A newer EditorServices may have taken the place since; its pointer must stay.
    if (currentModule() == this) currentModule() = nullptr;
}

EditorServices* EditorServices::instance() {
    return currentModule();
}

void EditorServices::setLanguageHandler(std::function<void(const QString& code)> handler) {
    languageHandler() = std::move(handler);
}

QFileDialog* EditorServices::openDialog() {
    // The QPointer turns null if the dialog is destroyed elsewhere, so the next call makes a new
    // one instead of returning a dangling pointer.
    if (!openDlg_) {
        openDlg_ = new QFileDialog(nullptr, tx("Open"));
        openDlg_->setObjectName(QStringLiteral("openDialog"));
        openDlg_->setDefaultSuffix(QStringLiteral("gsr"));
        openDlg_->setNameFilter(tx("3DGS Custom Resources") + QStringLiteral(" (*.GSR *.gsr)"));
        openDlg_->setFileMode(QFileDialog::ExistingFile);
        prepareDialog(openDlg_, kMainWindowHelpContext);
    }
    return openDlg_;
}

QFileDialog* EditorServices::folderDialog() {
    if (!pathDlg_) {
        pathDlg_ = new QFileDialog(nullptr);
        pathDlg_->setObjectName(QStringLiteral("folderDialog"));
        pathDlg_->setFileMode(QFileDialog::Directory);
        pathDlg_->setOption(QFileDialog::ShowDirsOnly, true);
        pathDlg_->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        prepareDialog(pathDlg_, kMainWindowHelpContext);
    }
    return pathDlg_;
}

// The filter exists only while tooltips are off. Both branches test hintFilter_, so repeating a
// call with the same value neither installs a second filter nor deletes one twice.
void EditorServices::setHintsShown(bool shown) {
    hintsShown_ = shown;
    if (!qApp) return;
    if (!shown && !hintFilter_) {
        hintFilter_ = new HintFilter();
        qApp->installEventFilter(hintFilter_);
    } else if (shown && hintFilter_) {
        qApp->removeEventFilter(hintFilter_);
        delete hintFilter_;
        hintFilter_ = nullptr;
    }
}

void EditorServices::openConfiguration() {
    const UserDataPaths paths{userDataFolder_, baseName_, keyFolder_};
    // open gives a report only for a damaged file. The message names the copy after the base name,
    // so "zord" gives "zordOld.xml". The settings are applied in either case.
    if (const auto damaged = xmlcnf_->open(paths)) {
        const QString text = tx("Check configuration file for errors,") + QStringLiteral("\n") +
                             errorText(damaged->error) + QStringLiteral("\n") + tx("config file was stored as ") +
                             QString::fromStdString(baseName_ + "Old.xml") + QStringLiteral("\n") +
                             tx("config file with default settings was created.");
        messages().messageBox(nullptr, tx("Error"), text, MessageKind::Error, ButtonOk);
    }
    applyGeneralSettings();
}

void EditorServices::setLanguage(const QString& code) {
    language_ = code;
    // The localization is switched before the handler runs, so the handler finds the new language
    // in force. An empty std::function would throw when called, hence the test.
    localization_->setLanguage(code);
    if (languageHandler()) languageHandler()(language_);
}

void EditorServices::applyGeneralSettings() {
    const QStringList builtIn = SkinManager::builtInSkins();
    const GeneralSettings settings =
        readGeneralSettings(*xmlcnf_, builtIn.isEmpty() ? std::string() : builtIn.first().toStdString());
    setLanguage(QString::fromStdString(settings.language));
    setHintsShown(settings.showHint);
    // Activity, name, hue and saturation are set first and put into force together by the single
    // apply at the end. With skinning off, the name and colours in the manager are left as they
    // are.
    skins.setActive(settings.skinned);
    if (settings.skinned && !builtIn.isEmpty()) skins.setSkinName(QString::fromStdString(settings.skinName));
    if (settings.skinned) {
        skins.setHueOffset(settings.hueOffset);
        skins.setSaturation(settings.saturation);
    }
    skins.apply();
}

void EditorServices::saveGeneralSettings() {
    GeneralSettings settings;
    // Taken from the live state and not from the values last read, so a language chosen through
    // setLanguage is kept.
    settings.language = language_.toStdString();
    settings.skinned = skins.active();
    settings.skinName = skins.skinName().toStdString();
    settings.hueOffset = skins.hueOffset();
    settings.saturation = skins.saturation();
    writeGeneralSettings(*xmlcnf_, settings);
}

}  // namespace zord
