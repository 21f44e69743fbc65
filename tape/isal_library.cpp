#include "tape/isal_library.h"

#include <dlfcn.h>

#include <optional>

namespace tape {

namespace {

// The library's name with its ABI version, as the runtime package installs it (libisal2), then
// the development link.
constexpr const char* kLibraryNames[] = {"libisal.so.2", "libisal.so"};

std::optional<IsalLibrary> Load() {
  void* library = nullptr;
  for (const char* name : kLibraryNames) {
    library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
  }
  if (library == nullptr) return std::nullopt;
  // The library stays loaded for the rest of the run.
  IsalLibrary api{};
  api.inflate_init = reinterpret_cast<decltype(api.inflate_init)>(::dlsym(library, "isal_inflate_init"));
  api.inflate = reinterpret_cast<decltype(api.inflate)>(::dlsym(library, "isal_inflate"));
  if (api.inflate_init == nullptr || api.inflate == nullptr) return std::nullopt;
  return api;
}

}  // namespace

const IsalLibrary* LoadIsalLibrary() {
  static const std::optional<IsalLibrary> library = Load();
  return library ? &*library : nullptr;
}

}  // namespace tape
