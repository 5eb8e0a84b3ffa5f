#pragma once

#include <functional>

namespace qh {

// Lets pending window events run. Long work calls it at its fixed points.
void DoEvents();
// Runs extra work before each pump (tests use it to count pumps or fire events mid-work).
void SetDoEventsHook(std::function<void()> hook);

} // namespace qh
