// PasswordGeneratorDialog, the password generator window: draws a random password from the checked character sets,
// shows the crack estimate and puts the password on the clipboard on OK (and only then).
#pragma once

#include "editor/passwords/password_generator.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QGraphicsDropShadowEffect;

namespace zord {

inline constexpr int kPassGenHelpContext = 1090;

// The six configuration values of the generator.
struct PasswordGeneratorSettings {
    passwords::CharSetMask sets = passwords::CharSetMask().set(passwords::SetLowCase);
    double length = passwords::kDefaultPasswordLength;
};

class PasswordGeneratorDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordGeneratorDialog(const PasswordGeneratorSettings& settings, QWidget* parent = nullptr);

    void retranslate();

    // The check list and the length as they stand (written back when the window closes).
    PasswordGeneratorSettings settings() const;
    QString password() const;

    // Generates the next password (the Generate button and Ctrl+G).
    void generate();
    // Recomputes the estimate label.
    void updateCrackEstimate();

    QListWidget* dictionaryList = nullptr;
    QSpinBox* lengthSpin = nullptr;
    QPlainTextEdit* passwordEdit = nullptr;
    QLabel* variantsLabel = nullptr;
    QPushButton* generateButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createDictionary(const PasswordGeneratorSettings& settings);
    void createFields(const PasswordGeneratorSettings& settings);
    void createEstimateAndButtons();
    void layOut();
    void connectControls();
    void updateDictionary();
    passwords::CharSetMask checkedSets() const;

    QLabel* dictionaryLabel_ = nullptr;
    QLabel* lengthLabel_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QGraphicsDropShadowEffect* shadow_ = nullptr;
    bool updatingChecks_ = false;
};

// The estimate text of a number of checked sets and a length, in the current locale.
QString crackEstimateText(const passwords::Estimate& estimate);
QColor crackEstimateColour(passwords::ShadowColour colour);

}  // namespace zord
