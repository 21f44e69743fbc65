#pragma once
// ISA-L's inflate, loaded when a walk of a gzip-compressed volume first needs it, as libarchive
// is (tape/archive_library.h): an indexed restore never pays for loading it, and a system without
// it walks the volume with libarchive's own decompression instead.
#include <isa-l/igzip_lib.h>

namespace tape {

struct IsalLibrary {
  decltype(&::isal_inflate_init) inflate_init;
  decltype(&::isal_inflate) inflate;
};

// The library, loaded on the first call; nullptr when it cannot be loaded.
const IsalLibrary* LoadIsalLibrary();

}  // namespace tape
