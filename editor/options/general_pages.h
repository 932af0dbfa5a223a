// The General, Visual, File List, Toolbar and Confirmation pages: the quick action, the language, hints, the
// file list's look and sort column, the toolbar and which commands ask first.
#pragma once

#include "editor/options/options_context.h"
#include "editor/options/options_page_group.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QSpinBox;

namespace zord {

class GeneralPages : public OptionsPageGroup {
public:
    GeneralPages(OptionsPageSite& site, const OptionsLanguages& languages, const OptionsMainWindow& mainWindow,
                 QObject* parent);

    void load(ConfigStore& store) override;
    void save(ConfigStore& store) override;
    void restoreDefaults() override;

    QComboBox* quickActionCombo = nullptr;
    QComboBox* languageCombo = nullptr;
    QCheckBox* showHintBox = nullptr;
    QSpinBox* pauseHintSpin = nullptr;
    QComboBox* arrangementCombo = nullptr;
    QCheckBox* autoArrangeBox = nullptr;
    QCheckBox* wordWrapBox = nullptr;
    QComboBox* viewStyleCombo = nullptr;
    QComboBox* sortColumnCombo = nullptr;
    QCheckBox* gridLinesBox = nullptr;
    QCheckBox* rowColoringBox = nullptr;
    QCheckBox* groupByTypeBox = nullptr;
    QCheckBox* showToolbarBox = nullptr;
    // One checkable item per confirmation key.
    QListWidget* confirmationList = nullptr;

private:
    void buildGeneralPage();
    void buildVisualPage();
    void buildFileListPage();
    void buildConfirmationPage();
    void selectLanguage(const QString& code);

    const OptionsLanguages& languages_;
    const OptionsMainWindow& mainWindow_;
};

}  // namespace zord
