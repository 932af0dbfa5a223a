/*
 * Builds and runs the modal properties dialog of a package, with one page of editable fields and
 * one of read-only figures. The constructor creates the widgets, sets their texts and then fills
 * them from the context, whose info block is both the source and the target of the edits. Until OK
 * is pressed, changes live only in the widgets. Accepting applies the password first, then copies
 * the fields into the block, extends the stored histories and asks the context to write the block.
 * A package that is not editable shows the same pages with its inputs locked and no OK button.
 */
#include "tfm_prop.h"

#include "editor/config/config_store.h"
#include "editor/passwords/tfm_pass_man.h"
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

QString qs(const std::string& text) { return QString::fromStdString(text); }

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
QString shown(const QString& value) { return value + QLatin1Char(' '); }

// The date text without the mask's blanks and separators, empty when no digit was typed.
bool hasDigits(const QString& text) {
    // A masked line edit returns its separators even when nothing was typed, so a test for an
    // empty text would not recognise a blank date.
    for (QChar c : text)
        if (c.isDigit()) return true;
    return false;
}

}  // namespace

CompressionGauge compressionGauge(const PackageTotals& totals) {
    CompressionGauge gauge;
    if (totals.uncompressed == 0) return gauge;
    const double percent = std::round(static_cast<double>(totals.compressed) * 100.0 / static_cast<double>(totals.uncompressed));
    // Encryption headers can make a package of stored files larger than its files: the gauge stays full.
    gauge.position = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    // Taken from the rounded and clamped position, so the two always add up to 100 and saved
    // cannot become negative: a package at 120 percent gives position 100 and saved 0.
    gauge.saved = 100 - gauge.position;
    return gauge;
}

// Compressed size divided by uncompressed size, with two decimals and the decimal sign of the
// default locale: 250 of 1000 bytes is 0.25 or 0,25. Unlike the gauge it is not clamped, so a
// package that grew shows a value above 1.
QString compressionRatioText(const PackageTotals& totals) {
    // A fixed text that avoids dividing by zero; its comma does not depend on the locale.
    if (totals.uncompressed == 0) return QStringLiteral("1,00");
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(static_cast<double>(totals.compressed) / static_cast<double>(totals.uncompressed), 'f', 2);
}

// Works on its own copy and returns it, so the caller has to store the result. New texts go to the
// front and the oldest drop off the end once the limit is passed.
QStringList withHistoryEntry(QStringList history, const QString& text, int limit) {
    if (text.isEmpty()) return history;
    // A known text keeps its position and its first spelling: adding "acme" to a list that holds
    // "Acme" changes nothing.
    const bool known = std::any_of(history.begin(), history.end(),
                                   [&](const QString& item) { return item.compare(text, Qt::CaseInsensitive) == 0; });
    if (!known) history.prepend(text);
    while (history.size() > limit) history.removeLast();
    return history;
}

