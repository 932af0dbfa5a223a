/*
 * Turns the dialog's state into an add request, and the stored configuration into the dialog's
 * starting state. Lists shown in one edit field travel as comma text: joinCommaText writes it and
 * splitCommaText reads it back. The exclusions typed in the dialog go through splitMaskList
 * instead, where a last comma adds an empty item; in splitCommaText it adds none.
 */
#include "add_request.h"

#include "masks.h"
#include "editor/config/settings_access.h"

#include <algorithm>

namespace zord {

void applyAddChoices(const AddChoices& choices, AddRequest& settings) {
    std::string root = choices.folder;
    // An empty folder gives "/", "/work" gives "/work/", and "/work/" stays as it is.
    if (root.empty() || root.back() != '/') root += '/';
    settings.rootFolder = root;
    settings.level = std::clamp(choices.level, 0, 9);
    // The request may still hold the bits of an earlier add, so they are cleared before the new
    // ones are set. AddMode::Add is the state with no mode bit.
    settings.options &= ~(AddRecurseDirs | AddMove | AddFreshen | AddUpdate);
    if (choices.recurse) settings.options |= AddRecurseDirs;
    switch (choices.mode) {
        case AddMode::Move:
            settings.options |= AddMove;
            break;
        case AddMode::Freshen:
            settings.options |= AddFreshen;
            break;
        case AddMode::Update:
            settings.options |= AddUpdate;
            break;
        case AddMode::Add:
            break;
    }
    settings.storedKinds = choices.storedKinds;
    // The custom text counts only while its kind is ticked; otherwise the field is emptied, so no
    // suffixes of an earlier add remain.
    settings.customStoredSuffixes =
        choices.storedKinds.test(qx::kCustomSuffixKind) ? choices.customStored : std::string();
    settings.excluded = splitMaskList(choices.excluded);
    settings.files.clear();
    for (const SelectedItem& item : choices.selection)
        settings.files.push_back(item.isDirectory ? item.name + "/*.*" : item.name);
}

AddDialogPreset loadAddDialogPreset(SettingsAccess& settings) {
    AddDialogPreset preset;
    preset.saveVisited = settings.value(keys::HistoryAddSaveLastVisited);
    preset.defaultFolder = settings.value(keys::HistoryAddDefaultFolder);
    preset.level = settings.value(keys::AddLevel);
    preset.mode = static_cast<AddMode>(settings.value(keys::AddMode));
    for (int i = 0; i < qx::kStoredSuffixKindCount; ++i) preset.storedKinds.set(i, settings.value(storeFilesKey(i)));
    std::vector<std::string> list;
    if (settings.readList(keys::AddCustomStoreFiles, list)) preset.customStored = joinCommaText(list);
    // Both reads share this list, so the second one must start empty.
    list.clear();
    if (settings.readList(keys::AddCustomExcludedFiles, list)) preset.customExcluded = joinCommaText(list);
    preset.recurse = settings.value(keys::AddRecurseDirs);
    return preset;
}

std::string joinCommaText(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) text += ',';
        const std::string& item = items[i];
        // Empty items need the quotes too: {"a", ""} becomes a,"" because a bare a, would be read
        // back as one item.
        const bool quote = item.empty() || std::any_of(item.begin(), item.end(), [](char c) {
                               return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"';
                           });
        if (!quote) {
            text += item;
            continue;
        }
        text += '"';
        for (char c : item) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

std::vector<std::string> splitCommaText(std::string_view text) {
    std::vector<std::string> items;
    std::size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ') ++at;
    };
    skipBlanks();
    while (at < text.size()) {
        std::string item;
        if (text[at] == '"') {
            // An unclosed quote takes the whole rest of the text, blanks and commas included.
            for (++at; at < text.size(); ++at) {
                if (text[at] != '"') {
                    item += text[at];
                } else if (at + 1 < text.size() && text[at + 1] == '"') {
                    // One quote is kept of the two; this step and the loop's own pass both.
                    item += '"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
        } else {
            while (at < text.size() && static_cast<unsigned char>(text[at]) > ' ' && text[at] != ',')
                item += text[at++];
        }
        items.push_back(std::move(item));
        skipBlanks();
        // The comma is optional after an item: "a b" and "a,b" both give two items, while "a,,b"
        // gives an empty one in between.
        if (at < text.size() && text[at] == ',') {
            ++at;
            skipBlanks();
        }
    }
    return items;
}

}  // namespace zord
