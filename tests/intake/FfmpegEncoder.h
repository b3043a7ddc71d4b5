#pragma once

// Writes fixture files with FFmpeg's encoders and muxers (AAC in M4A, raw
// ADTS, PCM in CAF and AIFF-C, MP3, Ogg Vorbis), and cuts them by stream
// copy, for tests and benchmarks of the decoder.

#include <juce_audio_basics/juce_audio_basics.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <functional>

namespace corandel::test
{

// Ogg pages of about a quarter second, as common encoders write them
// (FFmpeg's own default is a second).
inline void setOggPages (const char* muxer, AVDictionary** options)
{
    if (juce::String (muxer) == "ogg")
        av_dict_set (options, "page_duration", "250000", 0);
}

inline void fillFrame (AVFrame* frame, int start, const std::function<float (int channel, int index)>& source)
{
    auto n = frame->nb_samples;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            auto v = std::clamp (source (c, start + i), -1.0f, 1.0f);
            switch (frame->format)
            {
                case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*> (frame->extended_data[c])[i] = v; break;
                case AV_SAMPLE_FMT_FLT:  reinterpret_cast<float*> (frame->data[0])[i * 2 + c] = v; break;
                case AV_SAMPLE_FMT_S16:  reinterpret_cast<std::int16_t*> (frame->data[0])[i * 2 + c] = std::int16_t (std::lrint (v * 32767)); break;
                case AV_SAMPLE_FMT_S16P: reinterpret_cast<std::int16_t*> (frame->extended_data[c])[i] = std::int16_t (std::lrint (v * 32767)); break;
                case AV_SAMPLE_FMT_S32P: reinterpret_cast<std::int32_t*> (frame->extended_data[c])[i] = std::int32_t (std::lrint (v * 2147483000.0)); break;
                case AV_SAMPLE_FMT_DBL:  reinterpret_cast<double*> (frame->data[0])[i * 2 + c] = v; break;
                default: break;
            }
        }
}

// Root-mean-square error of channel `c` against its source over [from, to),
// relative to the source's own level.
inline double relativeError (const juce::AudioBuffer<float>& audio, const std::function<float (int, int)>& source,
                             int c, int from, int to)
{
    double diff = 0, power = 0;
    for (int i = from; i < to; ++i)
    {
        auto s = source (c, i);
        auto d = audio.getSample (c, i) - s;
        diff += d * d;
        power += s * s;
    }
    return std::sqrt (diff / power);
}

// Encodes `frames` stereo samples of `source` at `rate`. False when anything fails.
inline bool encodeWithFfmpeg (const juce::File& file, const char* muxer, const char* encoder, int rate, int frames,
                              const std::function<float (int, int)>& source,
                              const char* title = nullptr, const char* artist = nullptr)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2 (&out, nullptr, muxer, file.getFullPathName().toRawUTF8()) < 0)
        return false;
    auto* codec = avcodec_find_encoder_by_name (encoder);
    auto* ctx = codec != nullptr ? avcodec_alloc_context3 (codec) : nullptr;
    bool ok = ctx != nullptr && codec->sample_fmts != nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();

    if (ok)
    {
        ctx->sample_fmt = codec->sample_fmts[0];
        ctx->sample_rate = rate;
        av_channel_layout_default (&ctx->ch_layout, 2);
        ctx->bit_rate = 256000;
        ctx->time_base = AVRational { 1, rate };
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2 (ctx, codec, nullptr) >= 0;
    }
    if (ok)
    {
        stream = avformat_new_stream (out, nullptr);
        ok = stream != nullptr && avcodec_parameters_from_context (stream->codecpar, ctx) >= 0;
    }
    if (ok)
    {
        stream->time_base = AVRational { 1, rate };
        if (title != nullptr)
            av_dict_set (&out->metadata, "title", title, 0);
        if (artist != nullptr)
            av_dict_set (&out->metadata, "artist", artist, 0);
        // The edit list in samples, not the default milliseconds, so the
        // file states its length exactly.
        AVDictionary* options = nullptr;
        if (juce::String (muxer) == "ipod")
            av_dict_set (&options, "movie_timescale", juce::String (rate).toRawUTF8(), 0);
        setOggPages (muxer, &options);
        ok = avio_open (&out->pb, file.getFullPathName().toRawUTF8(), AVIO_FLAG_WRITE) >= 0
             && avformat_write_header (out, &options) >= 0;
        av_dict_free (&options);
    }

    auto drain = [&] {
        while (avcodec_receive_packet (ctx, packet) == 0)
        {
            av_packet_rescale_ts (packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame (out, packet) < 0)
                ok = false;
        }
    };

    auto frameSize = ctx != nullptr && ctx->frame_size > 0 ? ctx->frame_size : 1024;
    for (int start = 0; ok && start < frames; start += frameSize)
    {
        av_frame_unref (frame);
        frame->nb_samples = std::min (frameSize, frames - start);
        frame->format = ctx->sample_fmt;
        frame->sample_rate = rate;
        av_channel_layout_copy (&frame->ch_layout, &ctx->ch_layout);
        frame->pts = start;
        if (av_frame_get_buffer (frame, 0) < 0)
        {
            ok = false;
            break;
        }
        fillFrame (frame, start, source);
        ok = avcodec_send_frame (ctx, frame) >= 0;
        drain();
    }
    if (ok)
    {
        avcodec_send_frame (ctx, nullptr);
        drain();
        ok = av_write_trailer (out) >= 0;
    }

    av_packet_free (&packet);
    av_frame_free (&frame);
    avcodec_free_context (&ctx);
    if (out->pb != nullptr)
        avio_closep (&out->pb);
    avformat_free_context (out);
    return ok;
}

} // namespace corandel::test

