// TAPE: the tape utility.
#include <iostream>

#include "tape/tape.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const int exitCode = tape::TapeMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  std::cout.flush();
  return exitCode;
}
