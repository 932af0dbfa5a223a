#include "shell_pages.h"

#include "editor/config/config_store.h"
#include "editor/options/options_tree.h"
#include "editor/ui/translate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>

namespace zord {

namespace {

// The five pages of the shell extensions; three of them belong to the extension module alone, the context
// menu page registers the editor's commands with the file managers like an association part.
constexpr int kExtensionPages[] = {options::PageDragAndDrop, options::PageTooltips, options::PageAdditionalColumns,
                                   options::PagePropertyDialog, options::PageContextMenu};
constexpr int kHandlerPages[] = {options::PageTooltips, options::PageAdditionalColumns, options::PagePropertyDialog};

constexpr AssociationPart kAssociationParts[] = {AssociationPart::Open, AssociationPart::Icon,
                                                 AssociationPart::ShellNew, AssociationPart::ContextMenu};
const char* const kAssociationTexts[] = {txNoop("Open QX Packages on double click in the file manager"),
                                         txNoop("Show customized icon for QX Packages"),
                                         txNoop("Make 'New QX Package' item in the file manager's New Document menu"),
                                         txNoop("Show ZORD's commands in the file managers' context menus")};
const char* const kHandlerTexts[] = {txNoop("Show tooltips for QX Packages in the file manager"),
                                     txNoop("Show additional columns for QX Packages in the file manager"),
                                     txNoop("Show additional page in the file 'Properties' dialog")};

const char* const kExtensionsHint[] = {
    txNoop("<b>Register</b> is the recommended option.<br>"),
    txNoop("<i>It's more easy to manage your resources<br>"),
    txNoop("with all shell extensions plugged on.</i><br>"),
    txNoop("<b>Unregister</b> option can be used to disable all extensions at once.<br>"),
    txNoop("<i>Sometime you have to reboot your system<br>"),
    txNoop("to complete unregister operation.</i><br>")};

// Enables or disables the controls of a page; its caption stays as it is.
void setPageControlsEnabled(QWidget* page, bool enabled) {
    const QString captionName = QString::fromLatin1(kPageCaptionName);
    for (QWidget* control : page->findChildren<QWidget*>())
        if (control->objectName() != captionName) control->setEnabled(enabled);
}

}  // namespace

ShellPages::ShellPages(OptionsPageSite& site, ShellAssociation* association, bool extensionPresent, QObject* parent)
    : OptionsPageGroup(site, parent), association_(association), extensionPresent_(extensionPresent) {
    buildShellIntegrationPage();
    buildExtensionPages();
    connect(extensionsChoice, &QButtonGroup::idClicked, this, [this](int id) { chooseAllShellBoxes(id); });
    connect(manualModeBox, &QCheckBox::clicked, this, [this] { applyShellState(); });
}

void ShellPages::buildShellIntegrationPage() {
    const int shell = options::PageShellIntegration;
    auto* intro = new QLabel(page(shell));
    intro->setWordWrap(true);
    addToPage(shell, intro);
    for (std::size_t part = 0; part < kShellPageParts; ++part)
        associationBoxes[part] = addCheckBox(shell, kAssociationTexts[part]);
    extensionsGroup = new QGroupBox(page(shell));
    extensionsGroup->setObjectName(QStringLiteral("shellExtensionsChoice"));
    extensionsChoice = addRadioButtons(extensionsGroup, {txNoop("Register"), txNoop("Unregister")}, 2);
    // Nothing is chosen until the user chooses.
    extensionsChoice->setExclusive(false);
    for (QAbstractButton* button : extensionsChoice->buttons()) button->setAutoExclusive(true);
    addToPage(shell, extensionsGroup);
    manualModeBox = addCheckBox(shell, txNoop("Configure shell extensions manually"));
    translated([=, this] {
        intro->setText(tx("Select desired extension by name in the left pane to tweak its settings individually.") +
                       QStringLiteral("\n") + tx("Or you can (de)activate all shell extensions at once here."));
        extensionsGroup->setTitle(tx("Shell extensions"));
        extensionsGroup->setToolTip(joinedHint(kExtensionsHint));
    });
}

void ShellPages::buildExtensionPages() {
    dragOutBox = addCheckBox(options::PageDragAndDrop, txNoop("Drag files out"));
    dropInBox = addCheckBox(options::PageDragAndDrop, txNoop("Drop files in"));
    bindings_.bind(dragOutBox, keys::DragFilesOut);
    bindings_.bind(dropInBox, keys::DropFilesIn);
    const QPixmap picture = QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(48, 48);
    for (std::size_t handler = 0; handler < handlerBoxes.size(); ++handler) {
        auto* image = new QLabel(page(kHandlerPages[handler]));
        image->setPixmap(picture);
        addToPage(kHandlerPages[handler], image);
        handlerBoxes[handler] = addCheckBox(kHandlerPages[handler], kHandlerTexts[handler]);
        reasons_[handler] = new QLabel(page(kHandlerPages[handler]));
        reasons_[handler]->setWordWrap(true);
        reasons_[handler]->hide();
        addToPage(kHandlerPages[handler], reasons_[handler]);
    }
    const int menus = options::PageContextMenu;
    auto* where = new QLabel(page(menus));
    where->setWordWrap(true);
    addToPage(menus, where);
    associationBoxes[kShellPageParts] = addCheckBox(menus, kAssociationTexts[kShellPageParts]);
    translated([where] {
        where->setText(
            tx("On a package: Open with ZORD, Extract here, Extract to folder... On any file: Add to "
               "package... In Dolphin and other KDE file managers in the context menu, in GNOME Files "
               "under Scripts."));
    });
}

void ShellPages::load(ConfigStore& store) {
    manualModeBox->setChecked(store.value(keys::ShellRegisterMode));
    extensionsGroup->setEnabled(!manualModeBox->isChecked());
    applyShellState();
    for (std::size_t part = 0; part < associationBoxes.size(); ++part) {
        if (association_) {
            registeredAtLoad_[part] = association_->isPartRegistered(kAssociationParts[part]);
            associationBoxes[part]->setChecked(registeredAtLoad_[part]);
        } else {
            associationBoxes[part]->setEnabled(false);
        }
    }
    // The handlers belong to the extension module: without it none of them is registered.
    for (QCheckBox* box : handlerBoxes) box->setChecked(false);
    OptionsPageGroup::load(store);
}

// A part whose box the user changed follows it, in the order open, icon, "New" item. An unchanged box changes
// nothing on the desktop: what an installation put there is not the dialog's to remove.
void ShellPages::save(ConfigStore& store) {
    if (association_) {
        QStringList errors;
        for (std::size_t part = 0; part < associationBoxes.size(); ++part) {
            const bool wanted = associationBoxes[part]->isChecked();
            if (wanted == registeredAtLoad_[part]) continue;
            QString error;
            if (!association_->setPartRegistered(kAssociationParts[part], wanted, &error)) errors.append(error);
        }
        associationError_ = errors.join(QStringLiteral("\n"));
    }
    OptionsPageGroup::save(store);
}

// The dialog's settings go back to the factory values; the association boxes show again what is registered,
// since the desktop changes only when the user ticks or unticks one of them.
void ShellPages::restoreDefaults() {
    extensionsChoice->button(0)->setChecked(true);
    chooseAllShellBoxes(0);
    for (std::size_t part = 0; part < associationBoxes.size(); ++part)
        if (association_) associationBoxes[part]->setChecked(registeredAtLoad_[part]);
    manualModeBox->setChecked(false);
    applyShellState();
    OptionsPageGroup::restoreDefaults();
}

void ShellPages::retranslated() {
    applyShellState();
}

void ShellPages::applyShellState() {
    if (extensionPresent_)
        applyManualModeRule();
    else
        enterMissingExtensionState();
}

void ShellPages::applyManualModeRule() {
    const bool manual = manualModeBox->isChecked() && manualModeBox->isEnabled();
    for (QCheckBox* box : associationBoxes) box->setEnabled(manual && association_);
    extensionsGroup->setEnabled(!manual);
    for (int index : kExtensionPages) setNodeGreyed(index, !manual);
    const QString hint = manual ? QString()
                                : tx("Check <b>Configure shell extensions manually</b>") + QStringLiteral("<br>") +
                                      tx("on the <b>Shell Integration</b> page to tweak individual settings.");
    setExtensionPagesEnabled(manual, hint);
}

// The extension module is not there (it is none of this platform's): the manual mode and the whole-module
// choice are out of reach, and the three pages of handlers no file manager here takes are disabled and say so.
// Drag and drop and the context menu, which this desktop has, stay usable.
void ShellPages::enterMissingExtensionState() {
    for (int index : kHandlerPages) setNodeGreyed(index, true);
    manualModeBox->setEnabled(false);
    extensionsGroup->setEnabled(false);
    const QString hint =
        tx("The file managers of this desktop (GNOME Files, Dolphin) take no such extension from "
           "other programs, so there is nothing to set here.");
    for (std::size_t handler = 0; handler < reasons_.size(); ++handler) {
        QWidget* handlerPage = page(kHandlerPages[handler]);
        setPageControlsEnabled(handlerPage, false);
        handlerPage->setToolTip(hint);
        // Said on the page itself, not only in its hint.
        reasons_[handler]->setText(hint);
        reasons_[handler]->setEnabled(true);
        reasons_[handler]->show();
    }
}

void ShellPages::setExtensionPagesEnabled(bool enabled, const QString& hint) {
    for (int index : kExtensionPages) {
        setPageControlsEnabled(page(index), enabled);
        page(index)->setToolTip(hint);
    }
}

// "Register" checks every one of the nine shell check boxes, "Unregister" unchecks them.
void ShellPages::chooseAllShellBoxes(int choice) {
    const bool checked = choice == 0;
    for (QCheckBox* box : associationBoxes) box->setChecked(checked);
    dragOutBox->setChecked(checked);
    dropInBox->setChecked(checked);
    for (QCheckBox* box : handlerBoxes) box->setChecked(checked);
}

}  // namespace zord
