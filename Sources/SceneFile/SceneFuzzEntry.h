// SceneFuzzEntry.h: FuzzSceneLoad, the scene load as the fuzzer and the replay tests drive it.
#pragma once

#include <string>
#include <string_view>

namespace Plastivox {

// Registers the item classes (once), loads the input as the text of a file named "fuzz.plasto"
// with its warnings collected and not printed, and empties the scene again. Only the reader
// runs: no change processing, so no path named by the input is ever opened. Returns the load's
// error text, empty when the load succeeded.
std::string FuzzSceneLoad(std::string_view input);

}  // namespace Plastivox
