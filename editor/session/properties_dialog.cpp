/*
 * Shows a package's info block, password and totals on two pages and writes the edits back on OK.
 * The constructor loads the input histories, builds the pages, sets the texts and then fills the
 * fields from the context. Until OK, edits live only in the widgets: accept() checks the date,
 * hands the password to the session's setter, and only then fills the block, stores the histories
 * and calls writeInfoBlock. Captions are matched to their texts by position, so the page builders
 * and retranslate() must change together. For a package that is not editable the fields are locked
 * and OK is hidden, which also blocks accept() and the Enter key.
 */
#include "properties_dialog.h"

#include "editor/config/config_store.h"
#include "editor/passwords/password_manager_window.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"
#include "package/info_block.h"

#include <QCompleter>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStringListModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zord {

namespace {

// Both directions of conversion, here and in toStd(), use UTF-8, so block fields and histories
// keep characters outside ASCII.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QStringList toQt(const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& item : items) list << qs(item);
    return list;
}

std::vector<std::string> toStd(const QStringList& items) {
    std::vector<std::string> list;
    for (const auto& item : items) list.push_back(item.toStdString());
    return list;
}

// Shown values are right-aligned and followed by one blank.
QString shown(const QString& value) {
    return value + QLatin1Char(' ');
}

// The date text without the mask's blanks and separators, empty when no digit was typed.
bool hasDigits(const QString& text) {
    // A masked line edit returns its separators even when nothing was typed, so isEmpty() cannot
    // tell a blank date; looking for one digit can.
    for (QChar c : text)
        if (c.isDigit()) return true;
    return false;
}

}  // namespace

// The percentage is rounded first and clamped after: 333 of 1000 bytes gives 33.3, position 33 and
// saved 67, while 1200 of 1000 gives 120, position 100 and saved 0.
CompressionGauge compressionGauge(const PackageTotals& totals) {
    CompressionGauge gauge;
    // Avoids dividing by zero; the struct's defaults, position 100 and saved 0, stand for an empty
    // package.
    if (totals.uncompressed == 0) return gauge;
    const double percent =
        std::round(static_cast<double>(totals.compressed) * 100.0 / static_cast<double>(totals.uncompressed));
    // Encryption headers can make a package of stored files larger than its files: the gauge stays full.
    gauge.position = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    // Taken from the clamped position, so it stays within 0..100 and the two numbers always add up
    // to 100.
    gauge.saved = 100 - gauge.position;
    return gauge;
}

QString compressionRatioText(const PackageTotals& totals) {
    // Also guards the division below. This text is fixed and does not follow the locale.
    if (totals.uncompressed == 0) return QStringLiteral("1,00");
    QLocale locale;
    // The default locale may carry options that leave out group separators; resetting them brings
    // the grouping back. With 250 of 1000 bytes the result is 0.25, written with the locale's
    // decimal sign.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(static_cast<double>(totals.compressed) / static_cast<double>(totals.uncompressed), 'f', 2);
}

// Works on its own copy of the list, so the caller must assign the result back, as accept() does.
QStringList withHistoryEntry(QStringList history, const QString& text, int limit) {
    if (text.isEmpty()) return history;
    // A known text keeps its place and its stored spelling: with "Tools" in the list, "TOOLS"
    // changes nothing and is not moved to the head.
    const bool known = std::any_of(history.begin(), history.end(),
                                   [&](const QString& item) { return item.compare(text, Qt::CaseInsensitive) == 0; });
    // New texts go to the front, so the trimming below drops the oldest: a 26th entry pushes out
    // the last of 25.
    if (!known) history.prepend(text);
    while (history.size() > limit) history.removeLast();
    return history;
}

PropertiesDialog::PropertiesDialog(ConfigStore& config, PropertiesContext context, QWidget* parent)
    : QDialog(parent), config_(config), context_(std::move(context)) {
    setObjectName(QStringLiteral("propertiesDialog"));
    // The histories must be loaded before the pages are built, because historyEdit() copies them
    // into the completers.
    authors_ = toQt(config_.value(keys::HistoryAuthor));
    copyrights_ = toQt(config_.value(keys::HistoryCopyrights));
    projects_ = toQt(config_.value(keys::HistoryProjectName));
    packages_ = toQt(config_.value(keys::HistoryPackageName));

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("propertyPages"));
    // The page order matters twice: retranslate() names the tabs by index, and each builder
    // appends its captions to captions_ in the order the text table expects.
    pages->addTab(createPropertiesPage(), QString());
    pages->addTab(createInformationPage(), QString());
    auto* buttons = makeOkCancelRow(this, okButton, cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    // Needs the fields and both buttons, so it comes after the pages and the button row.
    // Connecting before loadFromPackage() means that filling the two name fields already updates
    // OK.
    connectControls();
    retranslate();
    loadFromPackage();
    prepareDialog(this, kPropHelpContext);
    resize(460, 520);
    // Centres the dialog over its parent; rect() must already have its final size, so this follows
    // resize().
    if (parent) move(parent->geometry().center() - rect().center());
}

