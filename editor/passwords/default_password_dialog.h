// DefaultPasswordDialog, the Default Password dialog: the user default password with an auto-complete history of
// earlier entries, the "always use" flag and a button that fills the field from the password generator.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zord {

inline constexpr int kDefPassHelpContext = 1040;

class DefaultPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // history: the earlier passwords, newest first (plain); usePassword and userPassword: the main window's
    // values; preset: the text for the field when not empty (else the user default password).
    DefaultPasswordDialog(QStringList history, bool usePassword, const QString& userPassword, const QString& preset,
                          QWidget* parent = nullptr);

    void retranslate();

    // The generator run by the button and Ctrl+G: returns the new password, or an empty text to keep the field.
    std::function<QString()> runGenerator;

    // After OK: the history with the field's text at its head (unless it held it already, letter case
    // ignored), the password as typed and the check box.
    const QStringList& history() const { return history_; }
    QCompleter* completer() const { return completer_; }
    QString password() const;
    bool usePassword() const;

    QLineEdit* passwordEdit = nullptr;
    QCheckBox* useDefaultCheck = nullptr;
    QToolButton* generatorButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateUseState();
    void updatePasswordState();
    void generatePassword();
    void completeInPlace(const QString& typed);

    QLabel* passwordLabel_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStringList history_;
    QString lastTyped_;
};

}  // namespace zord
