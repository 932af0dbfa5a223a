/*
 * Builds the pages for favorites, recent packages, passwords and news. Ordinary settings go into
 * the inherited bindings_, while the two news settings have a set of their own, newsBindings_, so
 * that save can leave them out. The buttons hold no setting: they trigger main window actions at
 * once, whatever later happens to the edited values. Whether the news window is open is taken
 * once, at construction, and is remembered afterwards only in the enabled state of the news
 * controls.
 */
#include "manager_pages.h"

#include "editor/config/config_store.h"
#include "editor/options/options_tree.h"
#include "editor/ui/translate.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace zord {

// mainWindow is only read while the pages are built and no reference to it is kept; the buttons
// connect directly to its actions.
ManagerPages::ManagerPages(OptionsPageSite& site, const OptionsMainWindow& mainWindow, bool newsWindowOpen,
                           QObject* parent)
    : OptionsPageGroup(site, parent) {
    addLabel(options::PageManagers, txNoop("Select desired Manager by name in the left pane to tweak it settings."));
    buildListPages(mainWindow);
    buildNewsPage(newsWindowOpen);
}

// A button that triggers one of the main window's commands; disabled without the command.
QPushButton* ManagerPages::addButton(int index, const char* text, QAction* action) {
    auto* button = new QPushButton(page(index));
    // In a dialog a push button is auto-default, so Enter could press it; turning that off keeps
    // Enter from starting a command by accident.
    button->setAutoDefault(false);
    // Only the pointer to the text is captured, so callers must pass a string that outlives the
    // button, such as a literal.
    translated([button, text] { button->setText(tx(text)); });
    // The enabled state is copied once; the button does not follow later changes of the action.
    button->setEnabled(action && action->isEnabled());
    if (action) connect(button, &QPushButton::clicked, action, &QAction::trigger);
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    // The stretch takes up the spare width, so the button keeps its natural size at the start of
    // the row.
    row->addStretch(1);
    addToPage(index, row);
    return button;
}

// Both capacity settings share this 1 to 50 range, so a stored value above 50 is shown as 50, and
// an empty list size of 0 cannot be entered.
QSpinBox* ManagerPages::addCapacity(int index, const char* name) {
    QSpinBox* spin = makeSpinBox(page(index), name, 1, 50);
    auto* label = new QLabel(page(index));
    label->setBuddy(spin);
    translated([label] { label->setText(tx("Max number of items")); });
    auto* form = new QFormLayout;
    form->addRow(label, spin);
    addToPage(index, form);
    return spin;
}

void ManagerPages::buildListPages(const OptionsMainWindow& window) {
    organizeButton = addButton(options::PageFavorites, txNoop("Organize..."), window.organizeFavorites);
    favoritesCapacitySpin = addCapacity(options::PageFavorites, "favoritesCapacitySpin");
    autoFixBox = addCheckBox(options::PageFavorites, txNoop("Delete invalid entries at startup"));
    clearRecentButton = addButton(options::PageRecentPackages, txNoop("Clear recent list"), window.clearRecentList);
    recentCapacitySpin = addCapacity(options::PageRecentPackages, "recentCapacitySpin");
    autoManageBox = addCheckBox(options::PagePasswords, txNoop("Automatic password management"));
    passwordManagerButton = addButton(options::PagePasswords, txNoop("Password Manager..."), window.passwordManager);
    groupByProjectBox = addCheckBox(options::PagePasswords, txNoop("Group packages by project name"));
    markUnavailableBox = addCheckBox(options::PagePasswords, txNoop("Mark unavailable"));
    translated([this] {
        groupByProjectBox->setToolTip(tx("Group packages by project name"));
        markUnavailableBox->setToolTip(tx("Mark unavailable (non-existing at <b>Last location</b>) packages"));
    });
    bindings_.bind(favoritesCapacitySpin, keys::FavoritesCapacity);
    bindings_.bind(autoFixBox, keys::FavoritesAutoFix);
    bindings_.bind(recentCapacitySpin, keys::RecentDocsCapacity);
    bindings_.bind(autoManageBox, keys::PasswordsAutoManage);
    bindings_.bind(groupByProjectBox, keys::PasswordsGroupByProject);
    bindings_.bind(markUnavailableBox, keys::PasswordsMarkUnavailable);
}

void ManagerPages::buildNewsPage(bool newsWindowOpen) {
    const int news = options::PageNews;
    // The notice is created in either case, and its visibility is decided at the end of this
    // method.
    newsOpenLabel = addLabel(news, txNoop("News Manager is open. Close it first or change it settings directly from "
                                          "the News Manager toolbar"));
    newsUrlEdit = new QLineEdit(page(news));
    newsUrlEdit->setObjectName(QStringLiteral("newsUrlEdit"));
    auto* urlLabel = new QLabel(page(news));
    urlLabel->setBuddy(newsUrlEdit);
    auto* form = new QFormLayout;
    form->addRow(urlLabel, newsUrlEdit);
    addToPage(news, form);
    unfoldedNewsBox = addCheckBox(news, txNoop("Unfolded view of the news tree"));
    translated([=, this] {
        urlLabel->setText(tx("Url of the news provider"));
        newsUrlEdit->setToolTip(tx("Enter valid url of news provider"));
        unfoldedNewsBox->setToolTip(tx("Show headlines opened by default"));
    });
    // These go into the separate set; in bindings_ they would be written on every save, even while
    // the news window owns them.
    newsBindings_.bind(newsUrlEdit, keys::NewsProviderUrl);
    newsBindings_.bind(unfoldedNewsBox, keys::NewsUnfoldedView);
    newsOpenLabel->setVisible(newsWindowOpen);
    newsUrlEdit->setEnabled(!newsWindowOpen);
    unfoldedNewsBox->setEnabled(!newsWindowOpen);
}

void ManagerPages::load(ConfigStore& store) {
    OptionsPageGroup::load(store);
    // Loaded even when the controls are disabled, so the page still shows the stored values.
    newsBindings_.load(store);
}

// The news settings are left to the news window while it is open.
void ManagerPages::save(ConfigStore& store) {
    OptionsPageGroup::save(store);
    // The enabled state stands for "the news window was closed when the page was built". Disabling
    // this edit for another reason would also stop both news settings from being saved.
    if (newsUrlEdit->isEnabled()) newsBindings_.save(store);
}

void ManagerPages::restoreDefaults() {
    OptionsPageGroup::restoreDefaults();
    // Runs for disabled controls too, but then changes only what is shown, since save skips the
    // news set.
    newsBindings_.restoreDefaults();
}

}  // namespace zord
