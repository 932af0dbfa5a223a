// PropertiesDialog, the package properties dialog: the descriptive fields of the open package's info block and
// its password (page "Properties"), and the package's statistics and mark (page "Information"). OK sets
// the password, writes the fields with their input histories, and writes the info block into the package.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace qx {
class InfoBlock;
}

namespace zord {

class ConfigStore;

// The properties dialog has no help topic of its own: it shows the main window's.
inline constexpr int kPropHelpContext = 1010;
// Entries an input history keeps.
inline constexpr int kPropHistoryLimit = 25;

// Totals of the package's file list.
struct PackageTotals {
    int files = 0;
    std::uint64_t uncompressed = 0;
    std::uint64_t compressed = 0;
};

// The gauge: compressed size as a percentage of the uncompressed size, rounded and kept within 0..100
// (100 for an empty package), and the percentage saved (100 minus the position).
struct CompressionGauge {
    int position = 100;
    int saved = 0;
};
CompressionGauge compressionGauge(const PackageTotals& totals);
// "compressed / uncompressed" with two decimals and digit grouping in the current locale, or "1,00" for
// an empty package.
QString compressionRatioText(const PackageTotals& totals);
// A history with `text` at its head unless it holds it already (letter case ignored), at most `limit` long.
QStringList withHistoryEntry(QStringList history, const QString& text, int limit = kPropHistoryLimit);

struct PropertiesContext {
    qx::InfoBlock* infoBlock = nullptr;  // the main window's block (required)
    bool editable = false;               // the open package may be edited by this installation
    QString userPassword;                // userPassword() of the session
    PackageTotals totals;
    // setCurrentPassword of the session; false when the text cannot be a package password.
    std::function<bool(const QString&)> setCurrentPassword;
    // Writes the block's toComment as the archive comment (at once, or with the first add of a new package).
    std::function<void()> writeInfoBlock;
    // The password generator for the password field: the new password, or empty to keep the field.
    std::function<QString()> runGenerator;
};

class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(ConfigStore& config, PropertiesContext context, QWidget* parent = nullptr);

    void retranslate();

    QTabWidget* pages = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QToolButton* generatorButton = nullptr;
    QLineEdit* authorEdit = nullptr;
    QLineEdit* copyrightEdit = nullptr;
    QLineEdit* projectEdit = nullptr;
    QLineEdit* packageEdit = nullptr;
    QDoubleSpinBox* versionSpin = nullptr;
    QLineEdit* dateEdit = nullptr;
    QPlainTextEdit* descriptionEdit = nullptr;
    QPlainTextEdit* commentsEdit = nullptr;
    QProgressBar* ratioGauge = nullptr;
    QLabel* filesLabel = nullptr;
    QLabel* uncompressedLabel = nullptr;
    QLabel* compressedLabel = nullptr;
    QLabel* ratioLabel = nullptr;
    QLabel* markLabel = nullptr;
    QLabel* markVersionLabel = nullptr;
    QLabel* fileIdLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createPropertiesPage();
    QWidget* createInformationPage();
    void addCaptionedRow(QFormLayout* form, QWidget* field, QLayout* layout = nullptr);
    QLabel* addValueRow(QGroupBox* box, QFormLayout* layout, const char* name);
    void connectControls();
    void loadFromPackage();
    void updateOkButton();
    void generatePassword();
    QLineEdit* historyEdit(const char* name, QStringList* history);

    ConfigStore& config_;
    PropertiesContext context_;
    QStringList authors_, copyrights_, projects_, packages_;
    QList<QLabel*> captions_;
    QGroupBox* totalsGroup_ = nullptr;
    QGroupBox* markGroup_ = nullptr;
    QLabel* gaugeLabel_ = nullptr;
};

// Shows the properties dialog modally and returns its result (QDialog::Accepted for OK). The caller runs
// the automated store step on OK (PasswordActions::propertiesConfirmed, or packageCreated after New).
int showPropertiesDialog(QWidget* owner, ConfigStore& config, PropertiesContext context);

}  // namespace zord
