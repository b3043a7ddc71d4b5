#pragma once

#include "session/Dj.h"

namespace corandel::session
{
// The moves the session test and the live benchmark share.
std::string deckPath (int deck);
// A row of the track table that shows (none does beside four decks in a
// 920-pixel window).
extern const char* const kTableRow;
// Waits until the library holds at least `tracks`, with the scan done and,
// when `analysed`, the analysis too.
void waitForLibrary (Dj&, int tracks, double seconds, bool analysed = true);
void showFourDecks (Dj&);
// From two decks shown: deck 1 with Shift+Left, decks 3 and 4 with 4 DECKS
// and Shift+Alt+Left / Right, deck 2 by dragging a row onto its platter
// beside two decks; ends with four decks shown.
void loadFourDecks (Dj&);
void playAll (Dj&);
void keyLockAll (Dj&);
// Drags deck `deck`'s tempo slider until it shows `percent` of the ±8 %
// range's faster side (down is faster); returns the slider's value.
double tempoTo (Dj&, int deck, double percent);

} // namespace corandel::session