// The order of the steps matters: the histories must be loaded before the edits whose completers
// copy them, and all widgets must exist before retranslate() and FormCreate() use them.
// context.infoBlock must not be null and has to outlive the dialog.
TfmProp::TfmProp(ConfigStore& config, PropertiesContext context, QWidget* parent)
    : QDialog(parent), config_(config), context_(std::move(context)) {
    setObjectName(QStringLiteral("fmProp"));
    authors_ = toQt(config_.value(keys::HistoryAuthor));
    copyrights_ = toQt(config_.value(keys::HistoryCopyrights));
    projects_ = toQt(config_.value(keys::HistoryProjectName));
    packages_ = toQt(config_.value(keys::HistoryPackageName));

    pcProp = new QTabWidget(this);
    pcProp->setObjectName(QStringLiteral("pcProp"));

    // Page "Properties".
    auto* page = new QWidget(pcProp);
    auto* form = new QFormLayout(page);
    // Adds a row whose caption stays blank until retranslate() fills it by its index in captions_.
    // Adding, removing or moving a row therefore means changing the caption table there in the
    // same way. The layout argument is for a field that shares its row with another widget; the
    // caption's buddy is still the field.
    const auto row = [&](QWidget* field, QLayout* layout = nullptr) {
        auto* caption = new QLabel(page);
        caption->setBuddy(field);
        captions_ << caption;
        if (layout) form->addRow(caption, layout);
        else form->addRow(caption, field);
    };
    edPassword = new QLineEdit(page);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    bbGenerator = new QToolButton(page);
    bbGenerator->setObjectName(QStringLiteral("bbGenerator"));
    bbGenerator->setText(QStringLiteral("..."));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(edPassword, 1);
    passwordRow->addWidget(bbGenerator);
    row(edPassword, passwordRow);
    edAuthor = historyEdit("edAuthor", &authors_);
    row(edAuthor);
    edCprt = historyEdit("edCprt", &copyrights_);
    row(edCprt);
    edProject = historyEdit("edProject", &projects_);
    row(edProject);
    edPackage = historyEdit("edPackage", &packages_);
    row(edPackage);
    edVersion = new QDoubleSpinBox(page);
    edVersion->setObjectName(QStringLiteral("edVersion"));
    // setValue() clamps to this range and rounds to the one decimal set below: a stored 250 shows
    // as 100.0 and 1.23 as 1.2. Accepting writes the shown value back.
    edVersion->setRange(0.1, 100);
    edVersion->setSingleStep(0.1);
    edVersion->setDecimals(1);
    edVersion->setValue(1);
    row(edVersion);
    edDate = new QLineEdit(page);
    edDate->setObjectName(QStringLiteral("edDate"));
    // The part after the semicolon makes a blank the placeholder for positions not yet typed.
    edDate->setInputMask(packageDateMask() + QStringLiteral("; "));
    edDate->setMaxLength(10);
    row(edDate);
    edDescription = new QPlainTextEdit(page);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edDescription->setTabChangesFocus(true);
    // Sends the memo's key presses through eventFilter(), which turns Enter into OK.
    edDescription->installEventFilter(this);
    row(edDescription);
    edComments = new QPlainTextEdit(page);
    edComments->setObjectName(QStringLiteral("edComments"));
    edComments->setTabChangesFocus(true);
    edComments->installEventFilter(this);
    row(edComments);
    pcProp->addTab(page, QString());

    // Page "Information".
    auto* info = new QWidget(pcProp);
    pbRatio = new QProgressBar(info);
    pbRatio->setObjectName(QStringLiteral("pbRatio"));
    pbRatio->setOrientation(Qt::Vertical);
    pbRatio->setRange(0, 100);
    pbRatio->setFormat(QStringLiteral("%p%"));
    pbRatio->setTextVisible(true);
    // Adds a caption and a value label to a group. These captions join the same captions_ list, so
    // they continue the numbering of the first page's rows.
    const auto value = [&](QGroupBox* box, QFormLayout* layout, const char* name) {
        auto* caption = new QLabel(box);
        captions_ << caption;
        auto* label = new QLabel(box);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addRow(caption, label);
        return label;
    };
    gbTotals_ = new QGroupBox(info);
    auto* totals = new QFormLayout(gbTotals_);
    lbFiles = value(gbTotals_, totals, "lbFiles");
    lbUncompressed = value(gbTotals_, totals, "lbUncompressed");
    lbCompressed = value(gbTotals_, totals, "lbCompressed");
    lbRatio = value(gbTotals_, totals, "lbRatio");
    gbMark_ = new QGroupBox(info);
    auto* mark = new QFormLayout(gbMark_);
    // Spans its row without a caption and so takes no place in captions_.
    lbMark = new QLabel(gbMark_);
    lbMark->setObjectName(QStringLiteral("lbMark"));
    lbMark->setWordWrap(true);
    lbMark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mark->addRow(lbMark);
    lbMarkVersion = value(gbMark_, mark, "lbMarkVersion");
    lbFileId = value(gbMark_, mark, "lbFileId");
    auto* groups = new QVBoxLayout;
    groups->addWidget(gbTotals_);
    groups->addWidget(gbMark_);
    groups->addStretch(1);
    auto* infoLayout = new QHBoxLayout(info);
    // A vertical bar does not draw its text on every style: the percentage also stands below it.
    lbGauge_ = new QLabel(info);
    lbGauge_->setAlignment(Qt::AlignHCenter);
    auto* gaugeLayout = new QVBoxLayout;
    gaugeLayout->addWidget(pbRatio, 1, Qt::AlignHCenter);
    gaugeLayout->addWidget(lbGauge_);
    infoLayout->addLayout(gaugeLayout);
    infoLayout->addLayout(groups, 1);
    pcProp->addTab(info, QString());

    auto* buttons = makeOkCancelRow(this, bbOk, bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcProp, 1);
    layout->addLayout(buttons);

    // Connected before FormCreate() fills the fields, so OK already follows the names while they
    // are being loaded.
    connect(edProject, &QLineEdit::textChanged, this, [this] { edNameChange(); });
    connect(edPackage, &QLineEdit::textChanged, this, [this] { edNameChange(); });
    connect(bbGenerator, &QToolButton::clicked, this, [this] { bbGeneratorClick(); });
    auto* generate = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), edPassword);
    // Limits Ctrl+G to the time when the password field has the focus.
    generate->setContext(Qt::WidgetShortcut);
    connect(generate, &QShortcut::activated, this, [this] { bbGeneratorClick(); });
    connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);

    retranslate();
    FormCreate();
    prepareDialog(this, kPropHelpContext);
    resize(460, 520);
    // Comes after resize(), because the offset is half of the dialog's final size.
    if (parent) move(parent->geometry().center() - rect().center());
}

