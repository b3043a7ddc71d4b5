#pragma once

#include "intake/Track.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace corandel::ui
{
// Band heights of consecutive pixel columns of a track, each column covering
// spp seconds from column * spp: the largest bin of each band in the column,
// scaled by the gains and shaped for a band unit of a pixels.
struct BandColumns
{
    std::vector<float> low, mid, high;
    void compute (const std::vector<WaveBin>& wave, const std::array<float, 3>& norms, std::int64_t firstColumn,
                  int count, double spp, float a);
};

// The scrolling waveform's band body (glow, fills, outline), cached in tiles
// of track columns so that scrolling only blits: a tile is drawn once and
// kept while the track, gains, scale, height, deck and skin stay the same.
class WaveBody
{
public:
    static constexpr int kTileWidth = 256;

    // Draws the body of a w x h view whose column i shows the track from
    // (i + shift) * spp seconds.
    void draw (juce::Graphics& g, const Track& track, const std::array<float, 3>& norms, std::int64_t shift,
               double spp, int w, int h, int deck);

    // The same body over the view's ground, from opaque tiles in which the
    // ground, the body and (left of dimRight) the dim are composed once:
    // scrolling then copies pixels instead of blending them. The ground is
    // the same in every column, at least one column wide and h high.
    void drawOver (juce::Graphics& g, const juce::Image& ground, juce::Colour dim, float dimRight, const Track& track,
                   const std::array<float, 3>& norms, std::int64_t shift, double spp, int w, int h, int deck);

    // Drops every tile (a new track may reuse a freed one's address).
    void clear() { tiles.clear(); key = {}; }

    // Tiles drawn since construction (the test of the cache).
    int tilesDrawn = 0;
    // The skin (index, generation) the tiles are kept for; -1: the current one.
    std::pair<int, int> skin { -1, -1 };

    // One tile's picture; also what the benchmark times for a rebuild.
    static juce::Image drawTile (const Track& track, const std::array<float, 3>& norms, std::int64_t tile,
                                 double spp, int h, int deck);

private:
    struct Key
    {
        const Track* track = nullptr;
        std::array<float, 3> norms {};
        double spp = 0;
        int h = 0, deck = 0, skin = -1, skinGeneration = -1;
        bool operator== (const Key&) const = default;
    };
    struct Tile
    {
        std::int64_t index;
        juce::Image image;          // the body alone, with alpha
        juce::Image plain, dimmed;  // composed over the ground, opaque; made when first asked for
    };

    void follow (const Track& t, const std::array<float, 3>& norms, double spp, int h, int deck,
                 std::int64_t shift, int w);
    Tile& tile (std::int64_t index);
    void compose (Tile& t, const juce::Image& ground, juce::Colour dim);

    Key key;
    juce::uint32 composedDim = 0;   // the dim colour the composed tiles were made with
    const Track* track = nullptr;
    std::vector<Tile> tiles;
};
} // namespace corandel::ui
