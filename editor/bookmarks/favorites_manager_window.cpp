/*
 * A modal dialog edits a copy of the favorites, and the caller's list changes only when the dialog
 * is accepted. The organizer holds the real state and the QListWidget displays it: run() and the
 * drop handler change the organizer, then fill() rebuilds the rows. In the other direction, a
 * selection made in the widget is passed to organizer_.select(), followed by updateActions().
 * Toolbar, context menu and shortcuts share one set of six actions, and an action's position in
 * kCommands ties together its texts, its Command value and its enabled flag.
 */
#include "editor/bookmarks/favorites_manager_window.h"

#include "editor/mainwindow/main_settings.h"
#include "editor/ui/path_text.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolTip>
#include <QTransform>
#include <QVBoxLayout>

namespace zord {

namespace {

constexpr int kHelpContext = 1050;
// In pixels of the dialog's font, not characters: run() hands shortenPath a callback that measures
// text with QFontMetrics.
constexpr int kQuestionPathWidth = 200;

struct CommandInfo {
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut;
    const char* icon;
};
// The order is a contract: the constructor casts the row index to Command, and updateActions()
// lists its flags in the same order. Captions and hints go through tx() later, in retranslate().
const CommandInfo kCommands[] = {
    {"moveUpAction", txNoop("Move up"), txNoop("Move item up"), "Ctrl+Up", "up"},
    {"moveDownAction", txNoop("Move down"), txNoop("Move item down"), "Ctrl+Down", "down"},
    {"sortAction", txNoop("Sort"), txNoop("Sort items alphabetically"), "Ctrl+S", "viewlist"},
    {"fixAction", txNoop("Fix items"), txNoop("Remove non existing on disk items"), "Ctrl+F", "favfix"},
    {"deleteAction", txNoop("Delete"), txNoop("Delete selected item"), "Ctrl+Del", "delete"},
    {"clearAction", txNoop("Clear"), txNoop("Clear entire list"), "Ctrl+X", "clear"},
};

// The editor's icon of that name; "down" is the "up" arrow turned upside down.
QIcon commandIcon(const char* name) {
    const bool down = QLatin1String(name) == QLatin1String("down");
    const QIcon icon(QStringLiteral(":/zord/icons/%1.svg").arg(QLatin1String(down ? "up" : name)));
    if (!down) return icon;
    // The mirroring works on a pixmap, so this icon is fixed at 16 by 16, the toolbar's icon size.
    return QIcon(icon.pixmap(QSize(16, 16)).transformed(QTransform().scale(1, -1)));
}

// A folder with that path counts as missing, because isFile() is false for it.
bool fileExists(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

}  // namespace

FavoritesManagerWindow::FavoritesManagerWindow(const std::vector<std::string>& favorites, bool confirmDelete,
                                               bool confirmClear, QWidget* owner)
    : QDialog(owner), organizer_(favorites), confirmDelete_(confirmDelete), confirmClear_(confirmClear) {
    setObjectName(QStringLiteral("favoritesManager"));
    setSizeGripEnabled(true);
    setMinimumSize(250, 200);
    resize(420, 300);

    auto* toolBar = new QToolBar(this);
    toolBar->setIconSize(QSize(16, 16));
    menu_ = new QMenu(this);
    for (int i = 0; i < 6; ++i) {
        auto* act = new QAction(commandIcon(kCommands[i].icon), QString(), this);
        act->setObjectName(QString::fromLatin1(kCommands[i].name));
        act->setShortcut(QKeySequence(QString::fromLatin1(kCommands[i].shortcut)));
        act->setShortcutContext(Qt::WindowShortcut);
        const auto command = static_cast<Command>(i);
        connect(act, &QAction::triggered, this, [this, command] { run(command); });
        // Adding the action to the dialog too ties its shortcut to the window itself, not just to
        // the toolbar and the menu.
        addAction(act);
        actions_[i] = act;
        toolBar->addAction(act);
        menu_->addAction(act);
        // Separators after indexes 1 and 2 give three groups: the two moves, the sort, and the
        // three commands that remove items.
        if (i == 1 || i == 2) {
            toolBar->addSeparator();
            menu_->addSeparator();
        }
    }

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("favoritesList"));
    list_->setDragEnabled(true);
    list_->setAcceptDrops(true);
    list_->setDropIndicatorShown(true);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setContextMenuPolicy(Qt::DefaultContextMenu);
    list_->setMouseTracking(true);
    // Drag, context menu and tooltip events of a scroll area arrive at its viewport, not at the
    // list widget. The filter installed last runs first, so eventFilter() sees them before the
    // list does.
    list_->viewport()->installEventFilter(this);
    // The selection, not the current item (which focus alone sets), is what the actions work on.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const QModelIndexList rows = list_->selectionModel()->selectedRows();
        organizer_.select(rows.isEmpty() ? -1 : rows.front().row());
        updateActions();
    });

    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    prepareDialog(this, kHelpContext);
    // Both calls need the widgets made above: retranslate() writes to the actions and buttons, and
    // fill() needs the list and ends by setting the enabled states.
    retranslate();
    fill();
}

void FavoritesManagerWindow::retranslate() {
    setWindowTitle(tx("Favorites Manager"));
    for (int i = 0; i < 6; ++i) {
        actions_[i]->setText(tx(kCommands[i].caption));
        actions_[i]->setToolTip(tx(kCommands[i].hint));
        actions_[i]->setStatusTip(tx(kCommands[i].hint));
    }
    ok_->setText(tx("OK"));
    ok_->setToolTip(tx("Save ALL changes  <b>Enter</b>"));
    cancel_->setText(tx("Cancel"));
    cancel_->setToolTip(tx("Discard ALL changes  <b>Esc</b>"));
}

