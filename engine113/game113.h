// What the system relies on of the 1.1.3 game library (the player's
// lib/armeabi/libgamecore.so, accepted by its digest and loaded at
// 0x10000000): the guest addresses of the data words the host reads and
// writes. The entry points, the game functions called by address and the
// hooked addresses are given where they are called or hooked; all of them
// hold for the one library the import accepts.
#pragma once

#include <cstdint>

// Holds the address of the game's app object A, whose first word is the
// GameClass instance; 0 in either word: the game is not up yet.
constexpr uint32_t kGame113AppObjectWord = 0x1028c808;
// The active-party count.
constexpr uint32_t kGame113PartyCountWord = 0x10289750;
// Nonzero when the minimap stands on the right.
constexpr uint32_t kGame113MinimapRightWord = 0x1028c0dc;
// The menu row count, which the page hooks override and restore.
constexpr uint32_t kGame113MenuRowsWord = 0x1028c6e4;
