// What assistive tools are told about the window's own classes.
#pragma once

namespace nimbo {

// Installs, once per program, the accessible interfaces of the window's own classes:
// - a choice list (ChoiceBox) is named by its setting, its accessible name, and gives the
//   selected item as its value and as its (read-only) text, which is what a screen reader
//   reads of a closed list over AT-SPI; the toolkit's own interface on Linux names a combo box by
//   its current item, so the seven lists of beacons 2 to 8 would all be called "BEACON0";
// - the main window (MainWindow) is a frame, named by its title.
void InstallAccessibleInterfaces();

}  // namespace nimbo
