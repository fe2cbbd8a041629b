// Reads a video file back with libavformat/libavcodec so tests can check what was written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace vesklar::testing {

// One colour sample, each channel held as an int so the 8-bit values from the converter's output
// bytes fit without wrapping.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The probe's result. When the file cannot be opened or its streams cannot be read, every field
// keeps its default and `opened` stays false; the stream counts cover every stream, while codec,
// size, rate and the lists describe only the first video stream.
struct VideoProbe {
    bool opened = false;
    std::string formatName;
    int videoStreams = 0;
    int audioStreams = 0;
    int otherStreams = 0;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int profile = FF_PROFILE_UNKNOWN;
    int level = 0;
    int width = 0;
    int height = 0;
    AVRational frameRate{0, 1};
    int64_t bitRate = 0;
    int64_t packets = 0;
    std::vector<int64_t> presentationTimes; // in 1/frameRate units, sorted
    std::vector<Rgb> centrePixels;          // decoded, per frame in display order (if asked)
};

// `decode`: also decode every frame and keep the colour of its centre pixel.
inline VideoProbe probeVideo(const std::string& path, bool decode = false) {
    VideoProbe p;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return p;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return p;
    }
    p.opened = true;
    p.formatName = fmt->iformat->name;
    // Index of the first video stream; any later video stream is only counted, never read.
    int video = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* par = fmt->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++p.videoStreams;
            if (video < 0)
                video = static_cast<int>(i);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++p.audioStreams;
        } else {
            ++p.otherStreams;
        }
    }
    // No video stream: `opened` is true but the codec fields and lists stay at their defaults.
    if (video < 0) {
        avformat_close_input(&fmt);
        return p;
    }
    AVStream* st = fmt->streams[video];
    p.codec = st->codecpar->codec_id;
    p.profile = st->codecpar->profile;
    p.level = st->codecpar->level;
    p.width = st->codecpar->width;
    p.height = st->codecpar->height;
    // An unknown average rate shows as a zero numerator, and then no presentation times are
    // collected (see the check below).
    p.frameRate = st->avg_frame_rate;
    p.bitRate = st->codecpar->bit_rate;

    AVCodecContext* dec = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* frame = av_frame_alloc();
    // The decoder exists only when decoding is asked for; a null `dec` is what keeps packets away
    // from `takeFrames`.
    if (decode) {
        const AVCodec* codec = avcodec_find_decoder(p.codec);
        dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, st->codecpar);
        avcodec_open2(dec, codec, nullptr);
    }
    // Pulls every frame the decoder has ready; it runs after each packet and once more after the
    // flush.
    auto takeFrames = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            // The cached context is reused while size and pixel format stay the same. Point
            // sampling at the same size keeps the centre pixel's value unblended.
            sws = sws_getCachedContext(sws, frame->width, frame->height,
                                       static_cast<AVPixelFormat>(frame->format), frame->width,
                                       frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr,
                                       nullptr);
            // The BT.709 matrix when the frame is tagged with it, else the default one, used for
            // both the source and the output; the source counts as full range only when tagged
            // JPEG range, and 1 << 16 is 1.0 in the 16.16 fixed point used for contrast and
            // saturation.
            const int* coeffs = sws_getCoefficients(
                frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
            sws_setColorspaceDetails(sws, coeffs, frame->color_range == AVCOL_RANGE_JPEG, coeffs, 1,
                                     0, 1 << 16, 1 << 16);
            // The converter's vector code writes a little past each row: pad the rows.
            const int stride = (frame->width * 3 + 63) / 64 * 64;
            // One spare row below the picture takes the overrun past the last row. Rounding the
            // stride up: a 100-pixel-wide frame needs 300 bytes, padded to 320.
            std::vector<uint8_t> rgb(static_cast<std::size_t>(stride) * (frame->height + 1));
            uint8_t* dst[1] = {rgb.data()};
            int dstStride[1] = {stride};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
            // Byte offset of the middle pixel: for 100×50 with stride 320 this is 25 × 320 + 50 ×
            // 3 = 8150.
            const std::size_t at = static_cast<std::size_t>(frame->height / 2) * stride +
                                   static_cast<std::size_t>(frame->width / 2) * 3;
            p.centrePixels.push_back({rgb[at], rgb[at + 1], rgb[at + 2]});
            av_frame_unref(frame);
        }
    };

    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == video) {
            ++p.packets;
            // Pts is rescaled from the stream's time base into frame ticks: with time base 1/15360
            // at 30 fps, pts 1024 becomes 1024 × 30 / 15360 = 2.
            if (p.frameRate.num > 0)
                p.presentationTimes.push_back(
                    av_rescale_q(pkt->pts, st->time_base, av_inv_q(p.frameRate)));
            if (dec) {
                avcodec_send_packet(dec, pkt);
                takeFrames();
            }
        }
        av_packet_unref(pkt);
    }
    if (dec) {
        // A null packet starts draining, so frames the decoder is still holding back for
        // reordering come out.
        avcodec_send_packet(dec, nullptr);
        takeFrames();
    }
    // Packets come in decode order; sorting puts the times in display order, which is how the
    // decoder already hands out the frames.
    std::sort(p.presentationTimes.begin(), p.presentationTimes.end());
    av_packet_free(&pkt);
    av_frame_free(&frame);
    sws_freeContext(sws);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return p;
}

} // namespace vesklar::testing
