#pragma once

// Helpers shared by the library's source files: the cache file names, whole
// file replacement and guarded JSON reading.

#include "intake/Track.h"
#include "library/JsonReader.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <optional>

namespace corandel::libfiles
{

// Size limits for files read whole. A file over its limit reads as broken.
constexpr juce::int64 kMaxCacheJson = 1 << 20;
constexpr juce::int64 kMaxWave = 16 << 20;
constexpr juce::int64 kMaxListFile = 256 << 20;   // tags, crates, overlay
// The reader recurses once per nesting level, and every value it keeps
// costs memory: deeper or larger JSON is refused.
constexpr int kMaxJsonDepth = 64;
constexpr std::size_t kMaxJsonValues = 1u << 23;   // 100,000 tracks of any file need about 1.2 million
constexpr json::Limits kJsonLimits { kMaxJsonDepth, kMaxJsonValues };

juce::String cacheKey (const juce::File& file);
juce::File cacheJson (const juce::File& file);
juce::File cacheWave (const juce::File& file);
juce::File cacheInfo (const juce::File& file);

// How hard a replacement insists on reaching the disk: the user's own files
// are synced before they take the old one's place; cache files, which can
// be rebuilt, are only renamed into place (still never seen half-written).
enum class Durability { synced, cache };

// Replaces `target` whole: `write` fills the new content, which goes to a
// hidden temporary file beside the target and takes its place only when
// everything was written. On any failure the old target stays as it was.
bool replaceWhole (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                   Durability durability = Durability::synced);
bool replaceWithBytes (const juce::File& target, const void* data, size_t size,
                       Durability durability = Durability::synced);
// JUCE's multi-line JSON, CR LF line ends, UTF-8 without byte-order mark.
bool replaceWithJson (const juce::File& target, const juce::var& value,
                      Durability durability = Durability::synced);

// Reads a file as text (UTF-8, or as its byte-order mark says); empty when
// missing, unreadable or over `limit`.
juce::String readText (const juce::File& file, juce::int64 limit);

// A small JSON file (a cache or information file) as JUCE's parser would
// give it; void for anything that is not whole JSON within kJsonLimits.
juce::var parseJson (const juce::String& text);

// For files the user's work lives in, which grow with the library: the file
// read as readText reads it, and as much of a damaged text as was valid (a
// truncated file up to its last complete value). `intact` tells whether the
// text parsed as it stands. Well-formed UTF-8 is parsed where it lies,
// never copied into a String.
json::Value readJsonLenient (const juce::File& file, juce::int64 limit, bool& intact);

// Copies a damaged file aside ("name.damaged-<time>") before a later save
// replaces it, so nothing the user had is lost.
void keepDamagedCopy (const juce::File& file);

// One of a fixed set of locks by cache key: every read-modify-write of a
// track's analysis cache file runs under it.
std::mutex& cacheLockFor (const juce::File& file);

// Cue points as the analysis cache file holds them now, or nothing when it
// has none.
std::optional<TrackMemory> storedMemory (const juce::File& file);

// writeCache for workers that read the cache earlier: when the cue points on
// disk changed since then (`before`: what was read, or nothing), those are
// kept, since the user saved them meanwhile. Returns the cue points written.
TrackMemory writeCacheKeepingNewerCues (const juce::File& file, const Analysis& analysis,
                                        const TrackMemory& memory,
                                        const std::optional<TrackMemory>& before,
                                        double seconds, const juce::String& title,
                                        const juce::String& artist);

bool sameMemory (const TrackMemory& a, const TrackMemory& b);

TrackMemory memoryFromVar (const juce::var& value);

} // namespace corandel::libfiles
