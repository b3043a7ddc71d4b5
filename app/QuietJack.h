#pragma once

namespace corandel
{

// libjack prints to standard error whenever a client finds no JACK server
// ("Cannot connect to server socket ...") and JUCE installs its own handler
// only once a client is open, so every start without JACK would print a page
// of noise. Where libjack is installed this hands it handlers that drop the
// text before JUCE's device scan asks for a client.
void quietJack();

} // namespace corandel
