#pragma once

#include <juce_core/juce_core.h>

namespace corandel
{

// The one application-support folder: settings, analysis cache, library
// files and controller maps all live below it. Not created here; every
// writer creates what it needs just before it writes.
juce::File appSupportFolder();

// Points appSupportFolder at another folder for the rest of the process
// (tests, tools); an empty File goes back to the user's own folder.
void setAppSupportFolder (const juce::File& folder);

// The user's Music folder: the library's default folder and where
// recordings go.
juce::File musicFolder();

// Mounted drives: the folders directly under /media/<user>,
// /run/media/<user> and /mnt; symbolic links are skipped.
juce::Array<juce::File> mountedDrives();

// Makes mountedDrives list the folders directly under `root` instead, for
// the rest of the process (tests); an empty File goes back to the real ones.
void setMountedDrivesRoot (const juce::File& root);

// Folders no library walk enters and no library folder may be: the whole
// disk and the kernel's pseudo file systems.
bool isSystemFolder (const juce::File& folder);

} // namespace corandel
