/*
 * Asks for the default password and whether to use it, and keeps a history of the passwords
 * entered. EditDefaultPassword loads the history from the store, runs the window modally and
 * copies the results out only on OK. Inside the window the check box enables the field and the
 * generator button, while the field's text decides whether OK is enabled. The history serves
 * twice: as a list opened by the arrow keys and as the source for completion while typing.
 */
#include "tfm_def_pass.h"

#include "editor/config/config_store.h"
#include "editor/passwords/pass_qt.h"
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

TfmDefPass::TfmDefPass(QStringList history, bool usePassword, const QString& userPassword, const QString& preset,
                       QWidget* parent)
    : QDialog(parent), history_(std::move(history)) {
    setObjectName(QStringLiteral("fmDefPass"));

    lbPassword_ = new QLabel(this);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    lbPassword_->setBuddy(edPassword);
    completer_ = new QCompleter(new QStringListModel(history_, this), this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // The list opens on the arrow keys; typing completes in place (textEdited below).
    completer_->setWidget(edPassword);
    // The completer is attached with setWidget and not with QLineEdit::setCompleter, so the field
    // does not take a picked entry by itself; this connection puts it there.
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), edPassword, &QLineEdit::setText);
    edPassword->installEventFilter(this);

    bbGenerator = new QToolButton(this);
    bbGenerator->setObjectName(QStringLiteral("bbGenerator"));
    bbGenerator->setText(QStringLiteral("..."));
    cbUse = new QCheckBox(this);
    cbUse->setObjectName(QStringLiteral("cbUse"));


    auto* field = new QHBoxLayout;
    field->addWidget(edPassword, 1);
    field->addWidget(bbGenerator);
    auto* buttons = makeOkCancelRow(this, bbOk, bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbPassword_);
    layout->addLayout(field);
    layout->addWidget(cbUse);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(cbUse, &QCheckBox::clicked, this, [this] { cbUseClick(); });
    connect(edPassword, &QLineEdit::textChanged, this, [this] { edPasswordChange(); });
    connect(edPassword, &QLineEdit::textEdited, this, [this](const QString& text) { completeInPlace(text); });
    connect(bbGenerator, &QToolButton::clicked, this, [this] { bbGeneratorClick(); });
    connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* generate = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    // A shortcut fires whatever the state of the button, so the check keeps Ctrl+G from changing
    // the password while the check box is off.
    connect(generate, &QShortcut::activated, this, [this] {
        if (bbGenerator->isEnabled()) bbGeneratorClick();
    });

    cbUse->setChecked(usePassword);
    // A preset given by the caller wins over the stored default password.
    edPassword->setText(preset.isEmpty() ? userPassword : preset);
    // Both handlers are called by hand because the lines above may not trigger them: setChecked
    // does not emit clicked, and setText emits no textChanged when the text stays empty. Otherwise
    // an unchecked box could leave the field enabled, and an empty field could leave OK enabled.
    cbUseClick();
    edPasswordChange();

    retranslate();
    prepareDialog(this, kDefPassHelpContext);
    // The height comes from the size hint, which depends on the captions, so this follows
    // retranslate.
    resize(360, sizeHint().height());
}

void TfmDefPass::retranslate() {
    setWindowTitle(tx("Default Password"));
    lbPassword_->setText(tx("Password"));
    edPassword->setToolTip(tx("Enter your password to use with all QX Packages<br><i>You can call Password Generator tool here</i>"));
    cbUse->setText(tx("Allways use this password"));
    cbUse->setToolTip(tx("Check this to input default password and use it"));
    bbGenerator->setToolTip(tx("Password Generator   <b>Ctrl G</b>"));
    bbOk->setText(tx("OK"));
    bbOk->setToolTip(tx("Save ALL changes  <b>Enter</b>"));
    bbCancel->setText(tx("Cancel"));
    bbCancel->setToolTip(tx("Discard ALL changes  <b>Esc</b>"));
}

QString TfmDefPass::password() const { return edPassword->text(); }

bool TfmDefPass::usePassword() const { return cbUse->isChecked(); }

void TfmDefPass::cbUseClick() {
    edPassword->setEnabled(cbUse->isChecked());
    bbGenerator->setEnabled(cbUse->isChecked());
}

// Blanks alone do not count as a password, but the text itself is kept untrimmed: " a " is
// accepted with its blanks.
void TfmDefPass::edPasswordChange() { bbOk->setEnabled(!edPassword->text().trimmed().isEmpty()); }

// Appends the rest of the first history entry that starts with the typed text and selects it, so
// the next key replaces it. With "Sesame" in the history, typing "s" gives "sesame" with "esame"
// selected; typing "e" then gives "se", completed again. Backspace removes the selected rest and
// leaves "se", which is no longer than lastTyped_, so nothing is added back.
void TfmDefPass::completeInPlace(const QString& typed) {
    // Only when the text grew by typing at its end: deleting must stay possible.
    const bool grew = typed.size() > lastTyped_.size();
    // Holds the typed part and not the completed text; a comparison with the completed text would
    // make the next key look like a deletion.
    lastTyped_ = typed;
    if (!grew || typed.isEmpty() || edPassword->cursorPosition() != typed.size()) return;
    for (const QString& item : history_) {
        if (item.size() > typed.size() && item.startsWith(typed, Qt::CaseInsensitive)) {
            // setText emits textChanged but not textEdited, so this does not call completeInPlace
            // again. The typed letters keep their case.
            edPassword->setText(typed + item.mid(typed.size()));
            edPassword->setSelection(typed.size(), item.size() - typed.size());
            return;
        }
    }
}

void TfmDefPass::bbGeneratorClick() {
    if (!runGenerator) return;
    const QString generated = runGenerator();
    // An empty result means that the generator gave no password, so the field keeps its text.
    if (!generated.isEmpty()) edPassword->setText(generated);
}

void TfmDefPass::accept() {
    // Enforces the rule of edPasswordChange also for a call that does not come from the button.
    if (!bbOk->isEnabled()) return;
    const QString text = edPassword->text();
    const bool known = std::any_of(history_.begin(), history_.end(),
                                   [&](const QString& item) { return item.compare(text, Qt::CaseInsensitive) == 0; });
    // New passwords go to the front, so completion tries the latest first. A text already listed,
    // ignoring case, is not added and the order stays as it is.
    if (!known) history_.prepend(text);
    QDialog::accept();
}

bool TfmDefPass::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edPassword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && !completer_->popup()->isVisible() && !history_.isEmpty()) {
            // The arrow keys open the history list.
            completer_->setCompletionPrefix(QString());
            completer_->complete();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int EditDefaultPassword(QWidget* owner, ConfigStore& config, UserDefaultPassword& values, QString& password) {
    QStringList history;
    for (const std::string& item : config.value(keys::HistoryDefaultPasswords)) history << QString::fromStdString(item);
    TfmDefPass form(history, values.use, QString::fromStdString(values.password), password, owner);
    form.runGenerator = [&form, &config] { return generatePasswordThroughClipboard(&form, config); };
    // A cancel leaves values, password and the stored history untouched, although a generator run
    // in between has already saved its own settings.
    if (form.exec() != QDialog::Accepted) return QDialog::Rejected;
    values.password = form.password().toStdString();
    values.use = form.usePassword();
    // The same argument went in as the preset, so the caller's text is replaced here by the
    // accepted one.
    password = form.password();
    std::vector<std::string> items;
    for (const QString& item : form.history()) items.push_back(item.toStdString());
    config.setValue(keys::HistoryDefaultPasswords, items);
    return QDialog::Accepted;
}

}  // namespace zord