namespace corandel::test
{

// What `ffmpeg -ss <from> -i in -c copy out` does: the packets from `from`
// samples on, copied unchanged into a new file of the same container, their
// timestamps moved back by `from` (plus `shift`, which may start the copy
// before zero). The pages and their granule positions are written afresh.
inline bool streamCopyCut (const juce::File& in, const juce::File& out, std::int64_t from, std::int64_t shift = 0)
{
    AVFormatContext* source = nullptr;
    if (avformat_open_input (&source, in.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0)
        return false;
    AVFormatContext* target = nullptr;
    bool ok = avformat_find_stream_info (source, nullptr) >= 0 && source->nb_streams == 1
              && avformat_alloc_output_context2 (&target, nullptr, source->iformat->name, out.getFullPathName().toRawUTF8()) >= 0;
    AVStream* stream = nullptr;
    auto* original = ok ? source->streams[0] : nullptr;
    if (ok)
    {
        stream = avformat_new_stream (target, nullptr);
        ok = stream != nullptr && avcodec_parameters_copy (stream->codecpar, original->codecpar) >= 0;
    }
    if (ok)
    {
        stream->time_base = original->time_base;
        target->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
        AVDictionary* options = nullptr;
        setOggPages (source->iformat->name, &options);
        ok = avio_open (&target->pb, out.getFullPathName().toRawUTF8(), AVIO_FLAG_WRITE) >= 0
             && avformat_write_header (target, &options) >= 0;
        av_dict_free (&options);
    }
    auto offset = ok ? av_rescale_q (from, AVRational { 1, original->codecpar->sample_rate }, original->time_base) : 0;
    auto moved = ok ? av_rescale_q (shift, AVRational { 1, original->codecpar->sample_rate }, original->time_base) : 0;
    AVPacket* packet = av_packet_alloc();
    while (ok && av_read_frame (source, packet) >= 0)
    {
        if (packet->pts != AV_NOPTS_VALUE && packet->pts >= offset)
        {
            packet->pts += moved - offset;
            packet->dts = packet->pts;
            packet->pos = -1;
            av_packet_rescale_ts (packet, original->time_base, stream->time_base);
            ok = av_interleaved_write_frame (target, packet) >= 0;
        }
        av_packet_unref (packet);
    }
    if (ok)
        ok = av_write_trailer (target) >= 0;

    av_packet_free (&packet);
    if (target != nullptr)
    {
        if (target->pb != nullptr)
            avio_closep (&target->pb);
        avformat_free_context (target);
    }
    avformat_close_input (&source);
    return ok;
}

} // namespace corandel::test
