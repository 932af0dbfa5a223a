/*
 * Builds labels, check boxes and radio groups for option pages, and forwards loading, saving and
 * resetting to the group's bindings. The helpers parent a control to its page, hand the site a
 * closure that sets the text, and insert the control just above the page's closing stretch, so the
 * order of calls is the order on the page. The closures run at once and again on a language
 * change, so the strings they point to must outlive the dialog.
 */
#include "options_page_group.h"

#include "editor/ui/translate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

namespace zord {

OptionsPageGroup::OptionsPageGroup(OptionsPageSite& site, QObject* parent) : QObject(parent), site_(site) {}

void OptionsPageGroup::load(ConfigStore& store) {
    bindings_.load(store);
}

void OptionsPageGroup::save(ConfigStore& store) {
    bindings_.save(store);
}

void OptionsPageGroup::restoreDefaults() {
    bindings_.restoreDefaults();
}

// Between the page's caption and its closing stretch.
void OptionsPageGroup::addToPage(int index, QLayout* content) {
    // The cast relies on the vertical layout the dialog gives each page. With just a caption and a
    // stretch, count() is 2, so the first content goes in at index 1 and the next at index 2.
    auto* layout = static_cast<QVBoxLayout*>(page(index)->layout());
    layout->insertLayout(layout->count() - 1, content);
}

void OptionsPageGroup::addToPage(int index, QWidget* content) {
    auto* layout = static_cast<QVBoxLayout*>(page(index)->layout());
    layout->insertWidget(layout->count() - 1, content);
}

QLabel* OptionsPageGroup::addLabel(int index, const char* text) {
    auto* label = new QLabel(page(index));
    label->setWordWrap(true);
    translated([label, text] { label->setText(tx(text)); });
    addToPage(index, label);
    return label;
}

QCheckBox* OptionsPageGroup::addCheckBox(int index, const char* text) {
    auto* box = new QCheckBox(page(index));
    translated([box, text] { box->setText(tx(text)); });
    addToPage(index, box);
    return box;
}

QButtonGroup* OptionsPageGroup::addRadioButtons(QGroupBox* box, std::initializer_list<const char*> items,
                                                int columns) {
    auto* group = new QButtonGroup(box);
    auto* grid = new QGridLayout(box);
    int id = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(box);
        translated([button, item] { button->setText(tx(item)); });
        group->addButton(button, id);
        // With 3 columns, id 4 lands in row 1, column 1; `columns` must not be zero.
        grid->addWidget(button, id / columns, id % columns);
        ++id;
    }
    return group;
}

QButtonGroup* OptionsPageGroup::addModeGroup(int index, std::initializer_list<const char*> items, int columns,
                                             std::function<QString()> hint) {
    auto* box = new QGroupBox(page(index));
    // The hint is a function rather than a string, so its text is built anew in the language in
    // force.
    translated([box, hint = std::move(hint)] {
        box->setTitle(tx("Default mode"));
        box->setToolTip(hint());
    });
    addToPage(index, box);
    return addRadioButtons(box, items, columns);
}

QSlider* makeTrackBar(QWidget* parent, const char* name, int low, int high) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(low, high);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

QSpinBox* makeSpinBox(QWidget* parent, const char* name, int low, int high) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(low, high);
    spin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return spin;
}

QString joinedHint(const char* const* lines, std::size_t count) {
    QStringList translated;
    for (std::size_t line = 0; line < count; ++line) translated.append(tx(lines[line]));
    return translated.join(QStringLiteral("\r\n"));
}

}  // namespace zord
