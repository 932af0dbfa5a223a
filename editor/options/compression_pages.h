// The Compression, Add and Extract pages: the level, the add mode, the kinds of files stored without
// compression, the exclusions, recursion, the extract mode and overwriting.
#pragma once

#include "editor/options/options_page_group.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSlider;

namespace zord {

class CompressionPages : public OptionsPageGroup {
public:
    CompressionPages(OptionsPageSite& site, QObject* parent);

    void load(ConfigStore& store) override;
    void save(ConfigStore& store) override;
    void restoreDefaults() override;

    QSlider* levelSlider = nullptr;
    // The mode groups' button ids are the values of their keys.
    QButtonGroup* addModeChoice = nullptr;
    std::array<QCheckBox*, 27> storeBoxes{};  // the stored-suffix kinds in their key order
    QLineEdit* customStoreEdit = nullptr;
    QLineEdit* excludeEdit = nullptr;
    QCheckBox* recurseBox = nullptr;
    QButtonGroup* extractModeChoice = nullptr;
    QCheckBox* overwriteBox = nullptr;

private:
    void buildCompressionPage();
    void buildAddPage();
    void buildStoredKinds();
    void buildExclusions();
    void buildExtractPage();
};

}  // namespace zord
