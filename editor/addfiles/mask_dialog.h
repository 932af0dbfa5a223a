// MaskDialog: the small dialog that asks for a list of selection masks, with its history.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace zord {

class SettingsAccess;

class MaskDialog : public QDialog {
    Q_OBJECT
public:
    MaskDialog(QWidget* owner, SettingsAccess& settings);
    void retranslate();

    QComboBox* maskCombo = nullptr;  // editable, its list is the history
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void acceptAndSave();

    SettingsAccess& settings_;
    QLabel* maskLabel_ = nullptr;
};

// Shows the mask dialog; on OK (result 1) gives the trimmed mask list in maskList.
int showMaskDialog(QWidget* owner, SettingsAccess& settings, QString& maskList);

}  // namespace zord
