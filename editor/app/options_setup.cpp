/*
 * Gathers what the options dialog needs and runs it. Two adapters translate the dialog's
 * interfaces into calls on the skin manager and the file association, and mainWindowSide collects
 * the main window's actions, column captions and sort state. showOptionsDialog puts these into one
 * context and hands it to the dialog.
 */
#include "options_setup.h"

#include "editor_services.h"
#include "editor/mainwindow/main_window.h"
#include "editor/news/news_window.h"
#include "editor/options/options_dialog.h"
#include "editor/shell/registry.h"
#include "editor/shell/shell_messages.h"
#include "editor/shell/shell_registration.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QAction>
#include <QTreeView>

namespace zord {

namespace {

// The editor services' skin manager; every change is put into force at once.
class SkinManagerControl : public SkinControl {
public:
    // Holds only a reference, so the skin manager must outlive this object. The getters read it
    // directly, and no copy can fall behind.
    explicit SkinManagerControl(SkinManager& skins) : skins_(skins) {}
    QStringList skins() const override { return skins_.availableSkins(); }
    bool active() const override { return skins_.active(); }
    void setActive(bool active) override {
        skins_.setActive(active);
        skins_.apply();
    }
    QString skinName() const override { return skins_.skinName(); }
    void setSkinName(const QString& name) override {
        skins_.setSkinName(name);
        skins_.apply();
    }
    int hueOffset() const override { return skins_.hueOffset(); }
    void setHueOffset(int degrees) override {
        skins_.setHueOffset(degrees);
        skins_.apply();
    }
    int saturation() const override { return skins_.saturation(); }
    void setSaturation(int percent) override {
        skins_.setSaturation(percent);
        skins_.apply();
    }

private:
    SkinManager& skins_;
};

// The editor's ".gsr" association in the editor services' registry hive and on the user's desktop; a fresh
// registrator for each step, as they keep no state of their own.
class EditorFileAssociation : public ShellAssociation {
public:
    EditorFileAssociation(RegistryHive& hive, std::string editorPath)
        : hive_(hive), editorPath_(std::move(editorPath)) {}
    bool isPartRegistered(AssociationPart part) const override { return registrator().isPartRegistered(part); }
    bool setPartRegistered(AssociationPart part, bool registered, QString* error) override {
        // The part and the flag change places between the two interfaces.
        const ShellError failure = registrator().setPartRegistered(registered, part);
        // The text is written only on failure and only when the caller passed a pointer; after a
        // success *error is unchanged.
        if (failure && error) *error = shellErrorText(failure);
        // A ShellError counts as true when something failed, so the result is turned round.
        return !failure;
    }

private:
    // The desktop folders are read from the environment again at each call.
    FileAssociation registrator() const { return {hive_, editorPath_, DesktopFolders::fromEnvironment()}; }

    RegistryHive& hive_;
    std::string editorPath_;
};

OptionsMainWindow mainWindowSide(MainWindow* window) {
    OptionsMainWindow side;
    // Without a main window the dialog gets the default values of the structure.
    if (!window) return side;
    side.organizeFavorites = window->action(ActionId::OrganizeFavorites);
    side.clearRecentList = window->action(ActionId::ClearRecentList);
    side.passwordManager = window->action(ActionId::PasswordManager);
    // The captions are added in the model's column order, so the index in the list is the column
    // number.
    const QAbstractItemModel* model = window->fileView()->model();
    for (int column = 0; column < model->columnCount(); ++column)
        side.columnCaptions.append(model->headerData(column, Qt::Horizontal).toString());
    side.sortState = window->sortState();
    return side;
}

}  // namespace

int showOptionsDialog(EditorServices& services, MainWindow* mainWindow) {
    // The context keeps plain pointers to these two locals. They are declared before the dialog
    // and so destroyed after it, and exec returns only when the dialog is done.
    SkinManagerControl skin(services.skins);
    EditorFileAssociation association(services.registry(), QCoreApplication::applicationFilePath().toStdString());
    OptionsContext context;
    context.languages = languagesOf(services.localization());
    context.skin = &skin;
    context.mainWindow = mainWindowSide(mainWindow);
    context.association = &association;
    context.shellExtensionPresent =
        findShellExtensionModule(QCoreApplication::applicationDirPath().toStdString()).found();
    context.newsWindowOpen = newsWindowExists();
    // The store is already open, so this call serves to apply the general settings again.
    context.applyGeneralSettings = [&services] { services.openConfiguration(); };
    // Brings the window's actions up to date before the dialog, which is given some of them, is
    // built.
    if (mainWindow) mainWindow->updateActions();
    OptionsDialog dialog(services.config(), std::move(context), mainWindow);
    return dialog.exec();
}

}  // namespace zord