// The password with its generator button, the info block's fields, the description and the comments.
QWidget* PropertiesDialog::createPropertiesPage() {
    auto* page = new QWidget(pages);
    auto* form = new QFormLayout(page);
    passwordEdit = new QLineEdit(page);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    generatorButton = new QToolButton(page);
    generatorButton->setObjectName(QStringLiteral("generatorButton"));
    generatorButton->setText(QStringLiteral("..."));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(passwordEdit, 1);
    passwordRow->addWidget(generatorButton);
    // The row holds the edit and its button, but the caption's buddy is the edit, so the caption
    // leads to the field itself.
    addCaptionedRow(form, passwordEdit, passwordRow);
    authorEdit = historyEdit("authorEdit", &authors_);
    addCaptionedRow(form, authorEdit);
    copyrightEdit = historyEdit("copyrightsEdit", &copyrights_);
    addCaptionedRow(form, copyrightEdit);
    projectEdit = historyEdit("projectEdit", &projects_);
    addCaptionedRow(form, projectEdit);
    packageEdit = historyEdit("packageEdit", &packages_);
    addCaptionedRow(form, packageEdit);
    versionSpin = new QDoubleSpinBox(page);
    versionSpin->setObjectName(QStringLiteral("versionEdit"));
    versionSpin->setRange(0.1, 100);
    versionSpin->setSingleStep(0.1);
    versionSpin->setDecimals(1);
    versionSpin->setValue(1);
    addCaptionedRow(form, versionSpin);
    dateEdit = new QLineEdit(page);
    dateEdit->setObjectName(QStringLiteral("dateEdit"));
    // The part after the semicolon is the mask's blank character, here a space, shown at positions
    // not yet typed.
    dateEdit->setInputMask(packageDateMask() + QStringLiteral("; "));
    dateEdit->setMaxLength(10);
    addCaptionedRow(form, dateEdit);
    descriptionEdit = new QPlainTextEdit(page);
    descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    // Tab moves on to the next field instead of being inserted into the text.
    descriptionEdit->setTabChangesFocus(true);
    // Sends the memo's key presses through eventFilter(), which turns Enter into OK.
    descriptionEdit->installEventFilter(this);
    addCaptionedRow(form, descriptionEdit);
    commentsEdit = new QPlainTextEdit(page);
    commentsEdit->setObjectName(QStringLiteral("commentsEdit"));
    commentsEdit->setTabChangesFocus(true);
    commentsEdit->installEventFilter(this);
    addCaptionedRow(form, commentsEdit);
    return page;
}

// A field of a form under a caption that retranslate() fills; `layout` holds the field when it has company.
void PropertiesDialog::addCaptionedRow(QFormLayout* form, QWidget* field, QLayout* layout) {
    auto* caption = new QLabel(form->parentWidget());
    caption->setBuddy(field);
    // Appended in creation order; retranslate() finds the text by this index, so a row added in
    // the middle needs its text at the same place in the table.
    captions_ << caption;
    if (layout)
        form->addRow(caption, layout);
    else
        form->addRow(caption, field);
}

