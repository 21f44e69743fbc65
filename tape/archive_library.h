#pragma once
// libarchive, loaded when a volume first needs it rather than when TAPE starts: with its own
// libraries (libxml2, ICU, the compressors) it costs more to load than an indexed restore from an
// uncompressed tar costs in all, and that restore does not use it. Only the functions TAPE calls
// are bound, each by the type its header declares.
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace tape {

struct ArchiveLibrary {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_filter_all) support_filter_all;
  decltype(&::archive_read_support_format_all) support_format_all;
  decltype(&::archive_read_support_format_empty) support_format_empty;
  decltype(&::archive_read_support_format_tar) support_format_tar;
  decltype(&::archive_read_set_read_callback) set_read_callback;
  decltype(&::archive_read_set_skip_callback) set_skip_callback;
  decltype(&::archive_read_set_seek_callback) set_seek_callback;
  decltype(&::archive_read_set_callback_data) set_callback_data;
  decltype(&::archive_read_open1) open1;
  decltype(&::archive_read_next_header) next_header;
  decltype(&::archive_read_header_position) header_position;
  decltype(&::archive_read_data_block) data_block;
  decltype(&::archive_read_data_skip) data_skip;
  decltype(&::archive_set_error) set_error;
  decltype(&::archive_error_string) error_string;
  decltype(&::archive_filter_count) filter_count;
  decltype(&::archive_filter_code) filter_code;
  decltype(&::archive_format) format;
  decltype(&::archive_entry_pathname) entry_pathname;
  decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
  decltype(&::archive_entry_filetype) entry_filetype;
  decltype(&::archive_entry_hardlink) entry_hardlink;
  decltype(&::archive_entry_symlink) entry_symlink;
  decltype(&::archive_entry_size) entry_size;
  decltype(&::archive_entry_size_is_set) entry_size_is_set;
  decltype(&::archive_entry_perm) entry_perm;
  decltype(&::archive_entry_mtime) entry_mtime;
  decltype(&::archive_entry_mtime_nsec) entry_mtime_nsec;
};

// The library, loaded on the first call; nullptr, with *why set, when it cannot be loaded.
const ArchiveLibrary* LoadArchiveLibrary(std::string* why);

}  // namespace tape
