// Velmora desktop host. The product takes no arguments; start-up itself
// lives in gtk/startup.cpp, which the test host shares.
#include "gtk/startup.h"

int main() { return velmora::run_host({}); }
