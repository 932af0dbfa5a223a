/*
 * Lets the user edit a default password and the flag for using it, with help from a history list.
 * Typing completes the text from the history, the arrow keys open the whole list, and a generator
 * callback can replace the text. Whatever the source, a change of text decides whether OK is
 * enabled, and accept adds a new password to the dialog's own copy of the history.
 * editDefaultPassword wraps this: it reads the history from the config, runs the dialog, and
 * copies the results out only after OK.
 */
#include "default_password_dialog.h"

#include "editor/config/config_store.h"
#include "editor/passwords/password_windows.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/translate.h"

#include <QAbstractItemView>
#include <QStringList>

#include <algorithm>
#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zord {

DefaultPasswordDialog::DefaultPasswordDialog(QStringList history, bool usePassword, const QString& userPassword,
                                             const QString& preset, QWidget* parent)
    : QDialog(parent), history_(std::move(history)) {
    setObjectName(QStringLiteral("defaultPasswordDialog"));

    passwordLabel_ = new QLabel(this);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordLabel_->setBuddy(passwordEdit);
    // The model takes its own copy of the list, so the entry that accept adds later does not
    // appear in the popup.
    completer_ = new QCompleter(new QStringListModel(history_, this), this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // The list opens on the arrow keys; typing completes in place (textEdited below).
    completer_->setWidget(passwordEdit);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), passwordEdit, &QLineEdit::setText);
    passwordEdit->installEventFilter(this);

    generatorButton = new QToolButton(this);
    generatorButton->setObjectName(QStringLiteral("generatorButton"));
    generatorButton->setText(QStringLiteral("..."));
    useDefaultCheck = new QCheckBox(this);
    useDefaultCheck->setObjectName(QStringLiteral("useDefaultCheck"));

    auto* field = new QHBoxLayout;
    field->addWidget(passwordEdit, 1);
    field->addWidget(generatorButton);
    auto* buttons = makeOkCancelRow(this, okButton, cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(passwordLabel_);
    layout->addLayout(field);
    layout->addWidget(useDefaultCheck);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // clicked fires for the user's clicks but not for setChecked, which is why the constructor
    // calls updateUseState itself further down.
    connect(useDefaultCheck, &QCheckBox::clicked, this, [this] { updateUseState(); });
    connect(passwordEdit, &QLineEdit::textChanged, this, [this] { updatePasswordState(); });
    connect(passwordEdit, &QLineEdit::textEdited, this, [this](const QString& text) { completeInPlace(text); });
    connect(generatorButton, &QToolButton::clicked, this, [this] { generatePassword(); });
    // accept is virtual, so this connection runs the override below, which updates the history.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* generate = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    connect(generate, &QShortcut::activated, this, [this] {
        // The shortcut belongs to the dialog, not the button, so it has to check for itself that
        // the generator is available.
        if (generatorButton->isEnabled()) generatePassword();
    });

    useDefaultCheck->setChecked(usePassword);
    passwordEdit->setText(preset.isEmpty() ? userPassword : preset);
    updateUseState();
    // Setting an empty text on an empty field emits no textChanged, so OK would stay enabled
    // without this call.
    updatePasswordState();

    retranslate();
    prepareDialog(this, kDefPassHelpContext);
    // The height comes from the size hint, so the texts have to be set before this.
    resize(360, sizeHint().height());
}

void DefaultPasswordDialog::retranslate() {
    setWindowTitle(tx("Default Password"));
    passwordLabel_->setText(tx("Password"));
    passwordEdit->setToolTip(
        tx("Enter your password to use with all QX Packages<br><i>You can call Password Generator tool here</i>"));
    useDefaultCheck->setText(tx("Always use this password"));
    useDefaultCheck->setToolTip(tx("Check this to input default password and use it"));
    generatorButton->setToolTip(tx("Password Generator   <b>Ctrl G</b>"));
    okButton->setText(tx("OK"));
    okButton->setToolTip(tx("Save ALL changes  <b>Enter</b>"));
    cancelButton->setText(tx("Cancel"));
    cancelButton->setToolTip(tx("Discard ALL changes  <b>Esc</b>"));
}

