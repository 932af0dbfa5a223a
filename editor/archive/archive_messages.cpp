/*
 * Turns an ArchiveError into the sentence shown to the user. The steps are divided among four
 * functions by kind of operation, and each answers an empty string for a step that is not its own;
 * archiveErrorText() tries them in turn until one answers. Texts about a cause are built
 * separately and set into the sentence. Names, paths and system messages pass through q() on the
 * way, while the wording comes from tx(). Nothing here keeps state.
 */
#include "editor/archive/archive_messages.h"

#include "editor/ui/translate.h"
#include "package/conventions.h"

namespace zord {

namespace {

// Names, paths and details as a message shows them: a control character in a name (a line feed that would
// start a line of its own) is shown escaped.
QString q(const std::string& text) {
    // fromStdString() reads the bytes as UTF-8. Every text that comes from outside has to pass
    // here before it is set into a message.
    return QString::fromStdString(qx::printableName(text));
}

// These are fragments, in lower case and without a full stop, because they end another sentence.
// TooShort under ReadDirectory reads "The file a.zip is not a readable ZIP archive: the file is
// too short to be a ZIP archive."
QString directoryProblemText(DirectoryProblem problem) {
    // There is no default, so a compiler that warns about unhandled enum values points out a new
    // problem that has no text. The return after the switch serves values outside the enum.
    switch (problem) {
        case DirectoryProblem::None:
            return {};
        case DirectoryProblem::TooShort:
            return tx("the file is too short to be a ZIP archive");
        case DirectoryProblem::Unreadable:
            return tx("the file cannot be read");
        case DirectoryProblem::NoEndRecord:
            return tx("no end of central directory record was found");
        case DirectoryProblem::Spanned:
            return tx("spanned archives are not supported");
        case DirectoryProblem::Zip64EndDamaged:
            return tx("the ZIP64 end record is damaged");
        case DirectoryProblem::CentralOutside:
            return tx("the central directory lies outside the file");
        case DirectoryProblem::CountMismatch:
            return tx("the entry count does not fit the central directory");
        case DirectoryProblem::CentralUnreadable:
            return tx("the central directory cannot be read");
        case DirectoryProblem::CentralDamaged:
            return tx("the central directory is damaged");
        case DirectoryProblem::EntryOutside:
            return tx("an entry lies outside the archive");
        case DirectoryProblem::NotRegularFile:
            return tx("it is a folder, a device or a pipe, not a file");
        case DirectoryProblem::EntriesOverlap:
            return tx("entries of the archive overlap");
    }
    return {};
}

// The detail after "...: ".
QString detailText(const ErrorDetail& detail) {
    // The cause decides which field of the detail is read: system, directoryProblem or text. The
    // others are not looked at.
    switch (detail.cause) {
        case ErrorCause::None:
            return {};
        case ErrorCause::System:
            return q(detail.system.message());
        case ErrorCause::ReaderReason:
            return directoryProblemText(detail.directoryProblem);
        case ErrorCause::DamagedEntry:
            return tx("the entry %1 is damaged").arg(q(detail.text));
        case ErrorCause::UnreadablePackage:
            return tx("the package cannot be read");
    }
    return {};
}

QString packageText(const ArchiveError& e) {
    // Escaped once for all cases, which should use s and not e.subject. The other names in an
    // error, e.name and e.other, need a q() of their own.
    const QString s = q(e.subject);
    switch (e.step) {
        case ArchiveStep::OpenPackage:
            // Both values go into one arg() call, which fills the places in a single pass. With
            // chained calls, a package named "a%2.zip" would have the %2 in its own name replaced
            // by the detail.
            return tx("Cannot open the package %1: %2").arg(s, detailText(e.detail));
        case ArchiveStep::ReadDirectory:
            // This sentence brings its own full stop after the detail, unlike the other texts here
            // that end in one.
            return tx("The file %1 is not a readable ZIP archive: %2.").arg(s, detailText(e.detail));
        case ArchiveStep::PackageMissing:
            return tx("The package %1 does not exist.").arg(s);
        case ArchiveStep::WritePackage:
            return tx("Cannot write the package %1: %2").arg(s, detailText(e.detail));
        case ArchiveStep::CommentTooLong:
            return tx("The archive comment is too long.");
        case ArchiveStep::CommentNotArchive:
            return tx("The file %1 is not a readable ZIP archive; its comment was not written.").arg(s);
        case ArchiveStep::CommentRead:
            return tx("Cannot read the package %1.").arg(s);
        case ArchiveStep::CommentWrite:
            return tx("Cannot write the comment of the package %1: %2").arg(s, detailText(e.detail));
        case ArchiveStep::DeleteNotArchive:
            return tx("The file %1 is not a readable ZIP archive; nothing was deleted.").arg(s);
        case ArchiveStep::DeleteNothingFound:
            return tx("No entries to delete were found.");
        case ArchiveStep::DeleteRewrite:
            return tx("Cannot delete from the package %1: %2").arg(s, detailText(e.detail));
        case ArchiveStep::DeleteCancelled:
            return tx("The delete was cancelled; the package is unchanged.");
        case ArchiveStep::RenameUnreadable:
            return tx("The package %1 cannot be read; nothing was renamed.").arg(s);
        case ArchiveStep::RenameEntryMissing:
            return tx("The entry %1 was not found.").arg(s);
        case ArchiveStep::RenameBadName:
            return tx("The name \"%1\" cannot be an entry name.").arg(s);
        case ArchiveStep::RenameNameTaken:
            return tx("An entry named %1 already exists.").arg(s);
        case ArchiveStep::RenameRewrite:
            return tx("Cannot rename in the package %1: %2").arg(s, detailText(e.detail));
        case ArchiveStep::RenameCancelled:
            return tx("The rename was cancelled; the package is unchanged.");
        // Empty means "not a step of this group", and archiveErrorText() relies on it. The default
        // also keeps the compiler quiet about steps not listed, so a new ArchiveStep has to be
        // added to one of the four functions by hand or it shows no text.
        default:
            return {};
    }
}

QString extractText(const ArchiveError& e) {
    const QString s = q(e.subject);
    switch (e.step) {
        case ArchiveStep::ExtractNotArchive:
            return tx("The file %1 is not a readable ZIP archive.").arg(s);
        // The subject is the destination folder here, not an entry.
        case ArchiveStep::ExtractFolder:
            return tx("The folder %1 does not exist and cannot be created.").arg(s);
        case ArchiveStep::ExtractNoUsableName:
            return tx("The entry %1 has no usable file name; it was not extracted.").arg(s);
        case ArchiveStep::ExtractControlName:
            return tx("The entry %1 has a control character in its name; it was not extracted.").arg(s);
        case ArchiveStep::ExtractNameReduced:
            // The second name is the one targetOf() put into the note: the path the entry is
            // really written to.
            return tx("The entry %1 points outside the destination; it is extracted as %2.").arg(s, q(e.name));
        case ArchiveStep::ExtractOutside:
            return tx("The entry %1 would be written outside the destination; it was not extracted.").arg(s);
        case ArchiveStep::ExtractOntoFolder:
            return tx("Cannot extract %1: a folder of that name exists.").arg(s);
        case ArchiveStep::ExtractDamagedEntry:
            return tx("The entry %1 is damaged.").arg(s);
        // The subject is the full path of the target on disk, while most steps of this group carry
        // the entry's name.
        case ArchiveStep::ExtractWrite:
            return tx("Cannot write %1: %2").arg(s, detailText(e.detail));
        case ArchiveStep::ExtractUnsupported:
            return tx("The entry %1 uses a compression method that cannot be read.").arg(s);
        case ArchiveStep::ExtractRead:
            return tx("Cannot read the entry %1 from the package.").arg(s);
        case ArchiveStep::ExtractCancelled:
            return tx("The extract was cancelled.");
        case ArchiveStep::TestCheckFailed:
            // Names both causes because keepDecoded() sends this step for a wrong checksum and for
            // undecodable data alike.
            return tx("The entry %1 failed its check (wrong password or damaged data).").arg(s);
        case ArchiveStep::TestCancelled:
            return tx("The test was cancelled.");
        default:
            return {};
    }
}

QString addText(const ArchiveError& e) {
    const QString s = q(e.subject);
    switch (e.step) {
        case ArchiveStep::AddNoPackage:
            return tx("No package is open.");
        case ArchiveStep::AddNotArchive:
            return tx("The file %1 is not a readable ZIP archive; nothing was added to it.").arg(s);
        case ArchiveStep::AddBadName:
            return tx("The file %1 was not added: its name cannot be an entry name.").arg(s);
        case ArchiveStep::AddDuplicate:
            // One step serves two cases, and the arguments change order with the sentence. With
            // subject b/x.txt, other a/x.txt and name x.txt, the error reads "The files a/x.txt
            // and b/x.txt would both be the entry x.txt." The note says that b/x.txt was not added
            // because x.txt is added from a/x.txt.
            if (!e.isNote())
                return tx("The files %1 and %2 would both be the entry %3.").arg(q(e.other), s, q(e.name));
            return tx("The file %1 was not added: an entry named %2 is added from %3.").arg(s, q(e.name), q(e.other));
        case ArchiveStep::AddCannotRead:
            return tx("Cannot read the file %1: %2").arg(s, detailText(e.detail));
        case ArchiveStep::AddFileMissing:
            return tx("The file %1 was not found.").arg(s);
        case ArchiveStep::AddFolderMissing:
            return tx("The folder %1 was not found.").arg(s);
        case ArchiveStep::AddFolderRead:
            return tx("Cannot read the folder %1: %2").arg(s, detailText(e.detail));
        case ArchiveStep::AddNothingFound:
            return tx("No files to add were found.");
        case ArchiveStep::AddCopy:
            return tx("Cannot copy from the package %1: %2").arg(s, detailText(e.detail));
        case ArchiveStep::AddWriteSizes:
            return tx("Cannot write the package %1.").arg(s);
        case ArchiveStep::AddOpenFile:
            return tx("Cannot open the file %1: %2").arg(s, detailText(e.detail));
        case ArchiveStep::AddOpenLarge:
            return tx("Cannot open the file %1.").arg(s);
        case ArchiveStep::AddFileChanged:
            return tx("The file %1 changed or could not be read while it was added").arg(s);
        case ArchiveStep::AddLargeChanged:
            return tx("The file %1 changed while it was added; it was skipped.").arg(s);
        case ArchiveStep::AddMoveDelete:
            return tx("The file %1 was added but could not be deleted: %2").arg(s, detailText(e.detail));
        case ArchiveStep::AddCancelled:
            return tx("The add was cancelled; the package is unchanged.");
        default:
            return {};
    }
}

// Why a package was not rewritten before anything was written.
QString rewriteRefusalText(const ArchiveError& e) {
    const QString s = q(e.subject);
    switch (e.step) {
        case ArchiveStep::PackageLocked:
            // The two literals are joined by the compiler into one text, so a translation has to
            // match the whole of it.
            return tx("The package %1 is being changed by another program; it was not changed. Try again when the "
                      "other program has finished.")
                .arg(s);
        case ArchiveStep::PackageReadOnly:
            return tx("Could not create output file (%1): the package is read-only.").arg(s);
        default:
            return {};
    }
}

}  // namespace

// For AddCopy the first two functions give nothing, addText() answers and the last is not called.
// Each step has its text in just one group, so the order of the calls does not change the result;
// a step listed in two would get the text of the earlier one. A step in none of them gives an
// empty string, which callers must expect.
QString archiveErrorText(const ArchiveError& error) {
    QString text = packageText(error);
    if (text.isEmpty()) text = extractText(error);
    if (text.isEmpty()) text = addText(error);
    if (text.isEmpty()) text = rewriteRefusalText(error);
    return text;
}

}  // namespace zord