// The compression ratio as a gauge, the totals and the package's mark.
QWidget* PropertiesDialog::createInformationPage() {
    auto* info = new QWidget(pages);
    ratioGauge = new QProgressBar(info);
    ratioGauge->setObjectName(QStringLiteral("ratioGauge"));
    ratioGauge->setOrientation(Qt::Vertical);
    ratioGauge->setRange(0, 100);
    // %p is replaced by the percentage and the last % is literal, so position 33 reads "33%".
    ratioGauge->setFormat(QStringLiteral("%p%"));
    ratioGauge->setTextVisible(true);
    totalsGroup_ = new QGroupBox(info);
    auto* totals = new QFormLayout(totalsGroup_);
    filesLabel = addValueRow(totalsGroup_, totals, "filesLabel");
    uncompressedLabel = addValueRow(totalsGroup_, totals, "uncompressedLabel");
    compressedLabel = addValueRow(totalsGroup_, totals, "compressedLabel");
    ratioLabel = addValueRow(totalsGroup_, totals, "ratioLabel");
    markGroup_ = new QGroupBox(info);
    auto* mark = new QFormLayout(markGroup_);
    markLabel = new QLabel(markGroup_);
    markLabel->setObjectName(QStringLiteral("markLabel"));
    markLabel->setWordWrap(true);
    markLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The mark takes a whole row without a caption and adds nothing to captions_, so the text
    // table has no entry for it.
    mark->addRow(markLabel);
    markVersionLabel = addValueRow(markGroup_, mark, "markVersionLabel");
    fileIdLabel = addValueRow(markGroup_, mark, "fileIdLabel");
    auto* groups = new QVBoxLayout;
    groups->addWidget(totalsGroup_);
    groups->addWidget(markGroup_);
    groups->addStretch(1);
    auto* infoLayout = new QHBoxLayout(info);
    // A vertical bar does not draw its text on every style: the percentage also stands below it.
    gaugeLabel_ = new QLabel(info);
    gaugeLabel_->setAlignment(Qt::AlignHCenter);
    auto* gaugeLayout = new QVBoxLayout;
    gaugeLayout->addWidget(ratioGauge, 1, Qt::AlignHCenter);
    gaugeLayout->addWidget(gaugeLabel_);
    infoLayout->addLayout(gaugeLayout);
    infoLayout->addLayout(groups, 1);
    return info;
}

// A value shown right-aligned and selectable, under a caption that retranslate() fills.
QLabel* PropertiesDialog::addValueRow(QGroupBox* box, QFormLayout* layout, const char* name) {
    auto* caption = new QLabel(box);
    captions_ << caption;
    auto* label = new QLabel(box);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addRow(caption, label);
    return label;
}

void PropertiesDialog::connectControls() {
    connect(projectEdit, &QLineEdit::textChanged, this, [this] { updateOkButton(); });
    connect(packageEdit, &QLineEdit::textChanged, this, [this] { updateOkButton(); });
    connect(generatorButton, &QToolButton::clicked, this, [this] { generatePassword(); });
    auto* generate = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), passwordEdit);
    // Ctrl+G works only while the password field itself has the focus.
    generate->setContext(Qt::WidgetShortcut);
    connect(generate, &QShortcut::activated, this, [this] { generatePassword(); });
    // accept() is virtual, so the click runs the override with its checks, not the plain closing
    // of QDialog.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit* PropertiesDialog::historyEdit(const char* name, QStringList* history) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    // The model holds a copy of the history, so entries added by accept() do not reach this
    // completer. The edit owns the completer and the model.
    auto* completer = new QCompleter(new QStringListModel(*history, edit), edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    edit->setCompleter(completer);
    return edit;
}

// Sets only titles, captions, button texts and tooltips, so it can run again after a language
// change without touching what the user typed.
void PropertiesDialog::retranslate() {
    setWindowTitle(tx("Custom Resource Properties"));
    pages->setTabText(0, tx("Properties"));
    pages->setTabText(1, tx("Information"));
    // One text for each entry of captions_, in the same order: nine from the properties page, then
    // four totals and two mark rows. The texts are only marked here and translated by tx() when
    // set.
    const char* const captions[] = {txNoop("Password"),
                                    txNoop("Author"),
                                    txNoop("Copyrights"),
                                    txNoop("Project Name"),
                                    txNoop("Package Name"),
                                    txNoop("Package Version"),
                                    txNoop("Package Date"),
                                    txNoop("Short Description"),
                                    txNoop("Additional Comments"),
                                    txNoop("Files in custom resource"),
                                    txNoop("Uncompressed size, bytes"),
                                    txNoop("Compressed size, bytes"),
                                    txNoop("Overall compression ratio"),
                                    txNoop("Version"),
                                    txNoop("File Id")};
    // Stops at the shorter of the two lists, so a mismatch cannot read past either end, but it
    // would leave captions empty or shifted.
    for (int i = 0; i < captions_.size() && i < int(std::size(captions)); ++i) captions_[i]->setText(tx(captions[i]));
    totalsGroup_->setTitle(tx("Totals"));
    markGroup_->setTitle(tx("ZORD mark"));
    generatorButton->setToolTip(tx("Generate random password") + QStringLiteral(" Ctrl+G"));
    const QString names = tx("<b>Project Name</b> and <b>Package Name</b> must be filled!");
    projectEdit->setToolTip(names);
    packageEdit->setToolTip(names);
    okButton->setText(tx("OK"));
    okButton->setToolTip(tx("Save Properties.<br>") + QLatin1Char('\n') +
                         tx("<b>Project Name</b> and <b>Package Name</b> must be filled!<br>") + QLatin1Char('\n') +
                         tx("<i>Remark: Fill ALL fields, will be more easy to manage packages later.</i>"));
    cancelButton->setText(tx("Cancel"));
    const CompressionGauge gauge = compressionGauge(context_.totals);
    // The translated text serves as a printf format, so every translation must keep one %d and
    // write the percent sign as %%. With 67 saved it reads "67%".
    ratioGauge->setToolTip(QString::asprintf(
        tx("<b>%d%%</b> of original size gone after compression.").toUtf8().constData(), gauge.saved));
}