void FavoritesManagerWindow::fill() {
    // Without the blocker, clear() could emit itemSelectionChanged, whose handler would set the
    // organizer's selection to -1 before it is restored below. As that handler stays silent here,
    // updateActions() is called directly.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const std::string& path : organizer_.items()) list_->addItem(QString::fromStdString(path));
    if (organizer_.selected() >= 0) list_->setCurrentRow(organizer_.selected());
    updateActions();
}

void FavoritesManagerWindow::updateActions() {
    const FavoritesOrganizer::Enabling on = organizer_.enabling();
    // Same order as kCommands; a new command needs an entry at the same position in both.
    const bool enabled[] = {on.moveUp, on.moveDown, on.sort, on.fix, on.remove, on.clear};
    for (int i = 0; i < 6; ++i) actions_[i]->setEnabled(enabled[i]);
}

void FavoritesManagerWindow::run(Command command) {
    // The states are refreshed before the test, so a command that does not apply to the current
    // list ends here. The Delete case depends on this: its action is enabled only with an item
    // selected, which keeps the index below from being -1.
    updateActions();
    if (!actions_[static_cast<int>(command)]->isEnabled()) return;
    switch (command) {
        case Command::MoveUp:
            organizer_.moveUp();
            break;
        case Command::MoveDown:
            organizer_.moveDown();
            break;
        case Command::Sort:
            organizer_.sort();
            break;
        case Command::Fix:
            organizer_.removeMissing(fileExists);
            break;
        case Command::Delete: {
            const std::string& path = organizer_.items()[static_cast<std::size_t>(organizer_.selected())];
            const QFontMetrics metrics(font());
            const QString shortPath =
                QString::fromStdString(shortenPath(path, kQuestionPathWidth, [&metrics](const std::string& text) {
                    return metrics.horizontalAdvance(QString::fromStdString(text));
                }));
            // Declining leaves run() at once, with the organizer and the rows as they were.
            if (confirmDelete_ && !askConfirmation(this, tx("Delete %1 from Favorites list?").arg(shortPath))) return;
            organizer_.removeSelected();
            break;
        }
        case Command::Clear:
            if (confirmClear_ && !askConfirmation(this, tx("Delete ALL items from the Favorites list?"))) return;
            organizer_.clear();
            break;
    }
    fill();
}

bool FavoritesManagerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_->viewport()) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const int target = list_->indexAt(drag->position().toPoint()).row();
            // Returning true replaces the list's own handling, so this test alone decides where a
            // drop is offered: on another row, and only for a drag that began in this list. Empty
            // space gives row -1 and is refused.
            if (drag->source() == list_ && target >= 0 && target != organizer_.selected())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const int target = list_->indexAt(drop->position().toPoint()).row();
            // A drop below the last row gives target -1, which moveItem() ignores.
            if (drop->source() == list_) organizer_.moveItem(organizer_.selected(), target);
            // After a drag that ends as a move, the item view removes the dragged rows itself.
            // Reporting IgnoreAction prevents that, as the organizer has already moved the item
            // and fill() redraws the rows.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            fill();
            return true;
        }
        case QEvent::ContextMenu:
            showContextMenu(static_cast<QContextMenuEvent*>(event));
            return true;
        case QEvent::ToolTip:
            return showFullPathTip(static_cast<QHelpEvent*>(event));
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void FavoritesManagerWindow::showContextMenu(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        const int row = list_->indexAt(event->pos()).row();
        // The selection signal runs synchronously, so organizer_ is up to date when it is read
        // below. A right click on empty space clears the selection, and no menu opens.
        if (row >= 0)
            list_->setCurrentRow(row);
        else
            list_->clearSelection();
    }
    const int selected = organizer_.selected();
    if (selected < 0) return;
    updateActions();
    const QRect row = list_->visualRect(list_->model()->index(selected, 0));
    // A menu opened from the keyboard has no useful mouse position, so it appears 5 pixels inside
    // the selected row's top left corner.
    if (event->reason() == QContextMenuEvent::Mouse && row.contains(event->pos()))
        menu_->popup(event->globalPos());
    else
        menu_->popup(list_->viewport()->mapToGlobal(row.topLeft() + QPoint(5, 5)));
}

bool FavoritesManagerWindow::showFullPathTip(QHelpEvent* event) {
    const QModelIndex index = list_->indexAt(event->pos());
    if (!index.isValid()) {
        QToolTip::hideText();
        return true;
    }
    const QString text = index.data().toString();
    const QRect row = list_->visualRect(index);
    // A tip appears only for text wider than the viewport: 500 pixels of text in a 400 pixel
    // viewport gets one, 300 does not.
    if (list_->fontMetrics().horizontalAdvance(text) <= list_->viewport()->width()) {
        QToolTip::hideText();
        return true;
    }
    // Passing the row's rectangle makes Qt hide the tip once the cursor leaves that row.
    QToolTip::showText(list_->viewport()->mapToGlobal(row.topLeft()), text, list_->viewport(), row);
    return true;
}

int runFavoritesManager(QWidget* owner, BookmarkList& favorites, const MainWindowSettings& settings) {
    FavoritesManagerWindow window(favorites.items(), settings.confirmDelete, settings.confirmClear, owner);
    const int result = window.exec();
    // One replaceWith() call means one change notification for the whole session; a rejected
    // dialog leaves favorites untouched.
    if (result == QDialog::Accepted) favorites.replaceWith(window.items());
    return result;
}

}  // namespace zord
