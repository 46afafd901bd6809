// trx: plays Tessera Realms from the player's own copy of the game's files.
#include "runtime/entry/host_main.h"

int main(int argc, char** argv) { return host_main(argc, argv); }
