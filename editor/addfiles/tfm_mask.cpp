/*
 * Asks for file masks in a modal dialog whose editable combo box offers the stored history. The
 * constructor builds the widgets, fills them from the settings and labels them; OK writes the
 * history and the current mask back before it accepts, while Cancel writes nothing.
 * ShowMaskDialog() runs the dialog and copies the mask out only after acceptance.
 */
#include "tfm_mask.h"

#include "editor/addfiles/masks.h"
#include "editor/addfiles/settings_access.h"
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
const char* const kHistoryKey = "History\\FileMask";
const char* const kCurrentKey = "History\\CurrentFileMask";
}  // namespace

TfmMask::TfmMask(QWidget* owner, SettingsAccess& settings) : QDialog(owner), settings_(settings) {
    setObjectName(QStringLiteral("fmMask"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowContextHelpButtonHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    lbMask_ = new QLabel(this);
    edMask = new QComboBox(this);
    edMask->setObjectName(QStringLiteral("edMask"));
    edMask->setEditable(true);
    // Return in the edit field must not add an entry by itself; bbOkClick() decides what enters
    // the list.
    edMask->setInsertPolicy(QComboBox::NoInsert);
    edMask->setMinimumWidth(260);
    // The completer exists only once the combo box is editable, so setEditable(true) has to come
    // first.
    edMask->completer()->setCompletionMode(QCompleter::InlineCompletion);
    edMask->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    lbMask_->setBuddy(edMask);
    layout->addWidget(lbMask_);
    layout->addWidget(edMask);
    auto* buttons = new QDialogButtonBox(this);
    bbOk = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbOk->setDefault(true);
    bbCancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    layout->addWidget(buttons);
    connect(bbOk, &QPushButton::clicked, this, [this] { bbOkClick(); });
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);

    std::vector<std::string> history;
    settings_.readList(kHistoryKey, history);
    for (const std::string& item : history) edMask->addItem(QString::fromStdString(item));
    // Set after the items, because adding the first item to an empty combo box makes it current
    // and replaces the edit text.
    edMask->setEditText(QString::fromStdString(settings_.readString(kCurrentKey, "*.*")));
    retranslate();
}

void TfmMask::retranslate() {
    setWindowTitle(tx("Enter Mask"));
    lbMask_->setText(tx("File name mask"));
    edMask->setToolTip(tx("Enter mask to match filenames<br>\r\n<b><i>Example:</b> *.*<br>\r\n"
                          "You can provide more than one filemask, just separete them with commas<br>\r\n"
                          "<b><i>Example:</b> *.fx,*.mdl,*.wmb<br>"));
    bbOk->setText(tx("OK"));
    bbCancel->setText(tx("Cancel"));
}

void TfmMask::bbOkClick() {
    // A blank entry, such as two spaces, becomes *.*, so an empty mask is neither stored nor
    // returned.
    if (edMask->currentText().trimmed().isEmpty()) edMask->setEditText(QStringLiteral("*.*"));
    const QString text = edMask->currentText();
    std::vector<std::string> history;
    // The combo box holds the working copy of the history, so the list is read back from it in
    // display order; a new mask goes on top.
    for (int i = 0; i < edMask->count(); ++i) history.push_back(edMask->itemText(i).toStdString());
    if (AddMaskToHistory(history, text.toStdString())) {
        edMask->insertItem(0, text);
        edMask->setEditText(text);
    }
    settings_.writeList(kHistoryKey, history);
    settings_.writeString(kCurrentKey, text.toStdString());
    accept();
}

int ShowMaskDialog(QWidget* owner, SettingsAccess& settings, QString& maskList) {
    TfmMask dialog(owner, settings);
    prepareDialog(&dialog, kMaskHelpContext);
    const int result = dialog.exec();
    // Any other result leaves the caller's maskList untouched.
    if (result != QDialog::Accepted) return result;
    maskList = dialog.edMask->currentText().trimmed();
    return 1;
}

}  // namespace zord
