#pragma once
// What went wrong in TAPE, and whose fault it was: every step that can fail returns a Fault,
// which is empty when the step went well. A command ends by turning its fault into its line.
#include <string>
#include <utility>

namespace tape {

class [[nodiscard]] Fault {
 public:
  enum class Kind {
    kNone,
    kVolume,   // the volume is missing, unreadable or damaged
    kTarget,   // the target cannot be written
    kRequest,  // what was asked for is not there or cannot be given (no such member, not a file)
    kSetup,    // tape.cfg, or a file TAPE keeps beside it
  };

  Fault() = default;
  static Fault Volume(std::string why) { return Fault(Kind::kVolume, std::move(why)); }
  static Fault Target(std::string why) { return Fault(Kind::kTarget, std::move(why)); }
  static Fault Request(std::string why) { return Fault(Kind::kRequest, std::move(why)); }
  static Fault Setup(std::string why) { return Fault(Kind::kSetup, std::move(why)); }

  // True when something went wrong.
  explicit operator bool() const { return kind_ != Kind::kNone; }
  Kind kind() const { return kind_; }
  // What went wrong, as the end of a sentence that says where.
  const std::string& why() const { return why_; }

 private:
  Fault(Kind kind, std::string why) : kind_(kind), why_(std::move(why)) {}

  Kind kind_ = Kind::kNone;
  std::string why_;
};

}  // namespace tape
