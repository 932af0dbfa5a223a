/*
 * Shows the window that generates passwords, with check boxes for the character sets, a length
 * box, an editable password and a strength estimate. The controls hold the state: each draw and
 * each estimate reads the checked sets and the length from them afresh. Changing a set or the
 * length refreshes only the estimate, while a new password is drawn on opening, by the button or
 * by the shortcut. OK copies the box to the clipboard, and settings() hands the choices back to
 * the caller.
 */
#include "password_generator_dialog.h"

#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zord {

namespace zp = passwords;

// The separators come from the user's default locale and are passed as text, not as single
// characters, because one may take several bytes in UTF-8, such as a no-break space.
QString crackEstimateText(const zp::Estimate& estimate) {
    const QLocale locale;
    const std::string number =
        zp::formatEstimateNumber(estimate, locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString());
    return QString::fromStdString(number) + tx(" cycles to crack this password is needed.");
}

QColor crackEstimateColour(zp::ShadowColour colour) {
    switch (colour) {
        case zp::ShadowColour::Red:
            return QColor(255, 0, 0);
        case zp::ShadowColour::Yellow:
            return QColor(255, 255, 0);
        case zp::ShadowColour::Green:
            return QColor(0, 128, 0);
        case zp::ShadowColour::Lime:
            return QColor(0, 255, 0);
    }
    // Reached only for a value outside the enumeration; it falls back to the colour of the weakest
    // rating.
    return QColor(255, 0, 0);
}

// The order matters. The widgets get their initial values before the signals are connected, so
// filling them does not trigger the handlers. The captions are set before the size is computed,
// since the size hint depends on them, and the window is then fixed at that size. The first
// password is drawn last, when every control it reads exists.
PasswordGeneratorDialog::PasswordGeneratorDialog(const PasswordGeneratorSettings& settings, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("passwordGenerator"));

    createDictionary(settings);
    createFields(settings);
    createEstimateAndButtons();
    layOut();
    connectControls();
    retranslate();
    prepareDialog(this, kPassGenHelpContext);
    setMinimumSize(473, 228);
    resize(minimumSizeHint().expandedTo(QSize(473, 228)));
    setFixedSize(size());

    updateCrackEstimate();
    generate();
}

