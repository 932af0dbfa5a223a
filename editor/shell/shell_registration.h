// Shell registration: the registry entries of the four shell handlers of the shell-extension module and of
// the ".gsr" file association, written to and removed from a RegistryHive. The association also puts its
// desktop side in place (desktop_association.h) when it is given the user's desktop folders.
//
// Make a fresh registrator for each step, as the options dialog does: registrators read the hive afresh and
// keep no state of their own. Failures come back as ShellError values (shellErrorText() in shell_messages.h
// words them); steps done before a failure stay done. For the running editor:
//
//   FileAssociation association(services.registry(), QCoreApplication::applicationFilePath().toStdString(),
//                               DesktopFolders::fromEnvironment());
//   ShellHandlerRegistrator infoTip(services.registry(), ShellHandler::InfoTip,
//                                   findShellExtensionModule(QCoreApplication::applicationDirPath().toStdString()));
#pragma once

#include "editor/shell/desktop_association.h"
#include "editor/shell/shell_error.h"

#include <optional>
#include <string>

namespace zord {

class RegistryHive;

// The shell-extension module: its full path and the short form of it that the server key holds.
struct ShellModule {
    std::string path;
    std::string shortPath;
    bool found() const { return !path.empty(); }
};

// Looks for the module "QXSE.DLL" in the program's folder, then in the system folder. The module is a
// Windows in-process server that no other platform can load, so elsewhere it is never found.
ShellModule findShellExtensionModule(const std::string& programFolder);

// The four shell handlers the module implements.
enum class ShellHandler { InfoTip, PropertySheet, Columns, ContextMenu };

// Registers or unregisters one handler of the module. Without the module it reports not registered and
// writes nothing.
class ShellHandlerRegistrator {
public:
    ShellHandlerRegistrator(RegistryHive& hive, ShellHandler handler, ShellModule module);

    bool moduleFound() const { return module_.found(); }
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    const std::string& clsid() const { return clsid_; }
    // "QXSE." + the handler's class name.
    std::string progId() const;
    // The key under the classes root that binds the handler to the shell (the CLSID appended where the
    // handler's key asks for it).
    std::string handlerKey() const;

    // The module was found and its server key CLSID\<clsid>\InprocServer32 exists.
    bool isRegistered();
    // Registers (true) or unregisters (false); nothing happens when the state is already the asked one.
    ShellError setRegistered(bool registered);

    struct Description;

private:
    ShellError registerServer();
    void unregisterServer();
    ShellError approveExtension();

    RegistryHive& hive_;
    const Description& handler_;
    std::string clsid_;
    ShellModule module_;
};

// What registering a module by its own entry points gives.
struct ComServerResult {
    bool succeeded = false;
    ShellError error;  // set when the module exists but could not be loaded or run
};
// Registers (or, with unregister, unregisters) a server module by its own entry points. A path without
// extension or a missing file fails without an error. This platform cannot load the module: an existing
// one fails with ServerLoad.
ComServerResult registerComServer(const std::string& path, bool unregister);

// The ".gsr" file association of the running editor: the registry entries and, when desktop folders are
// given, the desktop side of each part. A part counts as registered only when both are in place.
class FileAssociation {
public:
    // editorPath: the editor's full path. desktop: the user's desktop folders; nothing for the registry
    // entries alone.
    FileAssociation(RegistryHive& hive, std::string editorPath, std::optional<DesktopFolders> desktop);

    // The editor's file name without extension, "." and "3DGSQxPack".
    const std::string& progId() const { return progId_; }

    bool isPartRegistered(AssociationPart part);
    // Registers (true) or unregisters (false) one part. Registering a part already in place changes
    // nothing; unregistering removes what is left of the part, in the registry and on the desktop.
    ShellError setPartRegistered(bool registered, AssociationPart part);
    // The three parts in the order icon, open, new; stops at the first failure.
    ShellError setRegistered(bool registered);

private:
    bool hivePartRegistered(AssociationPart part);
    ShellError writeHivePart(AssociationPart part);
    void removeHivePart(AssociationPart part);

    RegistryHive& hive_;
    std::string editorPath_;
    std::string progId_;
    std::optional<DesktopAssociation> desktop_;
};

}  // namespace zord
