/*
 * Runs one repair as a modal dialog. The constructor posts a start event; its handler reads the
 * damaged file into input_, and the scanner fills rebuilt_ while a callback adds one list line per
 * candidate. That callback lets the event loop run, so busy_ holds back closing, cancelling and
 * saving until the scan has ended. OK then writes rebuilt_ to a chosen path and sets outputPath_,
 * which the functions at the end return to the caller as the result of the repair.
 */
#include "repair_window.h"

#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"
#include "package/safe_file.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStringDecoder>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <initializer_list>

namespace zord {
namespace {

// Pixel layout inside a line of kLineHeight (19): the image covers rows 2 to 17, so a larger image
// or top offset soon needs a taller line.
constexpr int kImageSize = 16;
constexpr int kImageTop = 2;
constexpr int kTextGap = 2;
constexpr int kTextTop = 3;

// The icon is built at the first call instead of at program start, and stays null until
// setLineImages or lineImage fills it.
QIcon& acceptedImage() {
    static QIcon icon;
    return icon;
}
QIcon& rejectedImage() {
    static QIcon icon;
    return icon;
}

// Entry names are 8-bit text: UTF-8 when they are valid UTF-8, else Latin-1.
QString nameText(const std::string& name) {
    // Stateless makes a sequence cut off at the end count as an error at once. A lone byte 0xE9 is
    // therefore not valid UTF-8 and is read as Latin-1 "é".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
    if (decoder.hasError()) text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    return text;
}

// Replaces each "%d" of a (translated) format in turn by the next number.
QString withNumbers(QString format, std::initializer_list<int> numbers) {
    // Searching resumes behind the digits just inserted. "%d / %d" with 3 and 12 first becomes "3
    // / %d" with from at 1, then "3 / 12".
    qsizetype from = 0;
    for (int n : numbers) {
        const qsizetype at = format.indexOf(QLatin1String("%d"), from);
        // Surplus numbers are dropped, and surplus "%d" stay in the text as they are.
        if (at < 0) break;
        const QString digits = QString::number(n);
        format.replace(at, 2, digits);
        from = at + digits.size();
    }
    return format;
}

// Gives 16 + 2 = 18 pixels. Painting, the size hint and the tooltip test share this value, so the
// measured width agrees with what is drawn.
int textLeft() {
    return kImageSize + kTextGap;
}

// Draws a line of candidateList: the accepted or rejected image at the left edge, then the name, struck out
// when the entry was rejected.
class RepairLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The style draws the selection and background from a copy whose text and icon are
        // emptied; otherwise it would draw the name a second time under the one drawn below.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        const bool accepted = index.data(RepairWindow::kAcceptedRole).toBool();
        const QRect r = option.rect;
        RepairWindow::lineImage(accepted).paint(painter, QRect(r.left(), r.top() + kImageTop, kImageSize, kImageSize));

        // The view uses the same painter for the following lines, so the font and pen set here
        // have to be undone, or the strike-out would carry over.
        painter->save();
        QFont font = option.font;
        font.setStrikeOut(!accepted);
        painter->setFont(font);
        const bool selected = option.state & QStyle::State_Selected;
        // A selected line has the highlight as its background, so the pen has to change with it to
        // stay readable.
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect textRect(r.left() + textLeft(), r.top() + kTextTop, r.width() - textLeft(), r.height() - kTextTop);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    // The height is fixed whatever the font, which is what lets the list treat its items as
    // uniform. A name 100 pixels wide gives a width of 118.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QFont font = option.font;
        const int width = QFontMetrics(font).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + textLeft();
        return QSize(width, RepairWindow::kLineHeight);
    }
};

}  // namespace

// The images are shared by all repair windows. Passing a null icon brings back the style's icon at
// the next lineImage call.
void RepairWindow::setLineImages(const QIcon& accepted, const QIcon& rejected) {
    acceptedImage() = accepted;
    rejectedImage() = rejected;
}

QIcon RepairWindow::lineImage(bool accepted) {
    // Taken from the style once: every line is drawn with one of the two.
    QIcon& image = accepted ? acceptedImage() : rejectedImage();
    // A null image means none has been set. The style's icon is stored through the reference, so a
    // later change of style does not alter it.
    if (image.isNull())
        image = QApplication::style()->standardIcon(accepted ? QStyle::SP_DialogApplyButton
                                                             : QStyle::SP_DialogCancelButton);
    return image;
}

