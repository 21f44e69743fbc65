#pragma once
// The argument text that has the command interpreter run TAPE's restore for one request.
#include <string>

#include "pc/dos/flag_record.h"
#include "night/night_config.h"

namespace dusktrove {

// The text for COMSPEC: " /c TAPE restore  ", source, a byte 0x00, target, then the volume
// switch and the redirection to TLOG.LOG of the mode in use. Not cut: it may be longer than DOS
// allowed.
std::string RestoreCommand(const NightConfig& config, const pc::FlagRecord& record);

}  // namespace dusktrove
