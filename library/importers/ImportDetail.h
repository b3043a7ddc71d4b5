#pragma once

// Pieces the importers share, and the byte-level readers they are built
// from. Exposed so that tests and fuzzers reach them without files on disk.

#include "intake/ByteReaders.h"
#include "library/importers/FileProbe.h"
#include "library/ImportRecords.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace corandel::importer::detail
{

// Largest collection file (XML, NML, "database V2") read whole.
constexpr juce::int64 kMaxCollectionBytes = 256 * 1024 * 1024;
// Largest Serato crate file.
constexpr juce::int64 kMaxCrateBytes = 64 * 1024 * 1024;
// Longest file location unescaped: a path is at most 4096 bytes.
constexpr int kMaxLocationChars = 16 * 1024;
// Tempi above this are garbage, not music.
constexpr double kMaxBpm = 1000.0;
// No track lasts a day; later positions are garbage.
constexpr double kMaxSeconds = 24.0 * 3600.0;

// A tempo fit for a grid: finite and in (0, kMaxBpm], else 0 (none).
double saneBpm (double bpm);
// A position in seconds: finite and at most kMaxSeconds, else -1 (none).
double sanePosition (double seconds);

// The file of an absolute path ("/..." or "~/..."), or an empty File for
// anything else. Paths with ".." segments are refused: JUCE folds a ".."
// above the root into a path relative to the working folder.
juce::File fileFromPath (const juce::String& path);

// True for an existing regular file (device files and pipes are refused).
using bytes::isRegularFile;

// The texts of a collection file that cannot be read.
inline constexpr const char* kUnreadableFile = "the file cannot be read";
juce::String tooLarge (juce::int64 maxBytes);

// Why a file of at most maxBytes cannot be read whole ("the file cannot be
// read", "the file is too large ..."), or empty when it can.
juce::String unreadable (const juce::File& file, juce::int64 maxBytes);

// Loads a whole text file of at most maxBytes. False with `error` set when
// it cannot be read or is too large.
bool loadText (const juce::File& file, juce::int64 maxBytes, juce::String& text, juce::String& error);

// What a file location (file://..., or a plain path) names here.
struct Location
{
    juce::File file;      // empty when no file was found for it here
    bool names = false;   // false: not a location at all (relative, too long)
    bool found = false;   // `file` is a regular file here
    juce::String spelled; // the path as the location writes it, decoded
};

// Resolves a file:// location (or a plain path): the scheme removed, the
// escapes decoded as UTF-8, an absolute path or "~/..." taken as it stands,
// ".." refused. Also the locations of other computers: a Windows drive letter (C:/Music/a.mp3) or a macOS volume
// (/Volumes/USB/Music/a.mp3) is looked for at the same path under each of
// `drives` (a volume's drive of the same name first); the first file that
// exists wins. Such a location that names no file here keeps names true,
// so that it counts as missing.
// An import resolves all its locations with one probe.
Location resolveLocation (std::string_view location, const juce::Array<juce::File>& drives, FileProbe& probe);
Location resolveLocation (const juce::String& location, const juce::Array<juce::File>& drives);
Location resolveLocation (std::string_view location, const juce::Array<juce::File>& drives);
inline Location resolveLocation (const char* location, const juce::Array<juce::File>& drives)
{
    return resolveLocation (std::string_view (location), drives);
}

// The first of `drives` below which `tail` ("/Music/a.mp3") names an existing
// file, trying the drive called `preferred` first; an empty File when none.
juce::File fileOnDrives (const juce::String& tail, const juce::Array<juce::File>& drives,
                         const juce::String& preferred, FileProbe& probe);
juce::File fileOnDrives (const juce::String& tail, const juce::Array<juce::File>& drives,
                         const juce::String& preferred = {});

// How many bytes from the start are plain ASCII (no NUL), counted in whole
// words of 8: the rest is for a closer look.
std::size_t asciiPrefix (const char* data, std::size_t size);
// The text of UTF-8 bytes as utf8::decode makes it, plain ASCII quicker.
juce::String textOf (const char* data, std::size_t size);

// Whether an element's name is `upper` (capitals), ignoring ASCII case.
bool isNamed (std::string_view name, const char* upper);

// The leading decimal number of the text (0 when none).
double leadingDouble (const juce::String& text);
double leadingDouble (const char* text);
// The leading integer of the text, as C atoi but saturating (0 when none).
int leadingInt (const juce::String& text);
int leadingInt (const char* text);

// Fewest bytes a collection spends on one track: a count of tracks that
// claims more than its document could hold reserves no more than that.
constexpr std::int64_t kFewestBytesPerTrack = 100;

// What a streamed collection gathers: tracks, playlists, and the result's
// counts. The tracks' room is taken once, from the count the collection
// states, so that a million of them are neither copied as a vector grows
// nor held twice.
struct Gathered
{
    std::vector<ImportTrack> tracks;
    std::vector<ImportCrate> crates;
    int missing = 0;
    int dropped = 0;

    // Room for the `stated` tracks of a document of `documentBytes`,
    // bounded by what such a document could hold.
    void expect (std::int64_t stated, std::int64_t documentBytes);

    // Moves it all into a result from `source`.
    ImportResult take (const juce::String& source);
};

// How many tracks name no regular file here (empty, missing, a folder or a
// device).
int countMissing (const ImportResult& result);

// Traktor: the file that LOCATION's VOLUME, DIR and FILE name, trying the
// drive of that name among `drives` when the path alone names no file.
juce::File traktorFile (const juce::String& volume, const juce::String& dir, const juce::String& file,
                        const juce::Array<juce::File>& drives);
// The same as a Location: `found` when the file is a regular file here.
Location traktorLocation (const juce::String& volume, const juce::String& dir, const juce::String& file,
                          const juce::Array<juce::File>& drives);
Location traktorLocation (const juce::String& volume, const juce::String& dir, const juce::String& file,
                          const juce::Array<juce::File>& drives, FileProbe& probe);

// ---- Serato ----------------------------------------------------------------

struct SeratoDbTrack
{
    juce::String pfil, tbpm, tcom;
};

// UTF-16 big-endian text of floor(size / 2) code units, ending at a 0 unit.
juce::String utf16be (const std::uint8_t* data, std::size_t size);

// The "otrk" records of a "database V2" image, in order.
std::vector<SeratoDbTrack> readSeratoDatabase (const std::uint8_t* data, std::size_t size);
// The "ptrk" paths of a crate file image, in order.
juce::StringArray readSeratoCrate (const std::uint8_t* data, std::size_t size);

// The file a stored Serato path names: relative paths hang off the root of
// the drive holding the "_Serato_" folder (one of `drives`, or "/"), or,
// when no file is there, off the folder holding "_Serato_" (a copied drive).
// Empty when the path is empty or holds "..".
juce::File seratoPath (const juce::File& seratoFolder, const juce::String& stored,
                       const juce::Array<juce::File>& drives);

// Reads the Serato frames of one whole ID3v2 tag (header included).
void readSeratoId3 (const std::uint8_t* tag, std::size_t size, ImportTrack& track);
// The tag of an audio file's bytes (MP3, or a WAV or AIFF "ID3 " chunk), as
// seratoFromFile reads it.
void readSeratoStream (juce::InputStream& in, ImportTrack& track);
// The objects of the two frames.
void readSeratoBeatGrid (const std::uint8_t* object, std::size_t size, ImportTrack& track);
void readSeratoMarkers2 (const std::uint8_t* object, std::size_t size, ImportTrack& track);

// Standard Base64 of a text whose length is a multiple of 4; false on a
// character out of place.
bool decodeBase64 (const juce::String& text, juce::MemoryBlock& out);

} // namespace corandel::importer::detail