// Only the last suffix is cut: "pack.v2.gsr" becomes "pack.v2_repaired.gsr", and a name without a
// suffix simply gets the ending added.
QString RepairWindow::proposedSaveName(const QString& damagedPath) {
    const QFileInfo info(damagedPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("_repaired.gsr"));
}

// Builds the widgets first, then sets their texts, and posts the start event last. No file is read
// here, so a read error can end the dialog through done() once it is running.
RepairWindow::RepairWindow(const QString& damagedPath, QWidget* parent) : QDialog(parent), inputPath_(damagedPath) {
    setObjectName(QStringLiteral("repairWindow"));
    resize(420, 360);

    candidateList = new QListWidget(this);
    candidateList->setObjectName(QStringLiteral("candidateList"));
    // The view does not take ownership of a delegate; the parent given here is what deletes it.
    candidateList->setItemDelegate(new RepairLineDelegate(candidateList));
    candidateList->setUniformItemSizes(true);
    candidateList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without a horizontal scroll bar long names are cut off, so eventFilter offers the full text
    // as a tooltip.
    candidateList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tooltip events for lines arrive at the viewport, not at the list widget itself, so the
    // filter has to sit there.
    candidateList->viewport()->installEventFilter(this);

    okButton = new QPushButton(this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
    connect(okButton, &QPushButton::clicked, this, &RepairWindow::acceptAndSave);
    connect(cancelButton, &QPushButton::clicked, this, &RepairWindow::reject);

    repairStatusBar = new QStatusBar(this);
    repairStatusBar->setObjectName(QStringLiteral("repairStatusBar"));
    repairStatusBar->setSizeGripEnabled(false);
    statusText = new QLabel(repairStatusBar);
    statusText->setObjectName(QStringLiteral("repairStatusText"));
    repairStatusBar->addWidget(statusText, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(candidateList, 1);
    layout->addWidget(buttons);
    layout->addWidget(repairStatusBar);

    retranslate();
    updateStatus();
    prepareDialog(this, kHelpContext);
    // The event queue takes ownership of the event. It is delivered when the event loop next runs,
    // after this constructor has returned.
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kStartMessage)));
}

RepairWindow::~RepairWindow() = default;

// Can be called again after a language change. It touches the buttons and the status label, so
// those must exist before the first call.
void RepairWindow::retranslate() {
    setWindowTitle(tx("Repair"));
    okButton->setText(tx("OK"));
    okButton->setToolTip(tx("Save to the new file and open in ZORD"));
    // The status tip reaches event() when the pointer is over the button and is shown in the
    // status bar.
    okButton->setStatusTip(okButton->toolTip());
    cancelButton->setText(tx("Cancel"));
    updateStatus();
}

// The two texts order the numbers differently: with 3 of 5 repaired the label reads "3 / 5" and
// the tooltip "5 files processed, 3 repaired". Numbers are filled in by position, so a translation
// has to keep the order.
void RepairWindow::updateStatus() {
    statusText->setText(withNumbers(tx("%d / %d"), {repaired_, processed_}));
    repairStatusBar->setToolTip(
        withNumbers(txn("%d files processed, %d repaired", "%d files processed, %d repaired", processed_),
                    {processed_, repaired_}));
}

bool RepairWindow::event(QEvent* event) {
    if (event->type() == kStartMessage) {
        // A second start message is swallowed, so the entries are not listed or counted twice.
        if (!busy_ && !started_) startRepair();
        return true;
    }
    if (event->type() == QEvent::StatusTip) {
        // Hints of the window's own controls show in its status bar.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // An empty tip arrives when the pointer leaves a control. Clearing the message uncovers
        // the count label, which a temporary message hides.
        if (tip.isEmpty())
            repairStatusBar->clearMessage();
        else
            repairStatusBar->showMessage(tip);
        return true;
    }
    return QDialog::event(event);
}

