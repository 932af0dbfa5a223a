/*
 * Writes and removes the registry entries of the shell handlers and of the ".gsr" association
 * through a RegistryHive. ShellHandlerRegistrator takes its key names from a fixed table and
 * touches the hive only when it was given a found module; findShellExtensionModule() returns an
 * empty one here, so a registrator built from its result changes nothing. FileAssociation works
 * part by part: the optional desktop side is installed, and also removed, before the registry side
 * of the same part. What is registered is asked of the hive and the desktop again on each call,
 * and writing stops at the first failure.
 */
#include "shell_registration.h"

#include "editor/shell/registry.h"

#include <array>
#include <filesystem>
#include <utility>

namespace zord {

// The fixed strings of one handler. The registrator keeps a reference to its row, so rows must
// live as long as the program does.
struct ShellHandlerRegistrator::Description {
    const char* handlerKey;
    const char* clsid;
    // Becomes part of a registry key: "TInfoTipHook" gives the ProgID "QXSE.TInfoTipHook". Another
    // spelling would no longer match entries already written.
    const char* className;
    const char* description;
    // True where the handler key holds one subkey per CLSID: handlerKey() then gives
    // "Folder\shellex\ColumnHandlers\{79ABE8F2-...}" and leaves the shared parent to other
    // programs.
    bool appendClsid;
    const char* secondHandlerKey;  // bound as well (the context menu on folders); null for none
};

namespace {

constexpr auto kClassesRoot = RegistryRoot::ClassesRoot;
constexpr const char* kModuleName = "QXSE";
constexpr const char* kModuleFileName = "QXSE.DLL";
constexpr const char* kThreadingModel = "Apartment";
constexpr const char* kApprovedKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// Indexed by the value of ShellHandler, so the rows must stay in the enum's order: InfoTip is row
// 0, ContextMenu row 3. describe() does not check the range.
const std::array<ShellHandlerRegistrator::Description, 4> kHandlers{{
    {".gsr\\ShellEx\\{00021500-0000-0000-C000-000000000046}", "{336F7222-F6B7-4AC6-9B90-B58243123D65}", "TInfoTipHook",
     "3DGS ZORD Tool Info Tip", false, nullptr},
    {"*\\ShellEx\\PropertySheetHandlers\\ZORDTool", "{26F8E94F-D1B0-436C-A05D-52289FBA4B02}", "TPropertySheetHook",
     "3DGS ZORD Tool Property Sheet", false, nullptr},
    {"Folder\\shellex\\ColumnHandlers", "{79ABE8F2-93A7-489F-B994-F5F21E15DE9E}", "TColunnHook",
     "3DGS ZORD Tool Additional Columns", true, nullptr},
    {"*\\ShellEx\\ContextMenuHandlers\\ZORDTool", "{ABEF1B4A-9EB1-48AB-8E2A-E8E2025EA0EA}", "TContextMenuHook",
     "3DGS ZORD Tool ContextMenu", false, "Folder\\ShellEx\\ContextMenuHandlers\\ZORDTool"},
}};

const ShellHandlerRegistrator::Description& describe(ShellHandler handler) {
    return kHandlers[static_cast<std::size_t>(handler)];
}

// Sets one string value, creating the key; a failure names the key.
ShellError writeString(RegistryHive& hive, RegistryRoot root, const std::string& key, std::string_view name,
                       std::string_view value, ShellErrorKind failure = ShellErrorKind::RegistryWrite) {
    if (hive.writeValue(root, key, name, value)) return {};
    return shellError(failure, std::string(registryRootName(root)) + "\\" + key);
}

std::string clsidKey(const std::string& clsid) {
    return "CLSID\\" + clsid;
}

}  // namespace

ShellModule findShellExtensionModule(const std::string& programFolder) {
    // The module is a Windows in-process server: the program's folder and the system folder never hold
    // one that this platform could load, so it counts as not found, whatever lies there.
    (void)programFolder;
    (void)kModuleFileName;
    return {};
}

ComServerResult registerComServer(const std::string& path, bool unregister) {
    (void)unregister;
    const std::filesystem::path file(path);
    std::error_code ignored;
    // The error_code overload makes a path that cannot be examined count as missing instead of
    // throwing.
    if (!file.has_extension() || !std::filesystem::is_regular_file(file, ignored)) return {};
    // The module's entry points are those of a Windows in-process server: nothing here can call them.
    return {false, shellError(ShellErrorKind::ServerLoad, path)};
}

// --- Shell handlers ---

ShellHandlerRegistrator::ShellHandlerRegistrator(RegistryHive& hive, ShellHandler handler, ShellModule module)
    : hive_(hive), handler_(describe(handler)), clsid_(handler_.clsid), module_(std::move(module)) {}

std::string ShellHandlerRegistrator::progId() const {
    return std::string(kModuleName) + "." + handler_.className;
}

std::string ShellHandlerRegistrator::handlerKey() const {
    std::string key = handler_.handlerKey;
    if (handler_.appendClsid) key += "\\" + clsid();
    return key;
}

bool ShellHandlerRegistrator::isRegistered() {
    return module_.found() && hive_.keyExists(kClassesRoot, clsidKey(clsid()) + "\\InprocServer32");
}

// Registering writes the server entries first and the keys that bind the handler to the shell
// after them, so no binding names a CLSID whose server is not yet there. Unregistering goes the
// other way round, bindings first. Results of the deletions are not passed on: unregistering
// returns no error.
ShellError ShellHandlerRegistrator::setRegistered(bool registered) {
    if (!module_.found() || registered == isRegistered()) return {};
    if (registered) {
        if (auto error = registerServer()) return error;
        if (auto error = writeString(hive_, kClassesRoot, handlerKey(), "", clsid())) return error;
        if (auto error = approveExtension()) return error;
        if (handler_.secondHandlerKey) return writeString(hive_, kClassesRoot, handler_.secondHandlerKey, "", clsid());
        return {};
    }
    // Handler keys go one at a time: a key that other handlers still use keeps them.
    if (handler_.secondHandlerKey) hive_.deleteKey(kClassesRoot, handler_.secondHandlerKey);
    hive_.deleteKey(kClassesRoot, handlerKey());
    unregisterServer();
    return {};
}

// Writes the server and its ProgID so that each leads to the other: CLSID\<clsid>\ProgID holds the
// ProgID, and <progid>\Clsid holds the CLSID. The first value that fails ends the loop and its key
// is the one reported.
ShellError ShellHandlerRegistrator::registerServer() {
    const std::string server = clsidKey(clsid());
    const std::string progid = progId();
    for (const auto& [key, name, value] : std::initializer_list<std::array<std::string, 3>>{
             {server, "", handler_.description},
             {server + "\\InprocServer32", "", module_.shortPath},
             {server + "\\InprocServer32", "ThreadingModel", kThreadingModel},
             {progid, "", handler_.description},
             {progid + "\\Clsid", "", clsid()},
             {server + "\\ProgID", "", progid},
         }) {
        if (auto error = writeString(hive_, kClassesRoot, key, name, value)) return error;
    }
    return {};
}

void ShellHandlerRegistrator::unregisterServer() {
    const std::string server = clsidKey(clsid());
    // Subkeys come before the keys that hold them, because deleteKey() is used here for one key at
    // a time: InprocServer32 and ProgID go before CLSID\<clsid>, Clsid before the ProgID key.
    for (const std::string& key :
         {server + "\\ProgID", progId() + "\\Clsid", progId(), server + "\\InprocServer32", server})
        hive_.deleteKey(kClassesRoot, key);
}

// The approval is a value named by the CLSID in one key shared by all shell extensions, under the
// local machine root and not the classes root. It has its own error kind, so a refusal there can
// be told from one in the classes root.
ShellError ShellHandlerRegistrator::approveExtension() {
    return writeString(hive_, RegistryRoot::LocalMachine, kApprovedKey, clsid(), handler_.description,
                       ShellErrorKind::ApprovalWrite);
}

// --- File association ---

namespace {

constexpr const char* kAssociationClassName = "3DGSQxPack";
constexpr const char* kAssociationDescription = "3DGS Custom Resource";
constexpr const char* kExtensionKey = ".gsr";
constexpr const char* kShellNewKey = ".gsr\\ShellNew";
// The package icon is the editor's second icon group.
constexpr const char* kPackageIconIndex = ",1";

}  // namespace

FileAssociation::FileAssociation(RegistryHive& hive, std::string editorPath, std::optional<DesktopFolders> desktop)
    : hive_(hive), editorPath_(std::move(editorPath)) {
    // Only the last extension is cut: "/opt/zord/editor.bin" gives "editor.3DGSQxPack", and
    // "zord-1.2" gives "zord-1.3DGSQxPack". The ProgID follows the file name, so entries written
    // under another name of the editor are not found by this object.
    progId_ = std::filesystem::path(editorPath_).stem().string() + "." + kAssociationClassName;
    // Takes the member, since the parameter editorPath was moved from in the initializer list.
    if (desktop) desktop_.emplace(std::move(*desktop), editorPath_);
}

bool FileAssociation::hivePartRegistered(AssociationPart part) {
    if (part == AssociationPart::ContextMenu) return true;  // the registry holds nothing of it
    // The two shared keys are the base of each part: without either of them no part counts, even
    // if its own key exists.
    if (!hive_.keyExists(kClassesRoot, kExtensionKey) || !hive_.keyExists(kClassesRoot, progId_)) return false;
    switch (part) {
        case AssociationPart::Icon:
            return hive_.keyExists(kClassesRoot, progId_ + "\\DefaultIcon");
        case AssociationPart::Open:
            return hive_.keyExists(kClassesRoot, progId_ + "\\Shell\\Open\\Command");
        case AssociationPart::ShellNew:
            return hive_.keyExists(kClassesRoot, kShellNewKey);
        case AssociationPart::ContextMenu:
            break;
    }
    return false;
}

// The context menu lives on the desktop side alone, so without desktop folders it is never
// registered. For the other parts the registry alone decides when there are no desktop folders.
bool FileAssociation::isPartRegistered(AssociationPart part) {
    if (part == AssociationPart::ContextMenu) return desktop_ && desktop_->isInstalled(part);
    return hivePartRegistered(part) && (!desktop_ || desktop_->isInstalled(part));
}

// The extension key and the ProgID key are written again with each part, so a part can be
// registered alone and in any order. They come first because the part's own key means nothing
// without them.
ShellError FileAssociation::writeHivePart(AssociationPart part) {
    if (part == AssociationPart::ContextMenu) return {};
    if (auto error = writeString(hive_, kClassesRoot, kExtensionKey, "", progId_)) return error;
    if (auto error = writeString(hive_, kClassesRoot, progId_, "", kAssociationDescription)) return error;
    // The quotes keep a path with spaces one argument: the open command becomes "/opt/my
    // apps/editor" "%1", both halves quoted.
    const std::string quotedEditor = "\"" + editorPath_ + "\"";
    switch (part) {
        case AssociationPart::Icon:
            return writeString(hive_, kClassesRoot, progId_ + "\\DefaultIcon", "", editorPath_ + kPackageIconIndex);
        case AssociationPart::Open:
            return writeString(hive_, kClassesRoot, progId_ + "\\Shell\\Open\\Command", "", quotedEditor + " \"%1\"");
        case AssociationPart::ShellNew:
            return writeString(hive_, kClassesRoot, kShellNewKey, "Command", quotedEditor + "  /N \"%1\"");
        case AssociationPart::ContextMenu:
            break;
    }
    return {};
}

// Removes the part's own key, then the association if nothing is left under it. With Icon and Open
// registered, removing Icon leaves the ProgID's Shell key, so the association stays; removing Open
// next leaves no subkey and both shared keys go. An info tip handler under ".gsr\ShellEx" keeps
// them both.
void FileAssociation::removeHivePart(AssociationPart part) {
    if (part == AssociationPart::ContextMenu) return;
    switch (part) {
        case AssociationPart::Icon:
            hive_.deleteTree(kClassesRoot, progId_ + "\\DefaultIcon");
            break;
        case AssociationPart::Open:
            // Deleted from Shell down: removing only Open\Command would leave a subkey that keeps
            // the association alive.
            hive_.deleteTree(kClassesRoot, progId_ + "\\Shell");
            break;
        case AssociationPart::ShellNew:
            hive_.deleteTree(kClassesRoot, kShellNewKey);
            break;
        case AssociationPart::ContextMenu:
            break;
    }
    // The association itself goes with its last part, unless something else (a shell handler) hangs on it.
    if (!hive_.hasSubkeys(kClassesRoot, progId_) && !hive_.hasSubkeys(kClassesRoot, kExtensionKey)) {
        hive_.deleteTree(kClassesRoot, progId_);
        hive_.deleteTree(kClassesRoot, kExtensionKey);
    }
}

ShellError FileAssociation::setPartRegistered(bool registered, AssociationPart part) {
    if (registered) {
        if (isPartRegistered(part)) return {};
        // The desktop side first: a home that cannot take it leaves the registry as it was.
        const bool desktopWasThere = !desktop_ || desktop_->hasAnyOf(part);
        if (desktop_) {
            if (auto error = desktop_->install(part)) return error;
        }
        auto error = writeHivePart(part);
        // Takes back only what this call added: if anything of the part was on the desktop before,
        // it stays. Without a desktop side desktopWasThere is true, which also keeps desktop_ from
        // being used while empty. The caller gets the registry's error, not the outcome of this
        // removal.
        if (error && !desktopWasThere) desktop_->remove(part);
        return error;
    }
    ShellError desktopError;
    // Asks for any trace, not for a complete installation, so a half-installed part is cleaned up
    // too.
    if (desktop_ && desktop_->hasAnyOf(part)) {
        desktopError = desktop_->remove(part);
        // Someone else's file is left and reported; anything else stops before the registry changes.
        if (desktopError && desktopError.kind != ShellErrorKind::ForeignFile) return desktopError;
    }
    if (part != AssociationPart::ContextMenu && hivePartRegistered(part)) removeHivePart(part);
    // After a ForeignFile the registry side is already gone, so an error returned here does not
    // mean that nothing changed.
    return desktopError;
}

// The context menu part is not included; it needs its own setPartRegistered() call.
ShellError FileAssociation::setRegistered(bool registered) {
    for (auto part : {AssociationPart::Icon, AssociationPart::Open, AssociationPart::ShellNew}) {
        if (auto error = setPartRegistered(registered, part)) return error;
    }
    return {};
}

}  // namespace zord
