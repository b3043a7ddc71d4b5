#include "library/importers/FileProbe.h"
#include "library/importers/ImportDetail.h"

#include "library/importers/ImportFixtures.h"

#include <gtest/gtest.h>

namespace corandel::test
{
namespace
{

namespace im = corandel::importer;

// The probe answers as a plain stat does, whatever it asked before.
TEST (FileProbe, AnswersAsTheFileSystemDoes)
{
    ScratchFolder scratch;
    const auto track = scratch.write ("Music/a.mp3", Bytes { 1, 2, 3 });
    scratch.get().getChildFile ("Music/Sub").createDirectory();
    const auto root = scratch.get().getFullPathName();

    const juce::String paths[] = {
        track.getFullPathName(),
        root + "/Music/b.mp3",          // missing in a folder that is here
        root + "/Music/Sub",            // a folder is no file
        root + "/Gone/a.mp3",           // a folder that is not here
        root + "/Gone/b.mp3",           // ... asked again
        root + "/Music/a.mp3/x.mp3",    // below a file
        "/dev/zero",                    // a device
        "/dev/null",
        "/nonexistent-corandel-file",   // below the root
        root + "/Music/a.mp3",          // the file again, after the misses
    };
    im::detail::FileProbe probe;
    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        const juce::File file (path);
        EXPECT_EQ (probe.isRegularFile (file), im::detail::isRegularFile (file));
    }
    EXPECT_TRUE (probe.isRegularFile (track));
    EXPECT_FALSE (probe.isRegularFile (juce::File()));
}

// A collection that names a new folder with every track: the probe forgets
// and asks again, and its answers stay right.
TEST (FileProbe, StaysRightPastTheFoldersItKeeps)
{
    ScratchFolder scratch;
    const auto track = scratch.write ("Music/a.mp3", Bytes { 1 });
    im::detail::FileProbe probe;
    EXPECT_TRUE (probe.isRegularFile (track));
    for (int i = 0; i < 70000; ++i)
        ASSERT_FALSE (probe.isRegularFile (scratch.get().getChildFile ("Gone" + juce::String (i) + "/a.mp3")));
    EXPECT_TRUE (probe.isRegularFile (track));
    EXPECT_FALSE (probe.isRegularFile (scratch.get().getChildFile ("Music/b.mp3")));
}

// Tracks of one missing folder cost one question: a collection from another
// computer resolves with its tracks counted missing, its paths as written.
TEST (FileProbe, TracksUnderAMissingFolderAreMissing)
{
    ScratchFolder scratch;
    const auto here = scratch.write ("Music/here.mp3", Bytes { 1 });
    const auto folder = scratch.get().getFullPathName();
    im::detail::FileProbe probe;
    const auto gone = im::detail::resolveLocation (("file://localhost" + folder + "/Gone/a%20b.mp3").toStdString(), {}, probe);
    EXPECT_TRUE (gone.names);
    EXPECT_FALSE (gone.found);
    EXPECT_EQ (gone.file.getFullPathName(), folder + "/Gone/a b.mp3");
    const auto found = im::detail::resolveLocation (("file://localhost" + folder + "/Music/here.mp3").toStdString(), {}, probe);
    EXPECT_TRUE (found.found);
    EXPECT_EQ (found.file, here);
}

} // namespace
} // namespace corandel::test