void RepairWindow::startRepair() {
    // Set before anything that can run a nested event loop, such as the error box below.
    started_ = true;
    if (const auto error = readDamagedFile(QFile::encodeName(inputPath_).toStdString(), input_)) {
        // Closing as rejected after the message makes runRepairWindow return nothing, as it does
        // on Cancel.
        showError(this, damagedFileErrorText(*error, QDir::toNativeSeparators(inputPath_)));
        done(QDialog::Rejected);
        return;
    }

    // showFoundEntry processes events in the middle of the scan, so clicks and close requests can
    // arrive while this method is still on the stack. busy_ turns them away until the end.
    busy_ = true;
    okButton->setEnabled(false);
    cancelButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    {
        RepairScanner zipFix;
        // Called from inside rebuild, once per candidate, so the list and the counts grow while
        // the scan runs.
        zipFix.onFileFound = [this](RepairScanner*, const std::string& filename, bool ok) {
            showFoundEntry(filename, ok);
        };
        // The view only points into input_, so that vector must not be changed or resized until
        // rebuild has returned.
        const ByteView view(input_);
        VectorSink sink(rebuilt_);
        try {
            zipFix.rebuild(&view, &sink);
        } catch (const std::exception& e) {
            failure = repairFailureText(e);
            // The sink appends as it goes, so an exception can leave part of an archive behind.
            // Emptying it keeps OK disabled and acceptAndSave from writing it.
            rebuilt_.clear();
        }
        zipFix.onFileFound = nullptr;
    }
    candidateList->update();
    // Both tests are needed: after a failure repaired_ may count accepted entries although there
    // is no archive to save.
    okButton->setEnabled(repaired_ > 0 && !rebuilt_.empty());
    cancelButton->setEnabled(true);
    if (okButton->isEnabled())
        okButton->setFocus();
    else
        cancelButton->setFocus();
    QApplication::restoreOverrideCursor();
    busy_ = false;
    // Shown last, so the message appears with the normal cursor and the window can be closed
    // again.
    if (!failure.isEmpty()) showError(this, failure);
}

// Counts first, then adds the line, so the status is up to date when the events are processed.
void RepairWindow::showFoundEntry(const std::string& filename, bool fileInfoIsOK) {
    ++processed_;
    if (fileInfoIsOK) ++repaired_;
    // Passing the list as parent appends the item and gives the list ownership.
    auto* line = new QListWidgetItem(filename.empty() ? tx("? filename lost") : nameText(filename), candidateList);
    line->setData(kAcceptedRole, fileInfoIsOK);
    updateStatus();
    candidateList->setCurrentItem(line);
    // Repaints the window during a long scan. It also delivers user input, which is why busy_ must
    // be set whenever this runs.
    QCoreApplication::processEvents();
}

