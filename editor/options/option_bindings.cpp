/*
 * Stores, for each control and key pair, three closures that load, save and reset it, so that a
 * page can treat controls of different kinds alike. The bind overloads differ only in how a
 * control's value is read and set, and each appends one entry to bindings_. load, save and
 * restoreDefaults then walk that list in the order of the bind calls. The closures keep plain
 * pointers to the controls, so these must still exist whenever one of the three is called.
 */
#include "option_bindings.h"

#include "editor/config/config_store.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QSpinBox>

#include <algorithm>

namespace zord {

namespace {

Qt::CheckState checkState(bool checked) {
    return checked ? Qt::Checked : Qt::Unchecked;
}

// The combo's index nearest to `index`; nothing for an empty combo.
int comboIndex(const QComboBox* combo, int index) {
    // In a combo of three items, 7 becomes 2 and -2 becomes 0. The empty case is handled first
    // because std::clamp requires a lower bound no greater than the upper one.
    return combo->count() == 0 ? -1 : std::clamp(index, 0, combo->count() - 1);
}

void checkButton(QButtonGroup* group, int id) {
    // An id without a button leaves the current choice as it is.
    if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

}  // namespace

// The key is copied into the closures, so the caller's key object need not outlive the call; the
// box is not copied and must.
void OptionBindings::bind(QAbstractButton* box, const BoolKey& key, bool factory) {
    bindings_.push_back({[box, key](ConfigStore& store) { box->setChecked(store.value(key)); },
                         [box, key](ConfigStore& store) { store.setValue(key, box->isChecked()); },
                         [box, factory] { box->setChecked(factory); }});
}

void OptionBindings::bind(QListWidgetItem* item, const BoolKey& key, bool factory) {
    bindings_.push_back({[item, key](ConfigStore& store) { item->setCheckState(checkState(store.value(key))); },
                         [item, key](ConfigStore& store) { store.setValue(key, item->checkState() == Qt::Checked); },
                         [item, factory] { item->setCheckState(checkState(factory)); }});
}

// setValue limits the number to the spin box's range, so the range should be set before loading. A
// limited value is what the next save writes.
void OptionBindings::bind(QSpinBox* spin, const IntKey& key, int factory) {
    bindings_.push_back({[spin, key](ConfigStore& store) { spin->setValue(store.value(key)); },
                         [spin, key](ConfigStore& store) { store.setValue(key, spin->value()); },
                         [spin, factory] { spin->setValue(factory); }});
}

void OptionBindings::bind(QSpinBox* spin, const NumberKey& key, int factory) {
    bindings_.push_back({[spin, key](ConfigStore& store) { spin->setValue(store.value(key)); },
                         [spin, key](ConfigStore& store) { store.setValue(key, spin->value()); },
                         [spin, factory] { spin->setValue(factory); }});
}

// There is no separate factory value here: a reset uses the default held in the copied key.
void OptionBindings::bind(QAbstractSlider* slider, const IntKey& key) {
    bindings_.push_back({[slider, key](ConfigStore& store) { slider->setValue(store.value(key)); },
                         [slider, key](ConfigStore& store) { store.setValue(key, slider->value()); },
                         [slider, key] { slider->setValue(key.defaultValue); }});
}

void OptionBindings::bind(QComboBox* combo, const IntKey& key) {
    bindings_.push_back(
        {[combo, key](ConfigStore& store) { combo->setCurrentIndex(comboIndex(combo, store.value(key))); },
         [combo, key](ConfigStore& store) { store.setValue(key, combo->currentIndex()); },
         [combo, key] { combo->setCurrentIndex(comboIndex(combo, key.defaultValue)); }});
}

void OptionBindings::bind(QButtonGroup* group, const IntKey& key) {
    // checkedId is -1 when no button is checked, and std::max turns that into 0, so the stored
    // value is never negative.
    bindings_.push_back({[group, key](ConfigStore& store) { checkButton(group, store.value(key)); },
                         [group, key](ConfigStore& store) { store.setValue(key, std::max(group->checkedId(), 0)); },
                         [group, key] { checkButton(group, key.defaultValue); }});
}

void OptionBindings::bind(QLineEdit* edit, const StringKey& key) {
    // The store holds UTF-8: fromStdString and toStdString convert from and to it, and the key's
    // default is read as UTF-8 too.
    bindings_.push_back({[edit, key](ConfigStore& store) { edit->setText(QString::fromStdString(store.value(key))); },
                         [edit, key](ConfigStore& store) { store.setValue(key, edit->text().toStdString()); },
                         [edit, key] { edit->setText(QString::fromUtf8(key.defaultValue)); }});
}

// Setting a control can emit its change signals, so handlers may run while later controls still
// hold their old values; GeneratorPage::load guards against this.
void OptionBindings::load(ConfigStore& store) const {
    for (const Binding& binding : bindings_) binding.load(store);
}

void OptionBindings::save(ConfigStore& store) const {
    for (const Binding& binding : bindings_) binding.save(store);
}

// Resets the controls without touching the store; the factory values reach it only with a later
// save.
void OptionBindings::restoreDefaults() const {
    for (const Binding& binding : bindings_) binding.reset();
}

}  // namespace zord
