#pragma once

// The byte-level readers every file parser shares: fixed-width integers in
// either byte order, ID3's syncsafe sizes, and the check before opening a file.

#include <juce_core/juce_core.h>

#include <cstdint>

#include <sys/stat.h>

namespace corandel::bytes
{

inline std::uint32_t be32 (const std::uint8_t* p)
{
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
}

inline std::uint32_t le32 (const std::uint8_t* p)
{
    return (std::uint32_t (p[3]) << 24) | (std::uint32_t (p[2]) << 16) | (std::uint32_t (p[1]) << 8) | p[0];
}

inline std::uint32_t be24 (const std::uint8_t* p)
{
    return (std::uint32_t (p[0]) << 16) | (std::uint32_t (p[1]) << 8) | p[2];
}

inline std::uint32_t le16 (const std::uint8_t* p)
{
    return (std::uint32_t (p[1]) << 8) | p[0];
}

inline std::uint32_t be16 (const std::uint8_t* p)
{
    return (std::uint32_t (p[0]) << 8) | p[1];
}

// Four bytes of seven bits each, most significant first.
inline std::uint32_t syncsafe (const std::uint8_t* p)
{
    return (std::uint32_t (p[0] & 0x7f) << 21) | (std::uint32_t (p[1] & 0x7f) << 14)
         | (std::uint32_t (p[2] & 0x7f) << 7) | std::uint32_t (p[3] & 0x7f);
}

// True for an existing regular file or a link to one. FIFOs and devices are
// refused: reading them blocks or never ends.
inline bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    struct stat info {};
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

} // namespace corandel::bytes
