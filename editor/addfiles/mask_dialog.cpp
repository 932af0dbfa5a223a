/*
 * Asks for a mask list in an editable combo box whose drop-down list is the history of earlier
 * entries. The constructor fills the box from the settings, acceptAndSave writes the history and
 * the current text back on OK, and showMaskDialog runs the dialog once and hands the trimmed text
 * to its caller. Cancel goes straight to reject, so it leaves both the settings and the caller's
 * string unchanged.
 */
#include "mask_dialog.h"

#include "editor/addfiles/masks.h"
#include "editor/config/settings_access.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/translate.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace zord {

namespace {
constexpr int kMaskHelpContext = 1060;
}  // namespace

MaskDialog::MaskDialog(QWidget* owner, SettingsAccess& settings) : QDialog(owner), settings_(settings) {
    setObjectName(QStringLiteral("maskDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowContextHelpButtonHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    maskLabel_ = new QLabel(this);
    maskCombo = new QComboBox(this);
    maskCombo->setObjectName(QStringLiteral("maskEdit"));
    maskCombo->setEditable(true);
    // Qt adds nothing to the list by itself; acceptAndSave decides what enters the history.
    maskCombo->setInsertPolicy(QComboBox::NoInsert);
    maskCombo->setMinimumWidth(260);
    // The completer exists only because setEditable(true) ran before; a combo box that is not
    // editable returns null here.
    maskCombo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    maskCombo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    maskLabel_->setBuddy(maskCombo);
    layout->addWidget(maskLabel_);
    layout->addWidget(maskCombo);
    auto* buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    connect(okButton, &QPushButton::clicked, this, [this] { acceptAndSave(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    std::vector<std::string> history;
    settings_.readList(keys::HistoryFileMask, history);
    for (const std::string& item : history) maskCombo->addItem(QString::fromStdString(item));
    // This has to follow the addItem calls, since the first item added to an empty box becomes
    // current and puts its own text in the edit field.
    maskCombo->setEditText(QString::fromStdString(settings_.value(keys::HistoryCurrentFileMask)));
    retranslate();
}

void MaskDialog::retranslate() {
    setWindowTitle(tx("Enter Mask"));
    maskLabel_->setText(tx("File name mask"));
    maskCombo->setToolTip(
        tx("Enter mask to match filenames<br>\r\n<b><i>Example:</b> *.*<br>\r\n"
           "You can provide more than one filemask, just separate them with commas<br>\r\n"
           "<b><i>Example:</b> *.fx,*.mdl,*.wmb<br>"));
    okButton->setText(tx("OK"));
    cancelButton->setText(tx("Cancel"));
}

void MaskDialog::acceptAndSave() {
    // A blank entry counts as "*.*", which is then stored like a typed mask.
    if (maskCombo->currentText().trimmed().isEmpty()) maskCombo->setEditText(QStringLiteral("*.*"));
    const QString text = maskCombo->currentText();
    std::vector<std::string> history;
    for (int i = 0; i < maskCombo->count(); ++i) history.push_back(maskCombo->itemText(i).toStdString());
    // A mask already in the history, in whatever case, keeps its place and the list stays as it
    // is. A whole entry such as "*.fx,*.mdl" is one history item.
    if (addMaskToHistory(history, text.toStdString())) {
        maskCombo->insertItem(0, text);
        maskCombo->setEditText(text);
    }
    // Both values are written before accept() ends the dialog's exec().
    settings_.setValue(keys::HistoryFileMask, history);
    settings_.setValue(keys::HistoryCurrentFileMask, text.toStdString());
    accept();
}

int showMaskDialog(QWidget* owner, SettingsAccess& settings, QString& maskList) {
    MaskDialog dialog(owner, settings);
    prepareDialog(&dialog, kMaskHelpContext);
    const int result = dialog.exec();
    if (result != QDialog::Accepted) return result;
    // Only the caller's copy is trimmed; the settings hold the text as typed.
    maskList = dialog.maskCombo->currentText().trimmed();
    return 1;
}

}  // namespace zord
