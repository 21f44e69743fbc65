#pragma once
// The Linux process device: runs a host program with the arguments an argument text becomes,
// and waits for it, the way a DOS program's Exec hands the machine to its child.
#include "pc/process/process.h"

namespace pc::linux_host {

class LinuxProcess : public ProcessDevice {
 public:
  ExecOutcome Run(const std::string& program, const std::string& argumentText) override;
  bool Superuser() const override;
};

}  // namespace pc::linux_host