void PropertiesDialog::loadFromPackage() {
    pages->setCurrentIndex(0);
    // Dereferenced without a check: the caller must supply a block, and it must outlive the dialog
    // because accept() writes to it.
    const qx::InfoBlock& block = *context_.infoBlock;
    const QLocale locale;

    passwordEdit->setText(context_.userPassword);
    authorEdit->setText(qs(block.field(qx::kFieldAuthor)));
    copyrightEdit->setText(qs(block.field(qx::kFieldCopyrights)));
    projectEdit->setText(qs(block.field(qx::kFieldProject)));
    packageEdit->setText(qs(block.field(qx::kFieldPackage)));
    const QString version = qs(block.field(qx::kFieldVersion)).trimmed();
    bool ok = false;
    // accept() stores the version in the spin box's locale, for example "1,5", so the current
    // locale is tried first; the C locale then catches "1.5" written elsewhere. Text neither can
    // read becomes 1.0, and the spin box limits numbers to 0.1..100.
    double number = locale.toDouble(version, &ok);
    if (!ok) number = QLocale::c().toDouble(version, &ok);
    versionSpin->setValue(ok ? number : 1.0);
    // A missing date is proposed as today only for an editable package; a locked one shows it
    // blank. The proposal reaches the block only through OK.
    const QString date = qs(block.field(qx::kFieldDate));
    if (!date.trimmed().isEmpty())
        dateEdit->setText(date);
    else if (context_.editable)
        dateEdit->setText(locale.toString(QDate::currentDate(), packageDateFormat()));
    descriptionEdit->setPlainText(qs(block.field(qx::kFieldDescription)));
    commentsEdit->setPlainText(qs(block.field(qx::kFieldComments)));

    if (!context_.editable) {
        for (QWidget* w : std::initializer_list<QWidget*>{passwordEdit, generatorButton, authorEdit, copyrightEdit,
                                                          projectEdit, packageEdit, versionSpin, dateEdit})
            w->setEnabled(false);
        // The memos are made read-only rather than disabled, so long texts can still be scrolled
        // and selected.
        descriptionEdit->setReadOnly(true);
        commentsEdit->setReadOnly(true);
        okButton->hide();
    }

    const PackageTotals& totals = context_.totals;
    filesLabel->setText(shown(locale.toString(totals.files)));
    uncompressedLabel->setText(shown(locale.toString(static_cast<qulonglong>(totals.uncompressed))));
    compressedLabel->setText(shown(locale.toString(static_cast<qulonglong>(totals.compressed))));
    ratioLabel->setText(shown(compressionRatioText(totals)));
    ratioGauge->setValue(compressionGauge(totals).position);
    // Reads the gauge's formatted text, so it must follow setValue().
    gaugeLabel_->setText(ratioGauge->text());
    markLabel->setText(shown(qs(block.field(qx::kFieldZord))));
    markVersionLabel->setText(shown(qs(block.field(qx::kFieldZordVersion))));
    fileIdLabel->setText(shown(qs(block.field(qx::kFieldId))));

    // Needed even though the name fields are connected: setting an empty text on an empty field
    // emits no textChanged, and OK would stay enabled with both names missing.
    updateOkButton();
}

