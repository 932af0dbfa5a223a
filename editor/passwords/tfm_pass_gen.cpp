/*
 * Lets the user pick character sets and a length, draws a random password from them and shows how
 * hard it is to crack. The check list and the spin box are the single source of the choice: both
 * bbGenerateClick and CrackEstimate read them afresh through checkedSets and the length field. A
 * change of either refreshes the estimate alone, and the box keeps its password until the next
 * generation. The clipboard is written in accept, so closing by Cancel leaves it alone.
 */
#include "tfm_pass_gen.h"

#include "editor/ui/dialogs.h"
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

// The group separator and decimal point come from the current locale, so the number reads as the
// user expects.
QString crackEstimateText(const zp::Estimate& estimate) {
    const QLocale locale;
    const std::string number = zp::formatEstimateNumber(estimate, locale.groupSeparator().toStdString(),
                                                        locale.decimalPoint().toStdString());
    return QString::fromStdString(number) + tx(" cycles to crack this password is needed.");
}

QColor crackEstimateColour(zp::ShadowColour colour) {
    switch (colour) {
        // Colours are spelled out in numbers because the names differ from Qt's: Lime here is what
        // Qt::green is, and Green is Qt::darkGreen.
        case zp::ShadowColour::Red: return QColor(255, 0, 0);
        case zp::ShadowColour::Yellow: return QColor(255, 255, 0);
        case zp::ShadowColour::Green: return QColor(0, 128, 0);
        case zp::ShadowColour::Lime: return QColor(0, 255, 0);
    }
    // Reached only by a value outside the cases above; it is then shown as Red.
    return QColor(255, 0, 0);
}

TfmPassGen::TfmPassGen(const PassGenSettings& settings, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmPassGen"));

    lbDictionary_ = new QLabel(this);
    cblDictionary = new QListWidget(this);
    cblDictionary->setObjectName(QStringLiteral("cblDictionary"));
    lbDictionary_->setBuddy(cblDictionary);
    // The position of an item is the number of its character set. checkedSets and retranslate rely
    // on that, so the list must not be sorted or filtered.
    for (int i = 0; i < zp::kCharSetCount; ++i) {
        auto* item = new QListWidgetItem(cblDictionary);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(settings.sets.test(i) ? Qt::Checked : Qt::Unchecked);
    }
    // When effectiveSets would change the given mask, the low-case set is ticked, so the list does
    // not open with a choice the generator would replace. The itemChanged signal is connected
    // further down, so this does not run its handler.
    if (zp::effectiveSets(settings.sets) != settings.sets) cblDictionary->item(zp::SetLowCase)->setCheckState(Qt::Checked);
    // Fits the rows without scrolling: for example, five sets with 20 pixel rows and a frame of 1
    // give 5 * 20 + 2 + 4 = 106. At least one item must exist, as the height of row 0 is measured.
    cblDictionary->setFixedHeight(cblDictionary->sizeHintForRow(0) * zp::kCharSetCount + 2 * cblDictionary->frameWidth() + 4);

    lbLength_ = new QLabel(this);
    edLength = new QSpinBox(this);
    edLength->setObjectName(QStringLiteral("edLength"));
    // The range must be set before the value: a spin box starts with a maximum of 99, so a stored
    // length of 120 would be cut to 99.
    edLength->setRange(zp::kMinPasswordLength, zp::kMaxPasswordLength);
    edLength->setSingleStep(1);
    edLength->setValue(zp::clampLength(settings.length));
    lbLength_->setBuddy(edLength);

    lbPassword_ = new QLabel(this);
    edPassword = new QPlainTextEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A password may have no blanks to break at, so lines wrap at any character.
    edPassword->setWordWrapMode(QTextOption::WrapAnywhere);
    edPassword->setTabChangesFocus(true);
    edPassword->installEventFilter(this);
    lbPassword_->setBuddy(edPassword);

    edVariants = new QLabel(this);
    edVariants->setObjectName(QStringLiteral("edVariants"));
    edVariants->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edVariants->setWordWrap(true);
    shadow_ = new QGraphicsDropShadowEffect(edVariants);
    shadow_->setOffset(1, 1);
    edVariants->setGraphicsEffect(shadow_);

    bbGenerate = new QPushButton(this);
    bbGenerate->setObjectName(QStringLiteral("bbGenerate"));
    // Qt makes a focused auto-default button the default one of a dialog. Switching that off here
    // and on Cancel leaves Enter with OK.
    bbGenerate->setAutoDefault(false);
    bbOk = new QPushButton(this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbOk->setDefault(true);
    bbCancel = new QPushButton(this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbCancel->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(lbDictionary_);
    left->addWidget(cblDictionary);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(lbLength_);
    right->addWidget(edLength);
    right->addWidget(lbPassword_);
    right->addWidget(edPassword, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbGenerate);
    buttons->addStretch(1);
    buttons->addWidget(bbOk);
    buttons->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(edVariants);
    layout->addLayout(buttons);

    // Connected after the list has been filled, so the initial check marks do not run the handler.
    connect(cblDictionary, &QListWidget::itemChanged, this, [this] { cblDictionaryItemChanged(); });
    connect(edLength, &QSpinBox::valueChanged, this, [this] { CrackEstimate(); });
    connect(bbGenerate, &QPushButton::clicked, this, [this] { bbGenerateClick(); });
    connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ctrl+G anywhere in the window, whichever control has the focus and whatever the letter case.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_G), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] { bbGenerateClick(); });
    }

    retranslate();
    prepareDialog(this, kPassGenHelpContext);
    setMinimumSize(473, 228);
    // Measured after retranslate, because the captions decide the minimum size; the window is then
    // fixed at the larger of that size and 473 by 228.
    resize(minimumSizeHint().expandedTo(QSize(473, 228)));
    setFixedSize(size());

    CrackEstimate();
    // The window opens with a password already drawn, so OK can be pressed at once.
    bbGenerateClick();
}

