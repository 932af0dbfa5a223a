// TfmPassGen, the password generator window: draws a random password from the checked character sets,
// shows the crack estimate and puts the password on the clipboard on OK (and only then).
#pragma once

#include "editor/passwords/pass_gen.h"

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
struct PassGenSettings {
    passwords::CharSetMask sets = passwords::CharSetMask().set(passwords::SetLowCase);
    double length = passwords::kDefaultPasswordLength;
};

class TfmPassGen : public QDialog {
    Q_OBJECT
public:
    explicit TfmPassGen(const PassGenSettings& settings, QWidget* parent = nullptr);

    void retranslate();

    // The check list and the length as they stand (written back when the window closes).
    PassGenSettings settings() const;
    QString password() const;

    // Generates the next password (the Generate button and Ctrl+G).
    void bbGenerateClick();
    // Recomputes the estimate label.
    void CrackEstimate();

    QListWidget* cblDictionary = nullptr;
    QSpinBox* edLength = nullptr;
    QPlainTextEdit* edPassword = nullptr;
    QLabel* edVariants = nullptr;
    QPushButton* bbGenerate = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cblDictionaryItemChanged();
    passwords::CharSetMask checkedSets() const;

    QLabel* lbDictionary_ = nullptr;
    QLabel* lbLength_ = nullptr;
    QLabel* lbPassword_ = nullptr;
    QGraphicsDropShadowEffect* shadow_ = nullptr;
    bool updatingChecks_ = false;
};

// The estimate text of a number of checked sets and a length, in the current locale.
QString crackEstimateText(const passwords::Estimate& estimate);
QColor crackEstimateColour(passwords::ShadowColour colour);

}  // namespace zord
