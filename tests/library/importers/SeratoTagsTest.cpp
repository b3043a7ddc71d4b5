/*
 * Builds Serato tags byte by byte, feeds them to the importer and checks the tempo, first beat and
 * hot cues that end up in an ImportTrack. Frames from seratoFrames are wrapped in an ID3 tag and
 * then in an MP3, RIFF or AIFF container; readFile takes such a file from disk, while readGrid and
 * readMarkers hand one object straight to its parser. Refused input shows as a fresh track's
 * defaults: bpm 0, firstBeat -1 and hot slots at -1.
 */
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include "library/importers/ImportFixtures.h"
#include "support/CountingStream.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace corandel::test
{
namespace
{

namespace im = corandel::importer;

// An empty grid or markers argument leaves that frame out, so a test can carry just one of the
// two. major goes to each frame because ID3v2.3 and 2.4 write frame sizes differently.
Bytes seratoFrames (const Bytes& grid, const Bytes& markers, int major = 4)
{
    Bytes frames;
    // The leading 3 is the ID3 text encoding byte for UTF-8. This frame comes first so that the
    // reader has to step over one it does not want.
    append (frames, id3Frame ("TIT2", { 3, 'T', 'i', 't', 'l', 'e', 0 }, major));
    if (! grid.empty())
        append (frames, id3Frame ("GEOB", geobData ("Serato BeatGrid", grid), major));
    if (! markers.empty())
        append (frames, id3Frame ("GEOB", geobData ("Serato Markers2", markers), major));
    return frames;
}

// The track starts fresh on each call, so values left at their defaults prove that the file set
// nothing.
ImportTrack readFile (const juce::File& file)
{
    ImportTrack track;
    im::seratoFromFile (file, track);
    return track;
}

// Skips the ID3 and GEOB layers, so a failing case points at the grid rules alone.
ImportTrack readGrid (const Bytes& grid)
{
    ImportTrack track;
    im::detail::readSeratoBeatGrid (grid.data(), grid.size(), track);
    return track;
}

// Takes the whole object as markers2 builds it, Base64 text included, not the decoded entries.
ImportTrack readMarkers (const Bytes& markers)
{
    ImportTrack track;
    im::detail::readSeratoMarkers2 (markers.data(), markers.size(), track);
    return track;
}

// RIFF sizes are little-endian. The tag chunk comes after "fmt " and "data", so the reader must
// walk the chunks to find it: without the odd chunk the tag starts at byte 60, with it at byte 72.
Bytes riffWith (const Bytes& tag, bool oddChunkFirst)
{
    Bytes body;
    appendText (body, "WAVE");
    appendText (body, "fmt ");
    putLe32 (body, 16);
    body.insert (body.end(), 16, 0);
    if (oddChunkFirst)
    {
        appendText (body, "junk");
        // The size leaves out the pad byte. A walk that steps 3 instead of 4 lands on the pad and
        // reads each later chunk id one byte out of place.
        putLe32 (body, 3);
        body.insert (body.end(), { 9, 9, 9, 0 });   // three bytes and the pad byte
    }
    appendText (body, "data");
    putLe32 (body, 8);
    body.insert (body.end(), 8, 0);
    appendText (body, "ID3 ");
    putLe32 (body, (std::uint32_t) tag.size());
    append (body, tag);

    Bytes out;
    appendText (out, "RIFF");
    putLe32 (out, (std::uint32_t) body.size());
    append (out, body);
    return out;
}

// AIFF counterpart of riffWith: sizes are big-endian and the tag's chunk id is in lower case here,
// where the RIFF one is in capitals.
Bytes aiffWith (const Bytes& tag)
{
    Bytes body;
    appendText (body, "AIFF");
    appendText (body, "COMM");
    putBe32 (body, 18);
    body.insert (body.end(), 18, 0);
    appendText (body, "id3 ");
    putBe32 (body, (std::uint32_t) tag.size());
    append (body, tag);
    Bytes out;
    appendText (out, "FORM");
    putBe32 (out, (std::uint32_t) body.size());
    append (out, body);
    return out;
}

// The cues come out of slot order and between entries of other kinds, so each must be placed by
// its own index. Times are stored in milliseconds: 61500 in slot 2 becomes 61.5 seconds.
TEST (SeratoTags, ReadsGridAndHotCuesFromAnMp3)
{
    ScratchFolder scratch;
    Bytes cues;
    append (cues, markersEntry ("COLOR", { 0, 0xff, 0xff, 0xff }));
    append (cues, markersCue (2, 61500));
    append (cues, markersCue (0, 1000));
    append (cues, markersCue (8, 5000));        // no such slot
    append (cues, markersCue (4, 7000, 5));     // too short to be a cue
    append (cues, markersEntry ("BPMLOCK", { 0 }));
    const auto file = scratch.write ("a.mp3", mp3With (id3Tag (seratoFrames (beatGrid1 (0.092f, 126.0f), markers2 (cues)))));
    const auto before = scratch.fingerprint();

    const auto track = readFile (file);
    EXPECT_DOUBLE_EQ (track.bpm, 126.0);
    // The grid stores a 32-bit float, so the expected value is that float widened; the double
    // 0.092 is a different number and would fail.
    EXPECT_DOUBLE_EQ (track.firstBeat, (double) 0.092f);
    EXPECT_DOUBLE_EQ (track.hot[2], 61.5);
    EXPECT_DOUBLE_EQ (track.hot[0], 1.0);
    EXPECT_DOUBLE_EQ (track.hot[4], -1);
    EXPECT_DOUBLE_EQ (track.cue, -1);           // no memory cue from Serato
    EXPECT_EQ (scratch.fingerprint(), before);
}

TEST (SeratoTags, CoverArtAroundTheFramesChangesNothing)
{
    ScratchFolder scratch;
    const Bytes cover (1024 * 1024, 0xab);
    for (int major : { 3, 4 })
    {
        Bytes frames = id3Frame ("APIC", cover, major);
        append (frames, seratoFrames (beatGrid1 (0.5f, 124.0f), markers2 (markersCue (1, 2500)), major));
        append (frames, id3Frame ("APIC", cover, major));
        const auto file = scratch.write ("covered.mp3", mp3With (id3Tag (frames, major)));

        const auto track = readFile (file);
        EXPECT_DOUBLE_EQ (track.bpm, 124.0) << major;
        EXPECT_DOUBLE_EQ (track.hot[1], 2.5) << major;

        // The same tag cut short by the end of the file is not read at all.
        auto cut = mp3With (id3Tag (frames, major));
        // Half a mebibyte is less than the second cover, so the Serato frames are still complete
        // in the cut file. A bpm of 0 therefore shows that the whole tag was refused, not read as
        // far as it went.
        cut.resize (cut.size() - 512 * 1024);
        EXPECT_DOUBLE_EQ (readFile (scratch.write ("cut.mp3", cut)).bpm, 0.0) << major;
    }
}

TEST (SeratoTags, ATagOfCountlessEmptyFramesIsReadInOnePiece)
{
    // 100,000 empty frames before the grid: each one a read of its own was
    // seconds for a tag of millions.
    for (int major : { 3, 4 })
    {
        // An empty frame is just its ten-byte header, so the tag comes to about 1 MB with the grid
        // at its very end.
        Bytes frames;
        for (int i = 0; i < 100000; ++i)
            append (frames, id3Frame ("TXXX", {}, major));
        append (frames, seratoFrames (beatGrid1 (0.25f, 128.0f), {}, major));
        for (const auto& file : { mp3With (id3Tag (frames, major)), riffWith (id3Tag (frames, major), false) })
        {
            CountingStream stream (file);
            ImportTrack track;
            im::detail::readSeratoStream (stream, track);
            EXPECT_DOUBLE_EQ (track.bpm, 128.0) << major;
            // The limit leaves room for headers and the chunk walk, but a reader that fetched
            // frame by frame would need over 100,000 reads.
            EXPECT_LE (stream.reads, 8) << major;
        }
    }
}

TEST (SeratoTags, BeatGridRules)
{
    // A refused grid is written as bpm 0 and first -1.
    struct Case { Bytes grid; double bpm, first; };
    // A first beat of -0.4 is raised to 0, while -1.5 is refused. In the two-marker grid, 16 beats
    // from 0.5 to 8.5 seconds make 16 * 60 / 8 = 120; no beats, or a second marker before the
    // first, give no tempo. NaN fails every ordered comparison, so a check that only rejects
    // values below or above a range would let it through, and 1.0e30 shows that being finite is
    // not enough.
    const Case cases[] = {
        { beatGrid1 (-0.4f, 126.0f), 126.0, 0.0 },
        { beatGrid1 (-1.5f, 126.0f), 0, -1 },
        { beatGrid1 (0.1f, 35.0f), 0, -1 },
        { beatGrid1 (0.1f, 310.0f), 0, -1 },
        { beatGrid2 (0.5f, 16, 8.5f, 120.0f), 120.0, 0.5 },
        { beatGrid2 (0.5f, 0, 8.5f, 120.0f), 0, -1 },
        { beatGrid2 (8.5f, 16, 0.5f, 120.0f), 0, -1 },
        { beatGrid1 (std::numeric_limits<float>::quiet_NaN(), 120.0f), 0, -1 },
        { beatGrid1 (std::numeric_limits<float>::infinity(), 120.0f), 0, -1 },
        { beatGrid1 (0.1f, std::numeric_limits<float>::infinity()), 0, -1 },
        { beatGrid1 (1.0e30f, 120.0f), 0, -1 },
        { beatGrid2 (0.5f, 16, std::numeric_limits<float>::infinity(), 120.0f), 0, -1 },
    };
    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        const auto track = readGrid (cases[i].grid);
        EXPECT_NEAR (track.bpm, cases[i].bpm, 1e-6) << "case " << i;
        EXPECT_NEAR (track.firstBeat, cases[i].first, 1e-6) << "case " << i;
    }

    // Counts that claim more markers than the object holds set nothing.
    auto lying = beatGrid1 (0.1f, 120.0f);
    // Bytes 2 to 5 hold the marker count, high byte first: this turns 1 into 0xff000001, and
    // clearing byte 5 below turns it into 0.
    lying[2] = 0xff;
    EXPECT_DOUBLE_EQ (readGrid (lying).bpm, 0);
    auto none = beatGrid1 (0.1f, 120.0f);
    none[5] = 0;
    EXPECT_DOUBLE_EQ (readGrid (none).bpm, 0);
    const auto full = beatGrid1 (0.1f, 120.0f);
    // Six bytes up to the end of the count and eight for the marker make 14, so 13 bytes cut into
    // the tempo.
    EXPECT_DOUBLE_EQ (readGrid (Bytes (full.begin(), full.begin() + 13)).bpm, 0);
}

TEST (SeratoTags, Markers2Base64IsCompletedOrRefused)
{
    // A text of 4k + 1 characters is completed with "A==" and still decodes.
    Bytes cues = markersCue (1, 2500);
    auto object = markers2 (cues, false);
    object.pop_back();                   // the 0 at the end
    // The lone Q becomes "QA==", which decodes to the single byte 0x40 behind the entries; the cue
    // before it must survive that.
    object.push_back ('Q');
    object.push_back (0);
    EXPECT_DOUBLE_EQ (readMarkers (object).hot[1], 2.5);

    // Padding and line breaks inside the text are dropped before decoding.
    auto padded = markers2 (cues, false);
    EXPECT_DOUBLE_EQ (readMarkers (padded).hot[1], 2.5);

    juce::MemoryBlock out;
    EXPECT_TRUE (im::detail::decodeBase64 ("QUJD", out));
    EXPECT_EQ (out.toString(), "ABC");
    EXPECT_TRUE (im::detail::decodeBase64 ("QUI=", out));
    EXPECT_EQ (out.toString(), "AB");
    EXPECT_TRUE (im::detail::decodeBase64 ("QQ==", out));
    EXPECT_EQ (out.toString(), "A");
    // Refused in turn: a length that is no multiple of four, a single data character, padding in
    // the middle, data after padding, a character outside the alphabet, and padding alone. So any
    // completing of a short text has to happen before decodeBase64 is called.
    for (const char* bad : { "QUJ", "A===", "Q=Q=", "QQ==QUJD", "QU*D", "====" })
        EXPECT_FALSE (im::detail::decodeBase64 (bad, out)) << bad;
}

TEST (SeratoTags, HostileMarkersLeaveTheTrackAlone)
{
    // Garbage Base64, absurd entry lengths, unterminated names.
    Bytes absurd;
    appendText (absurd, "CUE");
    absurd.push_back (0);
    // The largest 32-bit length: added to a position in 32 bits it wraps round and looks small, so
    // it has to be compared with the bytes that remain.
    putBe32 (absurd, 0xffffffffu);
    Bytes unterminated;
    // No 0 follows the name, so the search for its end must stop at the end of the data.
    appendText (unterminated, "CUECUECUE");
    const Bytes objects[] = {
        Bytes { 1, 1 },
        Bytes { 1, 1, '!', '@', '#', 0 },
        Bytes { 1, 1, 0xff, 0xfe, 0x80, 0x00 },
        markers2 (absurd),
        markers2 (unterminated),
        markers2 (Bytes { 0 }),
    };
    for (const auto& object : objects)
    {
        const auto track = readMarkers (object);
        for (double hot : track.hot)
            EXPECT_DOUBLE_EQ (hot, -1);
    }
}

// One tag goes into both containers, and the WAV also carries the odd chunk, so the pad rule is
// covered as well.
TEST (SeratoTags, FindsTheTagInWavAndAiffChunks)
{
    ScratchFolder scratch;
    const auto tag = id3Tag (seratoFrames (beatGrid1 (0.25f, 128.0f), markers2 (markersCue (3, 4000))), 3);
    const auto wav = scratch.write ("a.wav", riffWith (tag, true));
    const auto aiff = scratch.write ("a.aiff", aiffWith (tag));
    for (const auto& file : { wav, aiff })
    {
        const auto track = readFile (file);
        EXPECT_DOUBLE_EQ (track.bpm, 128.0) << file.getFileName();
        EXPECT_DOUBLE_EQ (track.firstBeat, 0.25);
        EXPECT_DOUBLE_EQ (track.hot[3], 4.0);
    }

    // A chunk size that runs past the end ends the walk quietly.
    auto broken = riffWith (tag, false);
    // Bytes 16 to 19 are the size of the "fmt " chunk, now 0x7fffffff in little-endian order, so
    // the walk ends before it reaches the tag.
    broken[16] = 0xff; broken[17] = 0xff; broken[18] = 0xff; broken[19] = 0x7f;
    EXPECT_DOUBLE_EQ (readFile (scratch.write ("broken.wav", broken)).bpm, 0);
}

TEST (SeratoTags, HeaderVariants)
{
    ScratchFolder scratch;
    const auto grid = beatGrid1 (0.5f, 100.0f);

    // ID3v2.3 with an extended header (size excludes its own four bytes).
    Bytes frames = seratoFrames (grid, {}, 3);
    // Flag 0x40 announces the extended header.
    Bytes extended { 'I', 'D', '3', 3, 0, 0x40 };
    // The ten extra bytes are the extended header: four for its size field and the six that the
    // size counts.
    putSyncsafe (extended, (std::uint32_t) (10 + frames.size()));
    putBe32 (extended, 6);
    extended.insert (extended.end(), 6, 0);
    append (extended, frames);
    EXPECT_DOUBLE_EQ (readFile (scratch.write ("ext.mp3", mp3With (extended))).bpm, 100.0);

    // ID3v2.4: frame sizes are syncsafe.
    EXPECT_DOUBLE_EQ (readFile (scratch.write ("v4.mp3", mp3With (id3Tag (seratoFrames (grid, {}, 4), 4)))).bpm, 100.0);

    // ID3v2.2 has three-letter ids; nothing is taken as GEOB.
    const auto geo = geobData ("Serato BeatGrid", grid);
    // A 2.2 frame header has a three-byte size. Only the last byte is filled, so geo must stay
    // under 256 bytes.
    Bytes v22frames { 'G', 'E', 'O', 0, 0, (std::uint8_t) geo.size() };
    append (v22frames, geo);
    Bytes v22 = id3Tag (v22frames, 2);
    EXPECT_DOUBLE_EQ (readFile (scratch.write ("v22.mp3", mp3With (v22))).bpm, 0);

    // UTF-16 description: no match.
    Bytes wide { 1 };
    appendText (wide, "application/octet-stream");
    wide.push_back (0);
    wide.insert (wide.end(), { 0, 0 });
    append (wide, utf16be ("Serato BeatGrid"));
    wide.insert (wide.end(), { 0, 0 });
    append (wide, grid);
    EXPECT_DOUBLE_EQ (readFile (scratch.write ("wide.mp3", mp3With (id3Tag (id3Frame ("GEOB", wide, 4))))).bpm, 0);

    // A later frame replaces what an earlier one set.
    Bytes two = seratoFrames (grid, {}, 4);
    append (two, id3Frame ("GEOB", geobData ("Serato BeatGrid", beatGrid1 (0.5f, 140.0f)), 4));
    EXPECT_DOUBLE_EQ (readFile (scratch.write ("two.mp3", mp3With (id3Tag (two)))).bpm, 140.0);

    // FLAC is not read, even with a tag-like block inside.
    Bytes flac { 'f', 'L', 'a', 'C' };
    append (flac, id3Tag (seratoFrames (grid, {}, 4)));
    EXPECT_DOUBLE_EQ (readFile (scratch.write ("a.flac", flac)).bpm, 0);

    // A tag that claims more than the file holds, and a truncated one.
    auto claims = id3Tag (seratoFrames (grid, {}, 4));
    // Byte 6 is the top byte of the syncsafe tag size, which now claims about 266 MB.
    claims[6] = 0x7f;
    EXPECT_DOUBLE_EQ (readFile (scratch.write ("claims.mp3", claims)).bpm, 0);
    const auto whole = mp3With (id3Tag (seratoFrames (grid, {}, 4)));
    // Thirty bytes hold the tag header, the 17-byte title frame and three bytes of the next frame.
    EXPECT_DOUBLE_EQ (readFile (scratch.write ("short.mp3", Bytes (whole.begin(), whole.begin() + 30))).bpm, 0);
    EXPECT_DOUBLE_EQ (readFile (scratch.write ("tiny.mp3", Bytes { 'I', 'D', '3' })).bpm, 0);

    // Missing files, folders and devices are passed over.
    EXPECT_DOUBLE_EQ (readFile (scratch.get().getChildFile ("none.mp3")).bpm, 0);
    EXPECT_DOUBLE_EQ (readFile (scratch.get()).bpm, 0);
    // This device never runs out of bytes, so a reader that went on to the end would not return.
    EXPECT_DOUBLE_EQ (readFile (juce::File ("/dev/zero")).bpm, 0);
}

// Damages a good tag at random and asks only that the parser survives and keeps its output in
// range. The seed is fixed, so a failing round comes back on the next run.
TEST (SeratoTags, MutatedTagsNeverCrash)
{
    Bytes cues;
    for (int i = 0; i < 8; ++i)
        append (cues, markersCue (i, 1000u * (std::uint32_t) i));
    const auto tag = id3Tag (seratoFrames (beatGrid2 (0.5f, 16, 8.5f, 120.0f), markers2 (cues)));

    std::mt19937 random (1234);
    for (int round = 0; round < 3000; ++round)
    {
        Bytes mutated = tag;
        const int edits = 1 + (int) (random() % 8);
        for (int e = 0; e < edits; ++e)
            mutated[random() % mutated.size()] = (std::uint8_t) random();
        // Every third round is also cut, possibly down to no bytes at all.
        if (round % 3 == 0)
            mutated.resize (random() % mutated.size());

        ImportTrack track;
        im::detail::readSeratoId3 (mutated.data(), mutated.size(), track);
        // Damage may still leave a readable tempo, so either none or one from 40 to 300 is
        // accepted; a hot cue must lie within 86400 seconds, one day.
        EXPECT_TRUE (track.bpm == 0 || (track.bpm >= 40 && track.bpm <= 300));
        for (double hot : track.hot)
            EXPECT_TRUE (hot == -1 || (hot >= 0 && hot <= 86400));
    }
}

} // namespace
} // namespace corandel::test
