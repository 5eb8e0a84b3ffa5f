#pragma once

#include <cstdint>

namespace qh {

struct MainUi;
class EntryView;

// A whole number from low to high, both included, drawn after stirring the time of day into the
// generator; x = r * (high - low) + low is rounded half to even, so the two ends come half as
// often as the values between them.
int32_t RandomNumber(int32_t low, int32_t high);

// "Funktion per Zufall suchen": shows an entry drawn at random from the tree.
void ShowRandomEntry(MainUi& ui, EntryView& view);

} // namespace qh
