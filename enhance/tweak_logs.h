// The rule tweaks' log switches, shared by both games' hooks.
#pragma once

// Each read from the environment once, on when its value starts with "1".
enum class TweakLog { kLevel, kDiff, kDamage, kRun, kEncounter, kReward, kCount };
bool tweak_log_on(TweakLog which);
// Forgets the switches read (tests).
void tweak_log_switches_reset();
