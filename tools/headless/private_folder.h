// Where a run without --workdir plays: a scripted run must not replace a
// player's replay.dat or write a best score the player never made.
#pragma once

// Finds the game folder as the game does (EnterGameFolder), then makes a
// private folder under $TMPDIR (or /tmp) that plays as that one: links to
// its image/ and sound/ and copies of its data files. Moves into it, and
// removes it when the driver exits, without following the links. Exits
// with kBadArguments, having said why, when it cannot be made.
void EnterPrivateGameFolder();

// Called first in main, before any thread is made: from then on SIGINT,
// SIGTERM and SIGHUP remove the private folder, when there is one, and then
// end the driver as the signal does.
void EndOnStopSignals();
