/*
 * Turns the machine clock's date and time into fixed-width, zero-padded text with the largest unit
 * first, so comparing two such strings as text also compares them in time.
 */
#include "night/timestamp.h"

#include <chrono>
#include <cstdio>

#include "pc/clock/clock.h"

namespace dusktrove {

std::string Timestamp() {
  const pc::DateOfDay date = pc::GetDate();
  const pc::TimeOfDay time = pc::GetTime();
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", date.year, date.month, date.day, time.hour,
                time.minute, time.second);
  return text;
}

// Going through a count of days lets the calendar handle month ends and leap years: 1 day before
// 2024-03-01 gives "2024-02-29 00:00:00".
std::string DaysAgo(int days) {
  const pc::DateOfDay date = pc::GetDate();
  const std::chrono::sys_days today = std::chrono::year_month_day{
      std::chrono::year{static_cast<int>(date.year)}, std::chrono::month{static_cast<unsigned>(date.month)},
      std::chrono::day{static_cast<unsigned>(date.day)}};
  const std::chrono::year_month_day then{today - std::chrono::days{days}};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u 00:00:00", static_cast<int>(then.year()),
                static_cast<unsigned>(then.month()), static_cast<unsigned>(then.day()));
  return text;
}

}  // namespace dusktrove