// Creates a line edit that suggests earlier entries regardless of case. The model copies the list
// as it is now, so later changes to *history do not reach an open popup. The edit owns both
// completer and model.
QLineEdit* TfmProp::historyEdit(const char* name, QStringList* history) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    auto* completer = new QCompleter(new QStringListModel(*history, edit), edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    edit->setCompleter(completer);
    return edit;
}

// Sets every translatable text and can run again after a language change, since it replaces texts
// and creates no widgets. Field contents are left alone.
void TfmProp::retranslate() {
    setWindowTitle(tx("Custom Resource Properties"));
    pcProp->setTabText(0, tx("Properties"));
    pcProp->setTabText(1, tx("Information"));
    // Must stay in the order in which the constructor appended to captions_: nine rows of the
    // first page, four totals, then the two captioned rows of the mark group.
    const char* const captions[] = {"Password", "Author", "Copyrights", "Project Name", "Package Name",
                                    "Package Version", "Package Date", "Short Description", "Additional Comments",
                                    "Files in custom resource", "Uncompressed size, bytes", "Compressed size, bytes",
                                    "Overall compression ratio", "Version", "File Id"};
    for (int i = 0; i < captions_.size() && i < int(std::size(captions)); ++i) captions_[i]->setText(tx(captions[i]));
    gbTotals_->setTitle(tx("Totals"));
    gbMark_->setTitle(tx("ZORD mark"));
    bbGenerator->setToolTip(tx("Generate random password") + QStringLiteral(" Ctrl+G"));
    const QString names = tx("<b>Project Name</b> and <b>Package Name</b> must be filled!");
    edProject->setToolTip(names);
    edPackage->setToolTip(names);
    bbOk->setText(tx("OK"));
    bbOk->setToolTip(tx("Save Properties.<br>") + QLatin1Char('\n') +
                     tx("<b>Project Name</b> and <b>Package Name</b> must be filled!<br>") + QLatin1Char('\n') +
                     tx("<i>Remark: Fill ALL fields, will be more easy to manage packages later.</i>"));
    bbCancel->setText(tx("Cancel"));
    const CompressionGauge gauge = compressionGauge(context_.totals);
    // The translated text is itself the format, so each translation has to keep one %d and write
    // the percent sign as %%. With saved at 67 the tooltip begins with "67%".
    pbRatio->setToolTip(QString::asprintf(tx("<b>%d%%</b> of original size gone after compression.").toUtf8().constData(),
                                          gauge.saved));
}

// Loads the block and the totals into the widgets, then locks the inputs if the package is not
// editable. It only reads from the block; nothing is stored before accept().
void TfmProp::FormCreate() {
    pcProp->setCurrentIndex(0);
    const qx::TQXInfoBlock& block = *context_.infoBlock;
    const QLocale locale;

    edPassword->setText(context_.userPassword);
    edAuthor->setText(qs(block.Field(qx::kFieldAuthor)));
    edCprt->setText(qs(block.Field(qx::kFieldCopyrights)));
    edProject->setText(qs(block.Field(qx::kFieldProject)));
    edPackage->setText(qs(block.Field(qx::kFieldPackage)));
    const QString version = qs(block.Field(qx::kFieldVersion)).trimmed();
    bool ok = false;
    // accept() writes the version with the spin box's locale, so that notation is tried first. The
    // C locale then covers a version written with a point, such as "1.5" where the local sign is a
    // comma. A text neither can read shows as 1.0.
    double number = locale.toDouble(version, &ok);
    if (!ok) number = QLocale::c().toDouble(version, &ok);
    edVersion->setValue(ok ? number : 1.0);
    const QString date = qs(block.Field(qx::kFieldDate));
    // A stored date is shown as it is. Today's date is only proposed for an editable package, so a
    // locked one does not appear to carry a date it lacks.
    if (!date.trimmed().isEmpty()) edDate->setText(date);
    else if (context_.editable) edDate->setText(locale.toString(QDate::currentDate(), packageDateFormat()));
    edDescription->setPlainText(qs(block.Field(qx::kFieldDescription)));
    edComments->setPlainText(qs(block.Field(qx::kFieldComments)));

    if (!context_.editable) {
        for (QWidget* w : std::initializer_list<QWidget*>{edPassword, bbGenerator, edAuthor, edCprt, edProject, edPackage,
                                                          edVersion, edDate})
            w->setEnabled(false);
        // The memos are made read-only instead of disabled, so long texts can still be scrolled,
        // selected and copied.
        edDescription->setReadOnly(true);
        edComments->setReadOnly(true);
        bbOk->hide();
    }

    const PackageTotals& totals = context_.totals;
    lbFiles->setText(shown(locale.toString(totals.files)));
    lbUncompressed->setText(shown(locale.toString(static_cast<qulonglong>(totals.uncompressed))));
    lbCompressed->setText(shown(locale.toString(static_cast<qulonglong>(totals.compressed))));
    lbRatio->setText(shown(compressionRatioText(totals)));
    pbRatio->setValue(compressionGauge(totals).position);
    // Read after setValue(), because the bar builds this text from its current value.
    lbGauge_->setText(pbRatio->text());
    lbMark->setText(shown(qs(block.Field(qx::kFieldZord))));
    lbMarkVersion->setText(shown(qs(block.Field(qx::kFieldZordVersion))));
    lbFileId->setText(shown(qs(block.Field(qx::kFieldId))));

    // Needed even though the edits are connected: textChanged is not emitted when a field that is
    // already empty is set to an empty text.
    edNameChange();
}

