// OptionsPageGroup: the controls of a few related pages of the options dialog, the keys they are bound to and
// the controls that act at once. The dialog owns the tree, the stack of pages and OK, Cancel and Defaults; each
// group fills its pages and answers for loading, writing and resetting its controls.
#pragma once

#include "editor/options/option_bindings.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLayout;
class QSlider;
class QSpinBox;
class QWidget;

namespace zord {

class ConfigStore;

// The object name of each page's caption label.
inline constexpr char kPageCaptionName[] = "pageCaptionLabel";

// What a group needs of the dialog it sits in.
class OptionsPageSite {
public:
    virtual ~OptionsPageSite() = default;
    // The widget of a page: its caption on top, then what the groups add.
    virtual QWidget* page(int index) const = 0;
    // Draws a node of the tree greyed (its page unavailable) or normal.
    virtual void setNodeGreyed(int page, bool greyed) = 0;
    // Calls `apply` now and again whenever the language changes.
    virtual void translated(std::function<void()> apply) = 0;
};

class OptionsPageGroup : public QObject {
public:
    OptionsPageGroup(OptionsPageSite& site, QObject* parent);

    // From the store into the controls, from the controls into the store (on OK), and the controls (not the
    // store) to their factory values. By default the group's bindings do all three.
    virtual void load(ConfigStore& store);
    virtual void save(ConfigStore& store);
    virtual void restoreDefaults();
    // A page of this group was selected in the tree.
    virtual void pageShown(int /*page*/) {}
    // The texts were translated again.
    virtual void retranslated() {}

protected:
    QWidget* page(int index) const { return site_.page(index); }
    void translated(std::function<void()> apply) { site_.translated(std::move(apply)); }
    void setNodeGreyed(int index, bool greyed) { site_.setNodeGreyed(index, greyed); }

    // Controls put under a page's caption, their texts translated with the page.
    void addToPage(int index, QLayout* content);
    void addToPage(int index, QWidget* content);
    QLabel* addLabel(int index, const char* text);
    QCheckBox* addCheckBox(int index, const char* text);
    // A group of radio buttons in `columns` columns inside `box`; a button's id is its position.
    QButtonGroup* addRadioButtons(QGroupBox* box, std::initializer_list<const char*> items, int columns);
    // A "Default mode" group of radio buttons on a page, with its hint.
    QButtonGroup* addModeGroup(int index, std::initializer_list<const char*> items, int columns,
                               std::function<QString()> hint);

    OptionBindings bindings_;

private:
    OptionsPageSite& site_;
};

// A horizontal slider with ticks below, and a spin box of its own width.
QSlider* makeTrackBar(QWidget* parent, const char* name, int low, int high);
QSpinBox* makeSpinBox(QWidget* parent, const char* name, int low, int high);

// A hint of several lines, each translated, joined by line ends.
QString joinedHint(const char* const* lines, std::size_t count);
template <std::size_t N>
QString joinedHint(const char* const (&lines)[N]) {
    return joinedHint(lines, N);
}

}  // namespace zord
