#pragma once
// The date and time the night runner writes in its logs and outcome records.
#include <string>

namespace dusktrove {

// "YYYY-MM-DD HH:MM:SS", now.
std::string Timestamp();

// "YYYY-MM-DD 00:00:00" of the day the given number of days before today: records older than it
// sort before it.
std::string DaysAgo(int days);

}  // namespace dusktrove
