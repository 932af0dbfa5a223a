// TfmMask: the small dialog that asks for a list of selection masks, with its history.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace zord {

class SettingsAccess;

class TfmMask : public QDialog {
    Q_OBJECT
public:
    TfmMask(QWidget* owner, SettingsAccess& settings);
    void retranslate();

    QComboBox* edMask = nullptr;  // editable, its list is the history
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;

private:
    void bbOkClick();

    SettingsAccess& settings_;
    QLabel* lbMask_ = nullptr;
};

// Shows the mask dialog; on OK (result 1) gives the trimmed mask list in maskList.
int ShowMaskDialog(QWidget* owner, SettingsAccess& settings, QString& maskList);

}  // namespace zord