bool RepairWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == candidateList->viewport() && event->type() == QEvent::ToolTip) {
        // A line wider than the list shows its whole text as hint, at the line's top-left corner.
        const QPoint pos = static_cast<QHelpEvent*>(event)->pos();
        // The position is relative to the viewport, as itemAt expects, because the event was sent
        // to the viewport.
        const QListWidgetItem* line = candidateList->itemAt(pos);
        if (line) {
            const QRect rect = candidateList->visualItemRect(line);
            const int width = candidateList->fontMetrics().horizontalAdvance(line->text()) + textLeft();
            // In a viewport 300 pixels wide, a name of 290 needs 308 with its image and gets a
            // tooltip; one of 280 needs 298 and gets none.
            if (width > candidateList->viewport()->width()) {
                QToolTip::showText(candidateList->viewport()->mapToGlobal(rect.topLeft()), line->text(),
                                   candidateList->viewport(), rect);
                return true;
            }
        }
        // Over a short line or empty space, a tooltip left from another line is hidden and the
        // event goes no further.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Cancelling the save dialog closes the repair window too, while a failed save leaves it open with
// rebuilt_ intact for another try.
void RepairWindow::acceptAndSave() {
    if (busy_ || rebuilt_.empty()) return;
    QFileDialog SaveDlg(this, tx("Save repaired file as"));
    SaveDlg.setObjectName(QStringLiteral("saveDialog"));
    SaveDlg.setAcceptMode(QFileDialog::AcceptSave);
    SaveDlg.setFileMode(QFileDialog::AnyFile);
    SaveDlg.setDefaultSuffix(QStringLiteral("gsr"));
    SaveDlg.setNameFilter(tx("3DGS Custom Resources") + QStringLiteral(" (*.GSR *.gsr)"));
    // Keeps the dialog's question before an existing file is replaced.
    SaveDlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    const QString proposed = proposedSaveName(inputPath_);
    SaveDlg.setDirectory(QFileInfo(proposed).absolutePath());
    SaveDlg.selectFile(QFileInfo(proposed).fileName());
    if (SaveDlg.exec() != QDialog::Accepted || SaveDlg.selectedFiles().isEmpty()) {
        done(QDialog::Rejected);
        return;
    }
    const QString target = SaveDlg.selectedFiles().constFirst();
    // Written through the safe file replacement (package/safe_file.h): a failed save never leaves a half-written
    // package, and a package replaced keeps its permissions. The folder must exist already: the save dialog
    // chose it, and a folder that vanished is not made again.
    qx::SafeFile out;
    // A true result from open, write or commit means an error, hence the negations. The chain
    // stops at the first failure, so commit is not reached after an incomplete write.
    const bool saved = QFileInfo(target).absoluteDir().exists() &&
                       !out.open(QFile::encodeName(target).toStdString(), qx::FileAccess::KeepOrShared) &&
                       !out.write(rebuilt_.data(), rebuilt_.size()) && !out.commit();
    if (!saved) {
        showError(this, tx("The repaired package could not be saved to %1.").arg(QDir::toNativeSeparators(target)));
        return;
    }
    // Set before done, because runRepairWindow reads the path as soon as exec returns.
    outputPath_ = target;
    done(QDialog::Accepted);
}

// Handles the Cancel button and the Escape key. The done calls elsewhere in this class do not pass
// through here.
void RepairWindow::reject() {
    if (busy_) return;
    QDialog::reject();
}

void RepairWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The what() text of a RepairError is a name for logs, so its kinds are worded here; other
// exceptions fall through to their own text.
QString repairFailureText(const std::exception& error) {
    if (const auto* repair = dynamic_cast<const RepairError*>(&error)) {
        switch (repair->kind()) {
            case RepairError::Kind::MissingStream:
                return tx("No input or no output stream has been defined");
            case RepairError::Kind::ArchiveTooLarge:
                return tx("The repaired archive would be larger than 4 GB");
        }
    }
    return QString::fromStdString(error.what());
}

QString damagedFileErrorText(const RepairFileError& error, const QString& damagedPath) {
    switch (error.kind) {
        case RepairFileError::Kind::InputNotAFile:
            return tx("%1 is not a file.").arg(damagedPath);
        case RepairFileError::Kind::InputChanged:
            return tx("The damaged file %1 changed while it was read; nothing was repaired.").arg(damagedPath);
        default:
            // Both values go into one arg call, so a "%2" that happens to be in the path is not
            // taken for the place of the error text.
            return tx("Cannot read the damaged file %1: %2")
                .arg(damagedPath, QString::fromStdString(error.detail.message()));
    }
}

std::optional<QString> runRepairWindow(QWidget* owner, const QString& damagedPath) {
    RepairWindow window(damagedPath, owner);
    if (window.exec() != QDialog::Accepted || window.outputPath().isEmpty()) return std::nullopt;
    return window.outputPath();
}

std::optional<QString> runRepair(QWidget* owner) {
    QFileDialog openDialog(owner, tx("Open Broken Custom Resource"));
    openDialog.setObjectName(QStringLiteral("openDialog"));
    openDialog.setAcceptMode(QFileDialog::AcceptOpen);
    openDialog.setFileMode(QFileDialog::ExistingFile);
    openDialog.setDefaultSuffix(QStringLiteral("gsr"));
    openDialog.setNameFilters(
        {tx("3DGS Custom Resources") + QStringLiteral(" (*.GSR *.gsr)"), tx("All files") + QStringLiteral(" (*)")});
    if (openDialog.exec() != QDialog::Accepted || openDialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString damaged = openDialog.selectedFiles().constFirst();
    // Drops a path that is a folder or has vanished since it was chosen, without a message.
    if (!QFileInfo(damaged).isFile()) return std::nullopt;
    return runRepairWindow(owner, damaged);
}

}  // namespace zord