void PropertiesDialog::updateOkButton() {
    // Blanks alone do not count as a name. Trimming is for this test only; accept() stores the
    // text as typed.
    okButton->setEnabled(context_.editable && !projectEdit->text().trimmed().isEmpty() &&
                         !packageEdit->text().trimmed().isEmpty());
}

void PropertiesDialog::generatePassword() {
    // The shortcut and the button both end here, so the check for a locked package or an unset
    // generator stands in one place.
    if (!context_.editable || !context_.runGenerator) return;
    const QString generated = context_.runGenerator();
    // An empty result keeps the password already in the field.
    if (!generated.isEmpty()) passwordEdit->setText(generated);
}

void PropertiesDialog::accept() {
    // Calls that do not come from the button meet the same conditions. isVisible() is also false
    // while the dialog itself is not shown, so accept() then does nothing.
    if (!okButton->isEnabled() || !okButton->isVisible()) return;
    // A date, when one is given, must be a day of the calendar ("10/35/0420" is none): the field refuses it
    // before anything is stored.
    const QString date = dateEdit->text().trimmed();
    // A half-typed date contains digits, so it is parsed rather than taken as blank. The locale
    // and format are the ones loadFromPackage() uses to propose today.
    if (hasDigits(date) && !QLocale().toDate(date, packageDateFormat()).isValid()) {
        showError(this, tx("'%1' is not a valid date.").arg(date));
        dateEdit->setFocus();
        return;
    }
    // The setter takes effect at once, so it runs after the date check and before any field is
    // written: a refused password leaves the block and the histories as they were. Without a
    // setter the step is skipped.
    if (context_.setCurrentPassword && !context_.setCurrentPassword(passwordEdit->text())) {
        // The password itself is never part of the message.
        showError(this, tx("This password cannot be used: it holds characters a package password cannot carry."));
        passwordEdit->setFocus();
        return;
    }
    qx::InfoBlock& block = *context_.infoBlock;
    // Ties each edit to its block field, its history and the configuration key of that history, so
    // the loop below treats all four alike.
    const struct {
        QLineEdit* edit;
        int field;
        QStringList* history;
        ListKey key;
    } named[] = {{authorEdit, qx::kFieldAuthor, &authors_, keys::HistoryAuthor},
                 {copyrightEdit, qx::kFieldCopyrights, &copyrights_, keys::HistoryCopyrights},
                 {projectEdit, qx::kFieldProject, &projects_, keys::HistoryProjectName},
                 {packageEdit, qx::kFieldPackage, &packages_, keys::HistoryPackageName}};
    for (const auto& n : named) {
        const QString text = n.edit->text();
        // Written even when empty, so clearing a field clears it in the block; only the history
        // skips empty texts.
        block.setField(n.field, text.toStdString());
        if (!text.isEmpty()) {
            *n.history = withHistoryEntry(*n.history, text);
            config_.setValue(n.key, toStd(*n.history));
        }
    }
    // Uses the spin box's own formatting, one decimal in its locale, which loadFromPackage() can
    // read back.
    block.setField(qx::kFieldVersion, versionSpin->textFromValue(versionSpin->value()).toStdString());
    // With no digit typed, the mask's separators would still be in the text, so an empty string is
    // stored instead.
    block.setField(qx::kFieldDate,
                   hasDigits(dateEdit->text()) ? dateEdit->text().trimmed().toStdString() : std::string());
    block.setField(qx::kFieldDescription, descriptionEdit->toPlainText().toStdString());
    block.setField(qx::kFieldComments, commentsEdit->toPlainText().toStdString());
    // Must follow the last setField(), since the callback writes out the block as it stands.
    // Without a callback only the block in memory changes.
    if (context_.writeInfoBlock) context_.writeInfoBlock();
    QDialog::accept();
}

bool PropertiesDialog::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == descriptionEdit || watched == commentsEdit) && event->type() == QEvent::KeyPress) {
        // The cast relies on the KeyPress test above.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The memos take no line breaks: Enter confirms the dialog.
            if (okButton->isVisible() && okButton->isEnabled()) okButton->click();
            // The key is swallowed even when OK is hidden or disabled, so Enter then does nothing
            // at all.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Blocks until the dialog closes and destroys it on return. The caller gets only the result code;
// the edited values are in the block the context points to.
int showPropertiesDialog(QWidget* owner, ConfigStore& config, PropertiesContext context) {
    PropertiesDialog form(config, std::move(context), owner);
    return form.exec();
}

}  // namespace zord
