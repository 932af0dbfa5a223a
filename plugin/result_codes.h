// The plug-in's result codes. Reader and decompressor codes pass through them unchanged.
#pragma once

namespace qxpack {

enum : int {
    kOk = 0,
    kWriteFailed = -1,
    kInternalError = -2,  // an unexpected failure inside a call, its cause on the diagnostic output (zlib's
                          // value for an inconsistent stream, which the reader passes through as well)
    kDataError = -3,
    kChecksumError = -105,  // the data read does not match the entry's CRC (wrong password, damage)
    kOutOfMemory = -4,
    kNotFound = -100,
    kWrongParameters = -102,
    kBadFile = -103,
    kBusy = -104
};

}  // namespace qxpack
