// A setup program that has nothing to set up: the installer benchmark runs
// it so that the figures show the installer's own work around a program.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
