#include "door/caller_info.h"

namespace reeltrove {


}  // namespace reeltrove
