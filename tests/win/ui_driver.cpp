// The GUI driver and its PNG writer, shared with the window tests of this
// program (they save pictures of the painted bar for review).
#include "gui/gui_driver.cpp"
#include "gui/png_writer.cpp"
