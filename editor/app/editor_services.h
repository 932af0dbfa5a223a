// EditorServices: created first and destroyed last, it owns what every window shares (the
// configuration store, the archive component, the package open dialog, the folder dialog, the skin manager,
// the registry layer) and the values found at start: the user data folder, the program's base name, the
// engine folder and the installation settings.
#pragma once

#include "installation.h"
#include "skin_manager.h"
#include "editor/archive/package_archive.h"
#include "editor/ui/localization.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QFileDialog;

namespace zord {

class ConfigStore;
class RegistryHive;

class EditorServices : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The running program file (its folder holds "Skins" and the installation settings; its name gives
        // the base name). Empty: the application's own file.
        QString programPath;
        // The user data folder. Empty: $XDG_CONFIG_HOME/Varnok/ZORD/.
        QString userDataFolder;
    };

    explicit EditorServices(Options options = {}, QObject* parent = nullptr);
    ~EditorServices() override;

    // The one EditorServices of the program; null before it is created and after it is destroyed.
    static EditorServices* instance();

    // The user data folder with its trailing separator.
    const std::string& userDataFolder() const { return userDataFolder_; }
    const std::string& baseName() const { return baseName_; }
    // The folder of the translation catalogs, help files and skins: the program's own folder in a build tree,
    // <prefix>/share/zord in an installation.
    const QString& dataFolder() const { return dataFolder_; }
    // The engine's installation folder with its trailing separator, or empty when it was not found.
    const std::string& engineFolder() const { return engineFolder_; }
    const Installation& installation() const { return installation_; }
    RegistryHive& registry() { return *registry_; }

    // The configuration store, open for the whole run.
    ConfigStore& config() { return *xmlcnf_; }

    SkinManager skins;

    // The archive component. Its events are bound by the archive layer's handlers (progress window,
    // messages); sources removed after a "move" add are deleted for good, which is the component's own rule.
    PackageArchive archive;

    // The package open dialog and the folder dialog, made on first use (and prepared as every dialog, with
    // the main window's help topic) and kept for the whole run.
    QFileDialog* openDialog();
    QFileDialog* folderDialog();

    // Sizes kept by the file list (totals of the open package) and by the progress window.
    std::uint64_t totalUncompressed = 0;
    std::uint64_t totalCompressed = 0;
    std::uint64_t progressTotalSize = 0;
    std::uint64_t progressDoneSize = 0;

    // The interface language and the tooltip switch in force.
    const QString& language() const { return language_; }
    // Puts an interface language into force (the language menu); the general settings keep it.
    void setLanguage(const QString& code);
    // The languages that have a translation in "locale" beside the program, and the one in force.
    const LocalizeManager& localization() const { return *localization_; }
    bool hintsShown() const { return hintsShown_; }

    // Opens the configuration store (once; a damaged file is moved aside and reported in the four-line
    // error box) and applies the general settings. Calling it again applies the settings again.
    void openConfiguration();
    // Applies the general settings: language, tooltips, the skin engine, skin, hue and saturation.
    void applyGeneralSettings();
    // Writes the general settings from the current state.
    void saveGeneralSettings();

    // Called whenever the interface language is applied (the localization layer installs it).
    static void setLanguageHandler(std::function<void(const QString& code)> handler);

private:
    class HintFilter;

    void setHintsShown(bool shown);

    std::string userDataFolder_;
    std::string keyFolder_;  // the key file's folder; empty: the user data folder itself
    std::string baseName_;
    QString dataFolder_;
    std::string engineFolder_;
    Installation installation_;
    std::unique_ptr<LocalizeManager> localization_;
    std::unique_ptr<RegistryHive> registry_;
    std::unique_ptr<ConfigStore> xmlcnf_;
    QPointer<QFileDialog> openDlg_;
    QPointer<QFileDialog> pathDlg_;
    QString language_ = QStringLiteral("en");
    bool hintsShown_ = true;
    HintFilter* hintFilter_ = nullptr;
};

}  // namespace zord
