// The console of a window program. Built as a Windows GUI program, the window starts with
// no console of its own (none pops up beside it), so what it prints for --help or for a
// command line it cannot use would otherwise go nowhere when it is started from one.
#pragma once

namespace nimbo {

// Standard output and standard error that lead nowhere are joined to the console of the
// program that started this one, where there is one; those already redirected to a file or
// a pipe stay as they are. Call before printing. Nothing to do where a program's standard
// streams are its parent's anyway (POSIX systems).
void UseParentConsole();

}  // namespace nimbo
