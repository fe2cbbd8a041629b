// Reads a video file back with libavformat/libavcodec so tests can check what was written.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace vesklar::testing {

// One colour sample; all three channels at -1 mean the frame's pixel format is not handled.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The probe's result; every field keeps its default when the file cannot be opened, and only the
// first video stream fills the codec fields and lists.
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

// The colour at the middle of a decoded 8-bit 4:2:0 picture, by the matrix it is tagged with.
inline Rgb centrePixel(const AVFrame& f) {
    // Only planar 8-bit 4:2:0, in limited or full range, is read.
    if (f.format != AV_PIX_FMT_YUV420P && f.format != AV_PIX_FMT_YUVJ420P)
        return {-1, -1, -1};
    const int x = f.width / 2, y = f.height / 2;
    const double Y = f.data[0][y * f.linesize[0] + x];
    // Chroma planes are half size in each direction, so the row and column are halved; chroma is
    // centred on 128.
    const double U = f.data[1][(y / 2) * f.linesize[1] + x / 2] - 128.0;
    const double V = f.data[2][(y / 2) * f.linesize[2] + x / 2] - 128.0;
    const bool full = f.color_range == AVCOL_RANGE_JPEG || f.format == AV_PIX_FMT_YUVJ420P;
    // Limited range maps luma 16..235 and chroma's 224-step span to 0..255: luma 235 gives (235 −
    // 16) × 255 / 219 = 255.
    const double l = full ? Y : (Y - 16) * 255.0 / 219.0;
    const double c = full ? 1.0 : 255.0 / 224.0;
    // Kr and Kb of BT.709, else BT.601.
    const bool hd = f.colorspace == AVCOL_SPC_BT709;
    const double kr = hd ? 0.2126 : 0.299, kb = hd ? 0.0722 : 0.114, kg = 1 - kr - kb;
    // R and B come from luma plus the scaled V and U differences; G is then solved from Y = Kr·R +
    // Kg·G + Kb·B. With U = V = 0 all three equal the luma, a grey.
    const double r = l + c * V * 2 * (1 - kr);
    const double b = l + c * U * 2 * (1 - kb);
    const double g = (l - kr * r - kb * b) / kg;
    // Values out of 0..255 are clamped before rounding to the nearest integer.
    auto clamp = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return {clamp(r), clamp(g), clamp(b)};
}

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
    // Index of the first video stream; later video streams are counted but not read.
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
    // A zero numerator means no known rate, and no presentation times are kept.
    p.frameRate = st->avg_frame_rate;
    p.bitRate = st->codecpar->bit_rate;

    AVCodecContext* dec = nullptr;
    AVFrame* frame = av_frame_alloc();
    if (decode) {
        const AVCodec* codec = avcodec_find_decoder(p.codec);
        dec = avcodec_alloc_context3(codec);
        // Zero lets libavcodec choose the number of decoding threads itself.
        dec->thread_count = 0;
        avcodec_parameters_to_context(dec, st->codecpar);
        avcodec_open2(dec, codec, nullptr);
    }
    // Drains every ready frame and samples its centre straight from the decoded planes, with no
    // conversion step.
    auto takeFrames = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            p.centrePixels.push_back(centrePixel(*frame));
            av_frame_unref(frame);
        }
    };

    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == video) {
            ++p.packets;
            // Converts pts into frame ticks: time base 1/15360 at 30 fps turns pts 1024 into 2.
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
        // The null packet flushes the frames the decoder still holds for reordering.
        avcodec_send_packet(dec, nullptr);
        takeFrames();
    }
    // Packets arrive in decode order; sorting gives display order for the times.
    std::sort(p.presentationTimes.begin(), p.presentationTimes.end());
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return p;
}

} // namespace vesklar::testing
