#include "tape/archive_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace tape {

namespace {

// The library's name with its ABI version, as the runtime package installs it (libarchive13),
// then the development link, for a system that has only that.
constexpr const char* kLibraryNames[] = {"libarchive.so.13", "libarchive.so"};

// Binds every function; the name of the first one missing, or nullptr when all are there.
const char* BindAll(void* library, ArchiveLibrary* api) {
  const char* missing = nullptr;
  // Binds one function by its name, remembering the first that the library lacks.
  const auto bind = [library, &missing](const char* name, auto* function) {
    void* symbol = ::dlsym(library, name);
    *function = reinterpret_cast<std::remove_pointer_t<decltype(function)>>(symbol);
    if (symbol == nullptr && missing == nullptr) missing = name;
  };
  bind("archive_read_new", &api->read_new);
  bind("archive_read_free", &api->read_free);
  bind("archive_read_support_filter_all", &api->support_filter_all);
  bind("archive_read_support_format_all", &api->support_format_all);
  bind("archive_read_support_format_empty", &api->support_format_empty);
  bind("archive_read_support_format_tar", &api->support_format_tar);
  bind("archive_read_set_read_callback", &api->set_read_callback);
  bind("archive_read_set_skip_callback", &api->set_skip_callback);
  bind("archive_read_set_seek_callback", &api->set_seek_callback);
  bind("archive_read_set_callback_data", &api->set_callback_data);
  bind("archive_read_open1", &api->open1);
  bind("archive_read_next_header", &api->next_header);
  bind("archive_read_header_position", &api->header_position);
  bind("archive_read_data_block", &api->data_block);
  bind("archive_read_data_skip", &api->data_skip);
  bind("archive_set_error", &api->set_error);
  bind("archive_error_string", &api->error_string);
  bind("archive_filter_count", &api->filter_count);
  bind("archive_filter_code", &api->filter_code);
  bind("archive_format", &api->format);
  bind("archive_entry_pathname", &api->entry_pathname);
  bind("archive_entry_pathname_utf8", &api->entry_pathname_utf8);
  bind("archive_entry_filetype", &api->entry_filetype);
  bind("archive_entry_hardlink", &api->entry_hardlink);
  bind("archive_entry_symlink", &api->entry_symlink);
  bind("archive_entry_size", &api->entry_size);
  bind("archive_entry_size_is_set", &api->entry_size_is_set);
  bind("archive_entry_perm", &api->entry_perm);
  bind("archive_entry_mtime", &api->entry_mtime);
  bind("archive_entry_mtime_nsec", &api->entry_mtime_nsec);
  return missing;
}

struct LoadedLibrary {
  ArchiveLibrary api{};
  bool loaded = false;
  std::string why;
};

LoadedLibrary Load() {
  LoadedLibrary result;
  void* library = nullptr;
  for (const char* name : kLibraryNames) {
    library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
  }
  if (library == nullptr) {
    const char* error = ::dlerror();
    result.why = std::string("libarchive cannot be loaded: ") + (error != nullptr ? error : "not found");
    return result;
  }
  // The library stays loaded for the rest of the run.
  if (const char* missing = BindAll(library, &result.api)) {
    result.why = std::string("libarchive lacks ") + missing;
    return result;
  }
  result.loaded = true;
  return result;
}

}  // namespace

const ArchiveLibrary* LoadArchiveLibrary(std::string* why) {
  static const LoadedLibrary library = Load();
  if (!library.loaded) {
    *why = library.why;
    return nullptr;
  }
  return &library.api;
}

}  // namespace tape
