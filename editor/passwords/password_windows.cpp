/*
 * Connects the password services to the configuration store: it prepares the password database,
 * asks before a deletion, and runs the generator with values loaded from the store and saved back
 * to it. The generated password comes back through the clipboard, so
 * generatePasswordThroughClipboard depends on the order clear, show, read.
 */
#include "password_windows.h"

#include "editor/config/config_notices.h"
#include "editor/config/config_store.h"
#include "editor/passwords/password_database.h"
#include "editor/passwords/password_generator_dialog.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zord {

QString passDBDamagedText(const DamagedFileReport& report) {
    return tx("Check passwords file for errors,") + QLatin1Char('\n') + errorText(report.error) + QLatin1Char('\n') +
           tx("passwords file was stored as ") + QString::fromStdString(report.damagedCopy.string()) +
           QLatin1Char('\n') + tx("empty passwords file was created.");
}

void setupPasswordDatabaseFor(ConfigStore& config) {
    PasswordDatabaseSetup setup;
    setup.file = config.paths().passwordsFile();
    setup.damagedCopy = config.paths().passwordsDamagedCopy();
    setup.protector = config.protector();
    setup.onWriteError = reportStoreWriteError;
    // The handler captures nothing, so it does not depend on how long config lives, and it needs
    // no owner window to show its box.
    setup.onDamagedFile = [](const DamagedFileReport& report) {
        messages().messageBox(nullptr, tx("Error"), passDBDamagedText(report), MessageKind::Error, ButtonOk);
    };
    setupPasswordDatabase(std::move(setup));
}

bool confirmDeletePassword(QWidget* owner, ConfigStore& config) {
    // True lets the deletion go ahead, so with the setting off it proceeds without a question.
    if (!config.value(keys::ConfirmDelete)) return true;
    return askConfirmation(owner, tx("Delete password for this package?"));
}

int showPasswordGenerator(QWidget* owner, ConfigStore& config) {
    PasswordGeneratorSettings settings;
    // Clears whatever sets the settings object starts with, so that the stored flags alone decide.
    settings.sets.reset();
    settings.sets.set(passwords::SetLowCase, config.value(keys::GeneratorLowCase));
    settings.sets.set(passwords::SetUpCase, config.value(keys::GeneratorUpCase));
    settings.sets.set(passwords::SetNum, config.value(keys::GeneratorNum));
    settings.sets.set(passwords::SetChar, config.value(keys::GeneratorChar));
    settings.sets.set(passwords::SetExt, config.value(keys::GeneratorExt));
    settings.length = config.value(keys::GeneratorPasswordLength);

    PasswordGeneratorDialog form(settings, owner);
    const int result = form.exec();

    // The dialog object outlives exec, so its values can be read here after a cancel as well as
    // after OK.
    const PasswordGeneratorSettings now = form.settings();
    config.setValue(keys::GeneratorLowCase, now.sets.test(passwords::SetLowCase));
    config.setValue(keys::GeneratorUpCase, now.sets.test(passwords::SetUpCase));
    config.setValue(keys::GeneratorNum, now.sets.test(passwords::SetNum));
    config.setValue(keys::GeneratorChar, now.sets.test(passwords::SetChar));
    config.setValue(keys::GeneratorExt, now.sets.test(passwords::SetExt));
    // Clamped before it is stored, so the next run starts from a length in range.
    config.setValue(keys::GeneratorPasswordLength, passwords::clampLength(now.length));
    return result;
}

QString generatePasswordThroughClipboard(QWidget* owner, ConfigStore& config) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without this a cancelled generator would hand back whatever text was copied earlier, and the
    // caller would take it for a new password.
    clipboard->clear();
    showPasswordGenerator(owner, config);
    return clipboard->text();
}

}  // namespace zord
