/*
 * Program entry; runTester's result becomes the process exit status.
 */
#include "app/gui/StartupSequence.h"

int main(int argc, char** argv) { return lumo::app::runTester(argc, argv); }
