// The words of the archive component's errors and notes: the sentence of an ArchiveError, translated
// through tx(). The component itself builds no sentence (archive_error.h).
#pragma once

#include "editor/archive/archive_error.h"

#include <QString>

namespace zord {

QString archiveErrorText(const ArchiveError& error);

}  // namespace zord
