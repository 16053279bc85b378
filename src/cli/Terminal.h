// What nimbo-cli asks of the terminal it runs in.
#pragma once

namespace nimbo::cli {

// True when standard error is an interactive terminal (a console on Windows) that can
// redraw its last line in place, so page lines may become a live progress bar.
bool StandardErrorIsTerminal();

}  // namespace nimbo::cli
