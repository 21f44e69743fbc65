#include "pc/program/halt.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace pc {

namespace {

struct RunErrorRequest {
  int errorNumber = 0;
};

constexpr int kUnexpectedErrorCode = 255;  // a failure that is no run-time error of its own

std::vector<std::function<void()>> exitProcs;

void ReportToStderr(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
std::function<void(const std::string&)> errorReport = ReportToStderr;

void RunExitProcs() {
  while (!exitProcs.empty()) {
    std::function<void()> procedure = std::move(exitProcs.back());
    exitProcs.pop_back();
    try {
      procedure();
    } catch (...) {
      // An exit procedure that halts or fails ends only itself; the others still run.
    }
  }
}

}  // namespace

void Halt(int exitCode) { throw HaltRequest{exitCode}; }

void RunError(int errorNumber) { throw RunErrorRequest{errorNumber}; }

void AddExitProc(std::function<void()> procedure) { exitProcs.push_back(std::move(procedure)); }

int RunProgram(const std::function<void()>& body) {
  int exitCode = 0;
  std::string report;
  try {
    body();
  } catch (const HaltRequest& halt) {
    exitCode = halt.exitCode;
  } catch (const RunErrorRequest& error) {
    exitCode = error.errorNumber;
    report = "Runtime error " + std::to_string(error.errorNumber);
  } catch (const std::exception& error) {
    exitCode = kUnexpectedErrorCode;
    report = "Runtime error " + std::to_string(kUnexpectedErrorCode) + ": " + error.what();
  } catch (...) {
    exitCode = kUnexpectedErrorCode;
    report = "Runtime error " + std::to_string(kUnexpectedErrorCode);
  }
  RunExitProcs();
  if (!report.empty()) errorReport(report);
  return exitCode;
}

void ResetExitProcs() { exitProcs.clear(); }

void ReportAtEnd(const std::string& text) { errorReport(text); }

void SetErrorReport(std::function<void(const std::string&)> report) {
  errorReport = report ? std::move(report) : ReportToStderr;
}

}  // namespace pc
