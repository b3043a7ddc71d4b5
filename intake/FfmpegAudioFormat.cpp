#include "intake/FfmpegAudioFormat.h"
#include "intake/Utf8.h"

#include <limits>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace corandel
{
namespace
{

constexpr int kIoBufferSize = 32768;
// Decoding errors in a row before a damaged stream counts as ended.
constexpr int kMaxErrorsInARow = 64;

int readPacket (void* opaque, std::uint8_t* buffer, int size)
{
    auto* stream = static_cast<juce::InputStream*> (opaque);
    auto n = stream->read (buffer, size);
    return n > 0 ? n : AVERROR_EOF;
}

std::int64_t seekStream (void* opaque, std::int64_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*> (opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return stream->getTotalLength();

    std::int64_t target = -1;
    if (whence == SEEK_SET)
        target = offset;
    else if (whence == SEEK_CUR)
        target = stream->getPosition() + offset;
    else if (whence == SEEK_END && stream->getTotalLength() >= 0)
        target = stream->getTotalLength() + offset;

    if (target < 0 || ! stream->setPosition (target))
        return -1;
    return target;
}

// Other files are never opened on a file's behalf.
int refuseOpen (AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR (EPERM);
}

// One pass of decoding over the stream, from its start: float frames out,
// converted to a fixed channel count and rate. Only the given demuxers may
// open it; none of them follows a playlist or references another file or URL.
class Decoder
{
public:
    Decoder (juce::InputStream& in, const std::string& allowedDemuxers) : stream (in), demuxers (allowedDemuxers) {}

    ~Decoder()
    {
        av_frame_free (&frame);
        av_packet_free (&packet);
        swr_free (&resampler);
        avcodec_free_context (&codec);
        avformat_close_input (&format);
        if (io != nullptr)
            av_freep (&io->buffer);
        avio_context_free (&io);
    }

    bool open()
    {
        if (! stream.setPosition (0))
            return false;

        auto* buffer = static_cast<std::uint8_t*> (av_malloc (kIoBufferSize));
        if (buffer == nullptr)
            return false;
        io = avio_alloc_context (buffer, kIoBufferSize, 0, &stream, readPacket, nullptr, seekStream);
        if (io == nullptr)
        {
            av_free (buffer);
            return false;
        }

        format = avformat_alloc_context();
        if (format == nullptr)
            return false;
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->format_whitelist = av_strdup (demuxers.c_str());
        format->io_open = refuseOpen;
        if (avformat_open_input (&format, nullptr, nullptr, nullptr) < 0)
        {
            format = nullptr;  // freed by the failed open
            return false;
        }
        if (avformat_find_stream_info (format, nullptr) < 0)
            return false;
        auto demuxer = juce::String (format->iformat->name);
        exactContainerLength = demuxer.startsWith ("mov") || demuxer == "caf";
        trimBeforeZero = demuxer == "ogg";

        const AVCodec* decoder = nullptr;
        streamIndex = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || decoder == nullptr)
            return false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (int (i) != streamIndex)
                format->streams[i]->discard = AVDISCARD_ALL;

        codec = avcodec_alloc_context3 (decoder);
        if (codec == nullptr)
            return false;
        auto* st = format->streams[streamIndex];
        if (avcodec_parameters_to_context (codec, st->codecpar) < 0)
            return false;
        codec->pkt_timebase = st->time_base;
        if (avcodec_open2 (codec, decoder, nullptr) < 0)
            return false;

        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet != nullptr && frame != nullptr;
    }

    // Output format, fixed by the first decoded frame.
    bool start()
    {
        if (! receive())
            return false;
        outChannels = std::max (1, frame->ch_layout.nb_channels);
        outRate = frame->sample_rate;
        return outRate > 0 && (convertFrame() || next());
    }

    void fixOutput (int channels, int rate)
    {
        outChannels = channels;
        outRate = rate;
    }

    bool startWithFixedOutput()
    {
        return receive() && (convertFrame() || next());
    }

    // The next block of converted samples into `pending`; false at the end.
    bool next()
    {
        while (receive())
            if (convertFrame())
                return true;
        return false;
    }

    // The next block's sample count only: what `next` would give, without
    // converting frames that are already at the output rate.
    bool count()
    {
        while (receive())
        {
            if (fitsResampler() && inRate == outRate && frame->nb_samples > 0 && samplesBeforeZero() == 0)
            {
                pending = frame->nb_samples;
                av_frame_unref (frame);
                return true;
            }
            if (convertFrame())
                return true;
        }
        return false;
    }

    int channels() const { return outChannels; }
    int rate() const { return outRate; }
    int pendingCount() const { return pending; }
    const float* pendingData (int channel) const { return converted.getReadPointer (channel, lead); }

    juce::String metadata (const char* key) const
    {
        for (auto* dict : { format->metadata, format->streams[streamIndex]->metadata })
            if (auto* entry = av_dict_get (dict, key, nullptr, 0); entry != nullptr && entry->value != nullptr)
                if (auto value = utf8::decode (entry->value).trim(); value.isNotEmpty())
                    return value;
        return {};
    }

    // The container's own exact length in output samples (MP4 and CAF), or
    // -1: raw ADTS and MP3 only estimate theirs, and Ogg's end trim is
    // already applied by the decoder. The end of the last packet is exact
    // to the sample; an edit list's duration may be rounded to the movie's
    // coarser time scale, so the smaller of the two counts.
    std::int64_t containerLength() const
    {
        if (! exactContainerLength || outRate <= 0)
            return -1;
        auto* st = format->streams[streamIndex];
        std::int64_t length = -1;
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            length = av_rescale_q (st->duration, st->time_base, AVRational { 1, outRate });
        if (packetsTimed && packetEnd > 0)
        {
            auto end = av_rescale_q (packetEnd, st->time_base, AVRational { 1, outRate });
            length = length < 0 ? end : std::min (length, end);
        }
        return length;
    }

private:
    bool receive()
    {
        int errors = 0;
        for (;;)
        {
            auto result = avcodec_receive_frame (codec, frame);
            if (result == 0)
                return true;
            if (result == AVERROR_EOF)
                return false;
            if (result != AVERROR (EAGAIN))
            {
                if (++errors > kMaxErrorsInARow)
                    return false;
                continue;
            }
            if (flushed)
                return false;

            if (av_read_frame (format, packet) < 0)
            {
                flushed = true;
                avcodec_send_packet (codec, nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex)
            {
                notePacketEnd();
                if (avcodec_send_packet (codec, packet) < 0)
                    ++errors;
            }
            av_packet_unref (packet);
            if (errors > kMaxErrorsInARow)
                return false;
        }
    }

    void notePacketEnd()
    {
        if (packet->pts == AV_NOPTS_VALUE || packet->duration <= 0)
            packetsTimed = false;
        else
            packetEnd = std::max (packetEnd, packet->pts + packet->duration);
    }

    bool configureResampler()
    {
        swr_free (&resampler);
        AVChannelLayout outLayout {};
        av_channel_layout_default (&outLayout, outChannels);
        AVChannelLayout inLayout {};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check (&frame->ch_layout) == 0)
            av_channel_layout_default (&inLayout, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy (&inLayout, &frame->ch_layout);

        auto result = swr_alloc_set_opts2 (&resampler, &outLayout, AV_SAMPLE_FMT_FLTP, outRate,
                                           &inLayout, AVSampleFormat (frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit (&inLayout);
        av_channel_layout_uninit (&outLayout);
        if (result < 0 || swr_init (resampler) < 0)
        {
            swr_free (&resampler);
            return false;
        }
        inFormat = frame->format;
        inRate = frame->sample_rate;
        inChannels = frame->ch_layout.nb_channels;
        return true;
    }

    // Samples at the start of the frame stamped before time 0. A first Ogg
    // page whose granule position counts fewer samples than its packets
    // decode to says the stream starts partway into them; what lies before
    // is not part of the track.
    int samplesBeforeZero() const
    {
        if (! trimBeforeZero || frame->pts == AV_NOPTS_VALUE || frame->pts >= 0 || frame->sample_rate <= 0)
            return 0;
        auto before = av_rescale_q (-frame->pts, codec->pkt_timebase, AVRational { 1, frame->sample_rate });
        return int (std::min<std::int64_t> (before, frame->nb_samples));
    }

    bool fitsResampler() const
    {
        return resampler != nullptr && frame->format == inFormat && frame->sample_rate == inRate
               && frame->ch_layout.nb_channels == inChannels;
    }

    bool convertFrame()
    {
        pending = lead = 0;
        if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0)
            return false;
        auto skip = samplesBeforeZero();
        if (! fitsResampler())
            if (! configureResampler())
                return false;

        auto capacity = swr_get_out_samples (resampler, frame->nb_samples);
        if (capacity <= 0)
            return false;
        converted.setSize (outChannels, capacity, false, false, true);
        auto count = swr_convert (resampler, reinterpret_cast<std::uint8_t**> (const_cast<float**> (converted.getArrayOfWritePointers())), capacity,
                                  const_cast<const std::uint8_t**> (frame->extended_data), frame->nb_samples);
        av_frame_unref (frame);
        if (count <= 0)
            return false;
        // At the output rate a sample in is a sample out; only then can the
        // samples before zero be dropped exactly (a resampled Ogg isn't real).
        if (skip > 0 && inRate == outRate)
            lead = std::min (skip, count);
        pending = count - lead;
        return pending > 0;
    }

    juce::InputStream& stream;
    const std::string demuxers;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    bool flushed = false;
    bool exactContainerLength = false;
    bool trimBeforeZero = false;
    bool packetsTimed = true;
    std::int64_t packetEnd = 0;

    int inFormat = -1, inRate = 0, inChannels = 0;
    int outChannels = 0, outRate = 0;
    juce::AudioBuffer<float> converted;
    int lead = 0, pending = 0;
};

class FfmpegReader : public juce::AudioFormatReader
{
public:
    FfmpegReader (juce::InputStream* in, const std::string& allowedDemuxers)
        : juce::AudioFormatReader (in, "FFmpeg file"), demuxers (allowedDemuxers)
    {
    }

    // Counts the samples by decoding once (up to just past `longestSeconds`
    // when it is above 0), then rewinds for reading.
    bool open (double longestSeconds)
    {
        Decoder counter (*input, demuxers);
        if (! counter.open() || ! counter.start())
            return false;

        channels = counter.channels();
        rate = counter.rate();
        auto longest = longestSeconds > 0 ? std::int64_t (longestSeconds * rate) : std::numeric_limits<std::int64_t>::max();
        std::int64_t total = counter.pendingCount();
        while (total <= longest && counter.count())
            total += counter.pendingCount();

        // The container's length, where it has an exact one, drops the
        // padding the encoder added after the last source sample.
        if (auto declared = counter.containerLength(); declared > 0)
            total = std::min (total, declared);

        sampleRate = rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = total;
        if (auto title = counter.metadata ("title"); title.isNotEmpty())
            metadataValues.set ("title", title);
        if (auto artist = counter.metadata ("artist"); artist.isNotEmpty())
            metadataValues.set ("artist", artist);
        return rewind();
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        if (startSampleInFile < position && ! rewind())
            return false;
        if (! skipTo (startSampleInFile))
            return false;

        int written = 0;
        while (written < numSamples)
        {
            if (available() == 0 && ! fill())
                break;
            auto n = std::min (numSamples - written, available());
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                {
                    auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + written;
                    if (c < channels)
                        std::memcpy (dest, decoder->pendingData (c) + used, size_t (n) * sizeof (float));
                    else
                        std::fill (dest, dest + n, 0.0f);
                }
            used += n;
            written += n;
            position += n;
        }

        // A stream that ends early reads as silence to its declared length.
        for (int c = 0; c < numDestChannels && written < numSamples; ++c)
            if (destChannels[c] != nullptr)
            {
                auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
                std::fill (dest + written, dest + numSamples, 0.0f);
            }
        return true;
    }

private:
    int available() const { return pendingTotal - used; }

    bool rewind()
    {
        decoder = std::make_unique<Decoder> (*input, demuxers);
        position = 0;
        used = pendingTotal = 0;
        if (! decoder->open())
        {
            decoder.reset();
            return false;
        }
        decoder->fixOutput (channels, rate);
        if (decoder->startWithFixedOutput())
            pendingTotal = decoder->pendingCount();
        return true;
    }

    bool fill()
    {
        used = pendingTotal = 0;
        if (decoder == nullptr || position >= lengthInSamples || ! decoder->next())
            return false;
        pendingTotal = decoder->pendingCount();
        return true;
    }

    bool skipTo (std::int64_t target)
    {
        while (position < target)
        {
            if (available() == 0 && ! fill())
                return false;
            auto n = (int) std::min<std::int64_t> (available(), target - position);
            used += n;
            position += n;
        }
        return true;
    }

    const std::string demuxers;
    std::unique_ptr<Decoder> decoder;
    int channels = 0, rate = 0;
    std::int64_t position = 0;
    int used = 0, pendingTotal = 0;
};

void dropLog (void*, int, const char*, va_list) {}

} // namespace

FfmpegAudioFormat::FfmpegAudioFormat (const juce::StringArray& extensions, const char* allowedDemuxers, double longest)
    : juce::AudioFormat ("FFmpeg file", extensions), demuxers (allowedDemuxers), longestSeconds (longest)
{
    // Damaged files are answered by the reader failing, not by console noise:
    // the level spares formatting what nobody reads, and the callback drops
    // what still comes (a decoder of an embedded cover logs above it).
    av_log_set_level (AV_LOG_FATAL);
    av_log_set_callback (dropLog);
}

juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    auto reader = std::make_unique<FfmpegReader> (stream, demuxers);
    if (reader->open (longestSeconds))
        return reader.release();
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;  // the caller keeps its stream
    return nullptr;
}

} // namespace corandel
