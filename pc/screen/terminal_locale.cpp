/*
 * Takes the environment's whole locale first, then overrides single categories of it, so the order
 * matters.
 */
#include "pc/screen/terminal_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace pc::linux_host {

void SetUpTerminalLocale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace pc::linux_host
