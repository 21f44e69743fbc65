#pragma once
// A request from outside to end the program (on Linux: SIGTERM from the BBS or an operator, SIGHUP
// when the sysop's terminal goes away). The program ends at its next wait as if it had halted
// there, so that its exit procedures run and the terminal and the port are handed back.
namespace pc {

// Notes the request; safe from a signal handler.
void RequestTermination();
bool TerminationRequested();
// Forgets a request (a fresh program).
void ResetTermination();

// Ends the program with exit code 0 when a termination was requested.
void HaltIfTerminationRequested();

// While a child program runs, the keyboard's interrupt and quit keys (SIGINT, SIGQUIT) are its
// alone, as system() has it: the program's handler of them takes no note. A flag the handler reads,
// so that nothing about the handlers changes around each child.
void SetKeyboardSignalsForChild(bool forChild);
bool KeyboardSignalsForChild();

}  // namespace pc