// The character sets as checkable items; at least one of them is checked.
void PasswordGeneratorDialog::createDictionary(const PasswordGeneratorSettings& settings) {
    dictionaryLabel_ = new QLabel(this);
    dictionaryList = new QListWidget(this);
    dictionaryList->setObjectName(QStringLiteral("dictionaryList"));
    dictionaryLabel_->setBuddy(dictionaryList);
    for (int i = 0; i < zp::kCharSetCount; ++i) {
        auto* item = new QListWidgetItem(dictionaryList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(settings.sets.test(i) ? Qt::Checked : Qt::Unchecked);
    }
    // effectiveSets() changes a mask only when it is empty, so this checks the lower-case item for
    // settings with no set at all.
    if (zp::effectiveSets(settings.sets) != settings.sets)
        dictionaryList->item(zp::SetLowCase)->setCheckState(Qt::Checked);
    dictionaryList->setFixedHeight(dictionaryList->sizeHintForRow(0) * zp::kCharSetCount +
                                   2 * dictionaryList->frameWidth() + 4);

}

void PasswordGeneratorDialog::createFields(const PasswordGeneratorSettings& settings) {
    lengthLabel_ = new QLabel(this);
    lengthSpin = new QSpinBox(this);
    lengthSpin->setObjectName(QStringLiteral("lengthEdit"));
    lengthSpin->setRange(zp::kMinPasswordLength, zp::kMaxPasswordLength);
    lengthSpin->setSingleStep(1);
    // The stored length is a double and may have a fraction or be out of range; 12.9 becomes 12
    // here.
    lengthSpin->setValue(zp::clampLength(settings.length));
    lengthLabel_->setBuddy(lengthSpin);

    passwordLabel_ = new QLabel(this);
    passwordEdit = new QPlainTextEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    passwordEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    passwordEdit->setTabChangesFocus(true);
    // Lets eventFilter() see Enter before the edit box turns it into a line break.
    passwordEdit->installEventFilter(this);
    passwordLabel_->setBuddy(passwordEdit);

}

void PasswordGeneratorDialog::createEstimateAndButtons() {
    variantsLabel = new QLabel(this);
    variantsLabel->setObjectName(QStringLiteral("variantsLabel"));
    variantsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    variantsLabel->setWordWrap(true);
    // The label takes ownership of the effect, so shadow_ is valid only as long as variantsLabel.
    shadow_ = new QGraphicsDropShadowEffect(variantsLabel);
    shadow_->setOffset(1, 1);
    variantsLabel->setGraphicsEffect(shadow_);

    generateButton = new QPushButton(this);
    generateButton->setObjectName(QStringLiteral("generateButton"));
    // Push buttons in a dialog are auto-default, and one with the focus would take Enter over from
    // OK. Switching this off here and on Cancel keeps OK the default button.
    generateButton->setAutoDefault(false);
    okButton = new QPushButton(this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);

}

// The sets on the left, the length and the password on the right, the estimate and the buttons below.
void PasswordGeneratorDialog::layOut() {
    auto* left = new QVBoxLayout;
    left->addWidget(dictionaryLabel_);
    left->addWidget(dictionaryList);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(lengthLabel_);
    right->addWidget(lengthSpin);
    right->addWidget(passwordLabel_);
    right->addWidget(passwordEdit, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    // Only the right column stretches, so spare width goes to the password box while the list
    // keeps its own width.
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(generateButton);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(variantsLabel);
    layout->addLayout(buttons);

}

void PasswordGeneratorDialog::connectControls() {
    // itemChanged is emitted for a changed caption as well as for a changed check state, hence the
    // updatingChecks_ flag tested in updateDictionary().
    connect(dictionaryList, &QListWidget::itemChanged, this, [this] { updateDictionary(); });
    connect(lengthSpin, &QSpinBox::valueChanged, this, [this] { updateCrackEstimate(); });
    connect(generateButton, &QPushButton::clicked, this, [this] { generate(); });
    // accept is virtual, so this connection ends in the override below, which copies the password
    // before closing. Cancel goes to reject and leaves the clipboard alone.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Ctrl+G anywhere in the window, whichever control has the focus and whatever the letter case.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_G), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] { generate(); });
    }

}

// Sets every visible text, so it needs all the widgets to exist. The captions also decide the
// width of the list, which is why that is computed again here.
void PasswordGeneratorDialog::retranslate() {
    setWindowTitle(tx("Password Generator"));
    dictionaryLabel_->setText(tx("Dictionary"));
    // Setting a caption emits itemChanged; the flag keeps updateDictionary() from running once for
    // each item.
    updatingChecks_ = true;
    for (int i = 0; i < zp::kCharSetCount; ++i) dictionaryList->item(i)->setText(tx(zp::kCharSets[i].caption));
    updatingChecks_ = false;
    dictionaryList->setFixedWidth(dictionaryList->sizeHintForColumn(0) + 2 * dictionaryList->frameWidth() + 8);
    dictionaryList->setToolTip(tx("Select character set to generate password on"));
    lengthLabel_->setText(tx("Password length"));
    lengthSpin->setToolTip(tx("Enter length of password (10-250)"));
    passwordLabel_->setText(tx("Password"));
    generateButton->setText(tx("&Generate"));
    generateButton->setToolTip(tx("Generate next random password  <b>Ctrl G</b>"));
    okButton->setText(tx("OK"));
    okButton->setToolTip(tx("Copy password to clipboard and close  <b>Enter</b>"));
    cancelButton->setText(tx("Cancel"));
    cancelButton->setToolTip(tx("Close generator  <b>Esc</b>"));
    // The estimate contains a translated sentence and locale separators, so it is rebuilt too.
    updateCrackEstimate();
}

// The row of an item is the bit number of its set, as the list was filled in the order of
// kCharSets.
zp::CharSetMask PasswordGeneratorDialog::checkedSets() const {
    zp::CharSetMask sets;
    for (int i = 0; i < zp::kCharSetCount; ++i)
        if (dictionaryList->item(i)->checkState() == Qt::Checked) sets.set(i);
    return sets;
}

// The mask returned is never empty, so the settings can be passed to a new dialog as they are.
PasswordGeneratorSettings PasswordGeneratorDialog::settings() const {
    return {zp::effectiveSets(checkedSets()), double(lengthSpin->value())};
}

QString PasswordGeneratorDialog::password() const {
    return passwordEdit->toPlainText();
}

void PasswordGeneratorDialog::generate() {
    // Clearing first means that a failed draw leaves an empty box, not an older password that
    // could be taken for a new one. Edits made by hand are lost as well.
    passwordEdit->clear();
    const std::optional<std::u32string> password =
        zp::generatePassword(zp::buildDictionary(checkedSets()), lengthSpin->value());
    if (!password) {
        // The sentence the application's error box showed when this was an exception.
        showError(this, tx("the random number generator could not be initialised"));
        return;
    }
    passwordEdit->setPlainText(QString::fromStdU32String(*password));
}

void PasswordGeneratorDialog::updateCrackEstimate() {
    // Returns while the estimate label does not exist yet. The shadow is created together with the
    // label, so this one test covers both.
    if (!variantsLabel) return;
    const zp::Estimate estimate = zp::crackEstimate(checkedSets(), lengthSpin->value());
    variantsLabel->setText(crackEstimateText(estimate));
    shadow_->setColor(crackEstimateColour(estimate.colour));
    shadow_->setBlurRadius(estimate.blur);
}

// Keeps at least one set checked. If only the numbers are checked and the user clears them, the
// lower-case item is checked in their place; if lower case was the last one, it comes straight
// back.
void PasswordGeneratorDialog::updateDictionary() {
    if (updatingChecks_) return;
    if (checkedSets().none()) {
        // setCheckState() emits itemChanged at once and re-enters this method. The flag makes the
        // inner call return, so the estimate is refreshed once, by the outer call.
        updatingChecks_ = true;
        dictionaryList->item(zp::SetLowCase)->setCheckState(Qt::Checked);
        updatingChecks_ = false;
    }
    updateCrackEstimate();
}

void PasswordGeneratorDialog::accept() {
    // The user asked for it: the password, as it stands in the box, replaces the clipboard's content.
    QGuiApplication::clipboard()->setText(passwordEdit->toPlainText());
    QDialog::accept();
}

bool PasswordGeneratorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == passwordEdit && event->type() == QEvent::KeyPress) {
        // The cast is valid because the event type has just been tested as KeyPress.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // One line only: Enter confirms the window instead of starting a new line.
            okButton->click();
            // Returning true stops the event here, so the edit box does not insert the line break.
            // Other keys go on to the default handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zord