// Allows OK only for an editable package whose project and package names both hold more than
// blanks. accept() relies on this state instead of checking the names again.
void TfmProp::edNameChange() {
    bbOk->setEnabled(context_.editable && !edProject->text().trimmed().isEmpty() &&
                     !edPackage->text().trimmed().isEmpty());
}

// Serves both the button and Ctrl+G. The result only replaces the text of the field; the package's
// password changes in accept(). An empty result keeps what was typed.
void TfmProp::bbGeneratorClick() {
    if (!context_.editable || !context_.runGenerator) return;
    const QString generated = context_.runGenerator();
    if (!generated.isEmpty()) edPassword->setText(generated);
}

// Carries the edits out of the dialog. The password comes first because it is the one step here
// that can refuse: the dialog then stays open with block and histories untouched. The block is
// written only after all fields are set.
void TfmProp::accept() {
    // accept() can be called without a click on the button, so the conditions for OK are tested
    // here too.
    if (!bbOk->isEnabled() || !bbOk->isVisible()) return;
    if (context_.setCurrentPassword && !context_.setCurrentPassword(edPassword->text())) {
        // The password itself is never part of the message.
        showError(this, tx("This password cannot be used: it holds characters a package password cannot carry."));
        edPassword->setFocus();
        return;
    }
    qx::TQXInfoBlock& block = *context_.infoBlock;
    const struct {
        QLineEdit* edit;
        int field;
        QStringList* history;
        ListKey key;
    } named[] = {{edAuthor, qx::kFieldAuthor, &authors_, keys::HistoryAuthor},
                 {edCprt, qx::kFieldCopyrights, &copyrights_, keys::HistoryCopyrights},
                 {edProject, qx::kFieldProject, &projects_, keys::HistoryProjectName},
                 {edPackage, qx::kFieldPackage, &packages_, keys::HistoryPackageName}};
    // Each field goes into the block even when empty, which clears an old value. Only a text that
    // is not empty enters its history, and that list is handed to the configuration at once.
    for (const auto& n : named) {
        const QString text = n.edit->text();
        block.SetField(n.field, text.toStdString());
        if (!text.isEmpty()) {
            *n.history = withHistoryEntry(*n.history, text);
            config_.setValue(n.key, toStd(*n.history));
        }
    }
    // Uses the spin box's own formatting, so the block receives the number as displayed, with one
    // decimal and the local decimal sign.
    block.SetField(qx::kFieldVersion, edVersion->textFromValue(edVersion->value()).toStdString());
    // A date without any digit is stored as an empty text instead of the bare separators of the
    // mask.
    block.SetField(qx::kFieldDate, hasDigits(edDate->text()) ? edDate->text().trimmed().toStdString() : std::string());
    block.SetField(qx::kFieldDescription, edDescription->toPlainText().toStdString());
    block.SetField(qx::kFieldComments, edComments->toPlainText().toStdString());
    if (context_.writeInfoBlock) context_.writeInfoBlock();
    // The base class call closes the dialog; without it exec() would not return.
    QDialog::accept();
}

// Sees events before the two memos do. Only a key press of Return or Enter is held back, whatever
// modifiers are down; anything else goes on to the base class and then to the memo.
bool TfmProp::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == edDescription || watched == edComments) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The memos take no line breaks: Enter confirms the dialog.
            if (bbOk->isVisible() && bbOk->isEnabled()) bbOk->click();
            // Swallows the key even when OK is hidden or disabled, so no line break gets in while
            // a name is still missing.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Blocks until the dialog closes and returns QDialog::Accepted or QDialog::Rejected. By then
// accept() has already delivered the edits through the context, so the result only tells whether
// that happened.
int ShowPropertiesDialog(QWidget* owner, ConfigStore& config, PropertiesContext context) {
    TfmProp form(config, std::move(context), owner);
    return form.exec();
}

}  // namespace zord
