// Program exit as the original's run-time did it (exit with a status from
// anywhere), with the shutdown work that a modern host owes its machine:
// sound stopped, window closed, terminal usable.
#pragma once

namespace platform {

// Registers work to run at program exit, last registered first.
void at_program_exit(void (*fn)());

// Runs the registered exit work once, flushes standard output and error, and
// ends the process with `status` (0 to 255).
[[noreturn]] void program_exit(int status);

// Runs the registered exit work without ending the process (a normal return
// from the show's entry).  Safe to call more than once.
void run_exit_work();

} // namespace platform
