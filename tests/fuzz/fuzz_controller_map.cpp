// libFuzzer target: a controller map, as text and as a user's map file
// beside the built-in maps. The file path parses all the built-in maps as
// well, so only inputs that start with a byte-order mark (which the file
// reader must honour) take it; the rest stay fast.
#include "FuzzSupport.h"
#include "control/ControllerMap.h"
#include "control/Router.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    corandel::ControllerMap map;
    juce::String error;
    corandel::ControllerMap::parseText (corandel::fuzz::text (data, size), map, error);

    if (size >= 2 && (data[0] == 0xef || data[0] == 0xfe || data[0] == 0xff))
    {
        static const auto folder = corandel::fuzz::freshFolder ("maps");
        folder.getChildFile ("user.tarnmap").replaceWithData (data, size);
        const auto maps = corandel::Router::readMaps (folder);
        corandel::Router::matchMap (maps, "DDJ-400 MIDI 1");
    }
    return 0;
}
