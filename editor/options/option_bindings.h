// OptionBindings: controls tied to configuration keys. Each binding loads its control from the key (with the
// key's default, clamped into the key's range and the control's own), writes the control back to the key and
// sets the control to its factory value. The dialog keeps one set per step of its OK order.
#pragma once

#include "editor/config/config_keys.h"

#include <functional>
#include <vector>

class QAbstractButton;
class QAbstractSlider;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidgetItem;
class QSpinBox;

namespace zord {

class ConfigStore;

class OptionBindings {
public:
    // A check box, or a checkable item of a check list.
    void bind(QAbstractButton* box, const BoolKey& key, bool factory);
    void bind(QAbstractButton* box, const BoolKey& key) { bind(box, key, key.defaultValue); }
    void bind(QListWidgetItem* item, const BoolKey& key, bool factory);
    // Integer controls: the value shown is clamped into the key's range, then into the control's.
    void bind(QSpinBox* spin, const IntKey& key, int factory);
    void bind(QSpinBox* spin, const IntKey& key) { bind(spin, key, key.defaultValue); }
    void bind(QSpinBox* spin, const NumberKey& key, int factory);
    void bind(QAbstractSlider* slider, const IntKey& key);
    // A combo's item index, or the id of the checked button of a radio group.
    void bind(QComboBox* combo, const IntKey& key);
    void bind(QButtonGroup* group, const IntKey& key);
    void bind(QLineEdit* edit, const StringKey& key);

    void load(ConfigStore& store) const;
    void save(ConfigStore& store) const;
    void restoreDefaults() const;

private:
    struct Binding {
        std::function<void(ConfigStore&)> load;
        std::function<void(ConfigStore&)> save;
        std::function<void()> reset;
    };
    std::vector<Binding> bindings_;
};

}  // namespace zord