void TfmPassGen::retranslate() {
    setWindowTitle(tx("Password Generator"));
    lbDictionary_->setText(tx("Dictionary"));
    // Setting an item's text emits itemChanged just as a check mark does; the flag keeps the
    // handler quiet while the captions change.
    updatingChecks_ = true;
    for (int i = 0; i < zp::kCharSetCount; ++i) cblDictionary->item(i)->setText(tx(zp::kCharSets[i].caption));
    updatingChecks_ = false;
    // The width is measured from the captions, so it has to follow the loop above.
    cblDictionary->setFixedWidth(cblDictionary->sizeHintForColumn(0) + 2 * cblDictionary->frameWidth() + 8);
    cblDictionary->setToolTip(tx("Select character set to generate password on"));
    lbLength_->setText(tx("Password length"));
    edLength->setToolTip(tx("Enter length of password (10-250)"));
    lbPassword_->setText(tx("Password"));
    bbGenerate->setText(tx("&Generate"));
    bbGenerate->setToolTip(tx("Generate next random password  <b>Ctrl G</b>"));
    bbOk->setText(tx("OK"));
    bbOk->setToolTip(tx("Copy password to clipboard and close  <b>Enter</b>"));
    bbCancel->setText(tx("Cancel"));
    bbCancel->setToolTip(tx("Close generator  <b>Esc</b>"));
    CrackEstimate();
}

zp::CharSetMask TfmPassGen::checkedSets() const {
    zp::CharSetMask sets;
    for (int i = 0; i < zp::kCharSetCount; ++i)
        if (cblDictionary->item(i)->checkState() == Qt::Checked) sets.set(i);
    return sets;
}

// The mask passes through effectiveSets, so what the caller stores is the choice actually in
// force.
PassGenSettings TfmPassGen::settings() const { return {zp::effectiveSets(checkedSets()), double(edLength->value())}; }

QString TfmPassGen::password() const { return edPassword->toPlainText(); }

void TfmPassGen::bbGenerateClick() {
    edPassword->clear();
    const std::u32string password = zp::generatePassword(zp::buildDictionary(checkedSets()), edLength->value());
    // The password arrives as whole code points and is converted to Qt's UTF-16 here.
    edPassword->setPlainText(QString::fromStdU32String(password));
}

void TfmPassGen::CrackEstimate() {
    // Lets the method be called before the label exists; the shadow is created right after the
    // label.
    if (!edVariants) return;
    const zp::Estimate estimate = zp::crackEstimate(checkedSets(), edLength->value());
    edVariants->setText(crackEstimateText(estimate));
    shadow_->setColor(crackEstimateColour(estimate.colour));
    shadow_->setBlurRadius(estimate.blur);
}

// Keeps at least one set checked. Unchecking the last one ticks the low-case set again; that emits
// itemChanged and enters this method a second time, where the flag makes it return, so the
// estimate is computed once, with the final marks.
void TfmPassGen::cblDictionaryItemChanged() {
    if (updatingChecks_) return;
    if (checkedSets().none()) {
        updatingChecks_ = true;
        cblDictionary->item(zp::SetLowCase)->setCheckState(Qt::Checked);
        updatingChecks_ = false;
    }
    CrackEstimate();
}

// The clipboard is filled before the dialog closes, so a caller that reads it after exec finds the
// password there.
void TfmPassGen::accept() {
    // The user asked for it: the password, as it stands in the box, replaces the clipboard's content.
    QGuiApplication::clipboard()->setText(edPassword->toPlainText());
    QDialog::accept();
}

bool TfmPassGen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edPassword && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // One line only: Enter confirms the window instead of starting a new line.
            bbOk->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zord