QString DefaultPasswordDialog::password() const {
    return passwordEdit->text();
}

bool DefaultPasswordDialog::usePassword() const {
    return useDefaultCheck->isChecked();
}

void DefaultPasswordDialog::updateUseState() {
    passwordEdit->setEnabled(useDefaultCheck->isChecked());
    generatorButton->setEnabled(useDefaultCheck->isChecked());
}

// Trimming serves the test alone: three spaces leave OK disabled, while " ab " is accepted and
// returned with its spaces.
void DefaultPasswordDialog::updatePasswordState() {
    okButton->setEnabled(!passwordEdit->text().trimmed().isEmpty());
}

// Appends the rest of the first history entry that starts with the typed text and selects that
// part, so the next key replaces it. With "Secret9" in the history, typing "se" gives "secret9"
// with "cret9" selected: the typed letters keep their case. Backspace then removes the selection,
// the text is "se" again, no longer than lastTyped_, and nothing is completed.
void DefaultPasswordDialog::completeInPlace(const QString& typed) {
    // Only when the text grew by typing at its end: deleting must stay possible.
    const bool grew = typed.size() > lastTyped_.size();
    lastTyped_ = typed;
    if (!grew || typed.isEmpty() || passwordEdit->cursorPosition() != typed.size()) return;
    for (const QString& item : history_) {
        if (item.size() > typed.size() && item.startsWith(typed, Qt::CaseInsensitive)) {
            // setText emits textChanged but not textEdited, so this does not call completeInPlace
            // again and lastTyped_ keeps only what the user typed.
            passwordEdit->setText(typed + item.mid(typed.size()));
            passwordEdit->setSelection(typed.size(), item.size() - typed.size());
            return;
        }
    }
}

void DefaultPasswordDialog::generatePassword() {
    if (!runGenerator) return;
    const QString generated = runGenerator();
    if (!generated.isEmpty()) passwordEdit->setText(generated);
}

// The guard also stops calls that do not come from the OK button. An entry that differs only in
// letter case counts as known: with "Secret" in the history, "secret" is not added, and the old
// entry keeps its spelling and place.
void DefaultPasswordDialog::accept() {
    if (!okButton->isEnabled()) return;
    const QString text = passwordEdit->text();
    const bool known = std::any_of(history_.begin(), history_.end(),
                                   [&](const QString& item) { return item.compare(text, Qt::CaseInsensitive) == 0; });
    if (!known) history_.prepend(text);
    QDialog::accept();
}

bool DefaultPasswordDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == passwordEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // While the popup is open the arrow keys are left to it. The empty prefix and the
        // unfiltered mode list the whole history whatever the field holds, and returning true
        // keeps the key from the line edit.
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && !completer_->popup()->isVisible() && !history_.isEmpty()) {
            // The arrow keys open the history list.
            completer_->setCompletionPrefix(QString());
            completer_->complete();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A non-empty password on entry is shown in place of the stored one. On Cancel, values, password
// and the stored history all stay unchanged.
int editDefaultPassword(QWidget* owner, ConfigStore& config, UserDefaultPassword& values, QString& password) {
    QStringList history;
    for (const std::string& item : config.value(keys::HistoryDefaultPasswords)) history << QString::fromStdString(item);
    DefaultPasswordDialog form(history, values.use, QString::fromStdString(values.password), password, owner);
    // Capturing the form by reference works because the callback is a member of the form and runs
    // while exec is on this stack frame.
    form.runGenerator = [&form, &config] { return generatePasswordThroughClipboard(&form, config); };
    if (form.exec() != QDialog::Accepted) return QDialog::Rejected;
    values.password = form.password().toStdString();
    values.use = form.usePassword();
    password = form.password();
    std::vector<std::string> items;
    for (const QString& item : form.history()) items.push_back(item.toStdString());
    config.setValue(keys::HistoryDefaultPasswords, items);
    return QDialog::Accepted;
}

}  // namespace zord
