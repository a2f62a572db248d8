/*
 * Records a show to an MP4 file (H.264 and AAC) or a WebM file (VP9 and Opus) through FFmpeg. open
 * builds a State and runs setup, which opens both encoders, creates the streams and writes the
 * file's header. frame holds each changed picture back until the next different frame tells how
 * long it is shown, while samples buffers stereo sound until a whole encoder frame is there.
 * finish sends the last picture, pads or cuts the sound to the video's length and writes the
 * trailer. Only the first failure is kept in State, later work is skipped, and finish returns that
 * message.
 */
#include "platform/sinks/record/recorder.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "platform/files/name_compare.h"
#include "platform/machine/vga.h"
#include "platform/sinks/record/picture_scaler.h"

namespace platform {

namespace {

// The VGA's frame rate in mode 13h, the rate the encoder plans for
// (70.086 Hz), as a fraction in lowest terms.
constexpr Ticks planned_period = retrace_timing(mode_linear256).frame;
// Dividing both by their gcd keeps the fraction within the int range that AVRational holds.
constexpr Ticks planned_gcd = std::gcd(dot_clock_hz, planned_period);
constexpr AVRational vga_frame_rate{int(dot_clock_hz / planned_gcd),
                                    int(planned_period / planned_gcd)};
// One tick is one dot-clock cycle, so picture times and durations pass to the encoder with no
// rounding.
constexpr AVRational tick_base{1, int(dot_clock_hz)};

std::string av_error_text(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

std::string show_time(double seconds) {
    // Rounds to tenths and prints minutes, seconds and tenths: 75.26 s gives 753 tenths, printed
    // as "1:15.3".
    const long tenths = long(seconds * 10.0 + 0.5);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
    return buf;
}

} // namespace

// Everything one recording owns; Recorder holds it through s_, so a failed open can drop it all at
// once.
struct Recorder::State {
    std::string path;
    std::string prefix; // "--record PATH: "
    RecordSize size;
    int rate = 48000;
    RecordProgress progress = RecordProgress::summary;

    AVFormatContext* oc = nullptr;
    AVCodecContext* venc = nullptr;
    AVCodecContext* aenc = nullptr;
    AVStream* vst = nullptr;
    AVStream* ast = nullptr;
    AVFrame* picture = nullptr; // the picture waiting for its duration
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    std::unique_ptr<record::PictureScaler> scaler;

    // Video.  A picture goes to the encoder once the next different frame (or
    // the end) tells how long it is shown.
    Ticks picture_time = 0;
    std::uint8_t picture_mode = mode_linear256;
    // drain looks up each video packet's pts here to give it the duration submit_picture knew, and
    // erases the entry once used.
    std::map<std::int64_t, std::int64_t> durations; // pts -> duration, in ticks
    // The last frame handed to the scaler, kept for change detection.
    std::vector<std::uint8_t> last_pixels, last_dac;
    int last_w = 0, last_h = 0;
    std::int64_t frames_seen = 0;
    std::int64_t pictures = 0;
    Ticks last_time = 0;

    // Sound, kept as it came until a whole encoder frame is there.
    std::vector<std::int16_t> pending; // interleaved stereo
    std::int64_t samples_sent = 0;

    bool shift_audio = false; // WebM: see drain()
    bool open = false;
    bool finished = false;
    bool failed = false;
    std::string error;

    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point last_progress;

    ~State() { release(); }

    // The FFmpeg free functions set their pointers to null, so release can run from finish and
    // again from the destructor.
    void release() {
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&venc);
        avcodec_free_context(&aenc);
        if (oc != nullptr) {
            if (oc->pb != nullptr) avio_closep(&oc->pb);
            avformat_free_context(oc);
            oc = nullptr;
        }
    }

    void fail(const std::string& what) {
        // Only the first failure is kept, because later ones are usually its consequences.
        if (failed) return;
        failed = true;
        error = prefix + what;
    }

    bool drain(AVCodecContext* enc, AVStream* st) {
        for (;;) {
            int r = avcodec_receive_packet(enc, packet);
            // EAGAIN means the encoder wants more input, and EOF that a flushed encoder is empty;
            // both end a drain without error.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) {
                fail("encoding failed: " + av_error_text(r));
                return false;
            }
            if (enc == venc) {
                const auto d = durations.find(packet->pts);
                if (d != durations.end()) {
                    packet->duration = d->second;
                    durations.erase(d);
                }
            }
            if (enc == aenc && shift_audio) {
                // Matroska carries the encoder's priming samples as the
                // track's codec delay, which players take off the packets'
                // times: the first packet starts at 0, not before it.
                packet->pts += aenc->initial_padding;
                packet->dts += aenc->initial_padding;
            }
            // The muxer may change the stream's time base when it writes the header, so each
            // packet is converted from the encoder's time base.
            av_packet_rescale_ts(packet, enc->time_base, st->time_base);
            packet->stream_index = st->index;
            r = av_interleaved_write_frame(oc, packet);
            if (r < 0) {
                fail("writing failed: " + av_error_text(r));
                return false;
            }
        }
    }

    // Hands the waiting picture to the encoder, shown for `duration` ticks.
    void submit_picture(Ticks duration) {
        if (failed) return;
        // The encoder's time base is one tick, so the picture's time in ticks is its pts.
        picture->pts = picture_time;
        durations[picture_time] = duration;
        const int r = avcodec_send_frame(venc, picture);
        if (r < 0) return fail("encoding failed: " + av_error_text(r));
        ++pictures;
        drain(venc, vst);
    }

    bool writable_picture() {
        // The encoder may still hold a reference to the buffer; making it writable gives a private
        // copy before the scaler overwrites it.
        const int r = av_frame_make_writable(picture);
        if (r < 0) fail("out of memory: " + av_error_text(r));
        return r >= 0;
    }

    void send_sound(std::size_t frames) {
        if (failed) return;
        const int r0 = av_frame_make_writable(sound);
        if (r0 < 0) return fail("out of memory: " + av_error_text(r0));
        sound->nb_samples = int(frames);
        const std::int16_t* in = pending.data();
        switch (aenc->sample_fmt) {
        // Planar float keeps left and right in separate planes; dividing by 32768 maps
        // -32768..32767 to -1 up to just under 1.
        case AV_SAMPLE_FMT_FLTP: {
            auto* l = reinterpret_cast<float*>(sound->data[0]);
            auto* r = reinterpret_cast<float*>(sound->data[1]);
            for (std::size_t i = 0; i < frames; ++i) {
                l[i] = float(in[2 * i]) / 32768.0f;
                r[i] = float(in[2 * i + 1]) / 32768.0f;
            }
            break;
        }
        case AV_SAMPLE_FMT_FLT: {
            auto* o = reinterpret_cast<float*>(sound->data[0]);
            for (std::size_t i = 0; i < 2 * frames; ++i)
                o[i] = float(in[i]) / 32768.0f;
            break;
        }
        // setup accepts only FLTP, FLT or S16, so the remaining case is plain interleaved 16-bit.
        default: // AV_SAMPLE_FMT_S16, chosen at open
            std::memcpy(sound->data[0], in, 2 * frames * sizeof(std::int16_t));
            break;
        }
        // The sound time base is one sample, so the count of frames sent so far is this frame's
        // pts.
        sound->pts = samples_sent;
        samples_sent += std::int64_t(frames);
        // Only the frames just sent are removed; any remainder waits for more sound.
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(2 * frames));
        const int r = avcodec_send_frame(aenc, sound);
        if (r < 0) return fail("encoding failed: " + av_error_text(r));
        drain(aenc, ast);
    }

    void send_whole_sound_frames() {
        // The whole-frame size is the encoder's frame_size, which setup sets to 1024 when the
        // encoder gives none.
        const std::size_t n = std::size_t(aenc->frame_size);
        while (!failed && pending.size() >= 2 * n)
            send_sound(n);
    }

    double wall_seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    void show_progress() {
        const auto now = std::chrono::steady_clock::now();
        // At most four updates a second, however often it is called.
        if (now - last_progress < std::chrono::milliseconds(250)) return;
        last_progress = now;
        const double wall = wall_seconds();
        // The cursor goes back to the line's start: a message from elsewhere
        // (the show stopped by --max-time) then overwrites this line instead
        // of trailing after it.
        std::fprintf(stderr, "\rrecording: %s of show, %.0f frames/s\033[K\r",
                     show_time(ticks_to_seconds(last_time)).c_str(),
                     wall > 0 ? double(frames_seen) / wall : 0.0);
        std::fflush(stderr);
    }

    void summary(Ticks end) {
        if (progress == RecordProgress::none) return;
        if (failed) {
            // The caller reports the failure: leave it a clean line.
            if (progress == RecordProgress::terminal) std::fputs("\r\033[K", stderr);
            return;
        }
        const double wall = wall_seconds();
        const double show = ticks_to_seconds(end);
        // avio_size is negative when the size cannot be told, and the MB figure then shows 0.0.
        const std::int64_t bytes = oc != nullptr && oc->pb != nullptr ? avio_size(oc->pb) : -1;
        std::fprintf(stderr,
                     "%srecorded %s of show to %s: %lld frames (%lld pictures), %.1f MB, in "
                     "%.1f s (%.1fx real time, %.0f frames/s)\n",
                     progress == RecordProgress::terminal ? "\r\033[K" : "",
                     show_time(show).c_str(), path.c_str(), (long long)frames_seen,
                     (long long)pictures, bytes > 0 ? double(bytes) / 1e6 : 0.0, wall,
                     wall > 0 ? show / wall : 0.0, wall > 0 ? double(frames_seen) / wall : 0.0);
        std::fflush(stderr);
    }

    bool setup(std::string& err);
};

bool Recorder::State::setup(std::string& err) {
    const bool webm = ends_with_folded(path, ".webm");
    if (!webm && !ends_with_folded(path, ".mp4")) {
        err = prefix + "unknown kind of video file (name it .mp4 or .webm)";
        return false;
    }
    // The file's suffix alone picks the container and both codecs.
    const char* vname = webm ? "libvpx-vp9" : "libx264";
    const char* aname = webm ? "libopus" : "aac";
    const AVCodec* vcodec = avcodec_find_encoder_by_name(vname);
    const AVCodec* acodec = avcodec_find_encoder_by_name(aname);
    if (vcodec == nullptr || acodec == nullptr) {
        err = prefix + "this FFmpeg has no " + (vcodec == nullptr ? vname : aname) +
              " encoder, which a " + (webm ? ".webm" : ".mp4") + " recording needs";
        return false;
    }

    int r = avformat_alloc_output_context2(&oc, nullptr, webm ? "webm" : "mp4", path.c_str());
    if (r < 0 || oc == nullptr) {
        err = prefix + "this FFmpeg cannot write " + (webm ? "WebM" : "MP4") + " files";
        return false;
    }
    // Containers that need global headers get them from both encoders through this flag.
    const bool global_header = (oc->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    // Video.
    venc = avcodec_alloc_context3(vcodec);
    // The comma expression sets err and then returns false.
    if (venc == nullptr) return err = prefix + "out of memory", false;
    venc->width = size.width;
    venc->height = size.height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->time_base = tick_base;
    venc->framerate = vga_frame_rate;
    // Shown at 4:3 whatever the size: pixel aspect (4 * H) : (3 * W).
    const int g = std::gcd(4 * size.height, 3 * size.width);
    venc->sample_aspect_ratio = AVRational{4 * size.height / g, 3 * size.width / g};
    // Limited-range BT.601, matching the levels that PictureScaler writes.
    venc->color_range = AVCOL_RANGE_MPEG;
    venc->colorspace = AVCOL_SPC_SMPTE170M;
    venc->color_primaries = AVCOL_PRI_SMPTE170M;
    venc->color_trc = AVCOL_TRC_SMPTE170M;
    venc->gop_size = 700; // a key picture at least every 700 pictures
    // No reordering: every packet's duration is that of the picture sent, and
    // the stream ends exactly where the last picture does.
    venc->max_b_frames = 0;
    venc->thread_count = 2;
    if (global_header) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (webm) {
        av_opt_set(venc->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(venc->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(venc->priv_data, "row-mt", 1, 0);
        // A CRF with a zero bit rate makes VP9 aim for constant quality rather than a target rate.
        av_opt_set_int(venc->priv_data, "crf", 36, 0);
        venc->bit_rate = 0;
    } else {
        // The fastest preset keeps a recording well ahead of real time on two
        // cores.  CABAC costs next to nothing here and saves a sixth of the
        // size; weighted prediction follows the palette fades (a tenth more).
        av_opt_set(venc->priv_data, "preset", "ultrafast", 0);
        av_opt_set(venc->priv_data, "crf", "23", 0);
        av_opt_set(venc->priv_data, "x264-params", "cabac=1:weightp=1", 0);
    }
    r = avcodec_open2(venc, vcodec, nullptr);
    if (r < 0) {
        err = prefix + "cannot start the " + vname + " encoder: " + av_error_text(r);
        return false;
    }

    // Sound.
    aenc = avcodec_alloc_context3(acodec);
    if (aenc == nullptr) return err = prefix + "out of memory", false;
    aenc->sample_rate = rate;
    av_channel_layout_default(&aenc->ch_layout, 2);
    // Takes the first format in the encoder's own list that send_sound can fill.
    aenc->sample_fmt = AV_SAMPLE_FMT_NONE;
    for (const AVSampleFormat* f = acodec->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE;
         ++f) {
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_S16) {
            aenc->sample_fmt = *f;
            break;
        }
    }
    if (aenc->sample_fmt == AV_SAMPLE_FMT_NONE) {
        err = prefix + "the " + aname + " encoder takes no sample format this recorder writes";
        return false;
    }
    aenc->bit_rate = webm ? 128000 : 192000;
    aenc->time_base = AVRational{1, rate};
    if (global_header) aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    r = avcodec_open2(aenc, acodec, nullptr);
    if (r < 0) {
        err = prefix + "cannot start the " + aname + " encoder at " + std::to_string(rate) +
              " Hz: " + av_error_text(r);
        return false;
    }
    // Only WebM shifts the sound's times, as drain explains.
    shift_audio = webm;

    vst = avformat_new_stream(oc, nullptr);
    ast = avformat_new_stream(oc, nullptr);
    if (vst == nullptr || ast == nullptr) return err = prefix + "out of memory", false;
    // The muxer may replace this time base when the header is written; drain rescales every packet
    // to whatever it ends up being.
    vst->time_base = venc->time_base;
    vst->sample_aspect_ratio = venc->sample_aspect_ratio;
    vst->avg_frame_rate = vga_frame_rate;
    ast->time_base = aenc->time_base;
    if (avcodec_parameters_from_context(vst->codecpar, venc) < 0 ||
        avcodec_parameters_from_context(ast->codecpar, aenc) < 0)
        return err = prefix + "out of memory", false;

    // The file itself: created only now that everything it needs is there.
    r = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
        err = prefix + "cannot create the file: " + av_error_text(r);
        return false;
    }
    AVDictionary* opts = nullptr;
    if (!webm) {
        // faststart puts the index at the front of the file, and a dot-clock timescale lets the
        // MP4 keep tick times exactly.
        av_dict_set(&opts, "movflags", "+faststart", 0);
        av_dict_set(&opts, "video_track_timescale", std::to_string(dot_clock_hz).c_str(), 0);
    }
    // avformat_write_header removes the options it used; the dictionary is freed either way.
    r = avformat_write_header(oc, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        err = prefix + "cannot write the file: " + av_error_text(r);
        return false;
    }

    picture = av_frame_alloc();
    sound = av_frame_alloc();
    packet = av_packet_alloc();
    if (picture == nullptr || sound == nullptr || packet == nullptr)
        return err = prefix + "out of memory", false;
    picture->format = venc->pix_fmt;
    picture->width = size.width;
    picture->height = size.height;
    picture->sample_aspect_ratio = venc->sample_aspect_ratio;
    picture->color_range = venc->color_range;
    picture->colorspace = venc->colorspace;
    if (av_frame_get_buffer(picture, 0) < 0) return err = prefix + "out of memory", false;
    sound->format = aenc->sample_fmt;
    sound->sample_rate = rate;
    // A frame_size of 0 means the encoder takes any count, and 1024 frames is used then.
    sound->nb_samples = aenc->frame_size > 0 ? aenc->frame_size : 1024;
    if (av_channel_layout_copy(&sound->ch_layout, &aenc->ch_layout) < 0 ||
        av_frame_get_buffer(sound, 0) < 0)
        return err = prefix + "out of memory", false;
    // send_whole_sound_frames then sends sound in blocks of that same size.
    if (aenc->frame_size <= 0) aenc->frame_size = sound->nb_samples;

    // Black until the first frame.
    for (int y = 0; y < size.height; ++y)
        std::memset(picture->data[0] + std::ptrdiff_t(y) * picture->linesize[0], 16,
                    std::size_t(size.width));
    // 128 is neutral chroma; with luma 16 above, the picture is limited-range black.
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < size.height / 2; ++y)
            std::memset(picture->data[p] + std::ptrdiff_t(y) * picture->linesize[p], 128,
                        std::size_t(size.width / 2));
    scaler = std::make_unique<record::PictureScaler>(size.width, size.height);
    return true;
}

Recorder::Recorder() = default;

Recorder::~Recorder() {
    // A recording that was never finished is completed here, and its error, if any, is dropped.
    if (s_ && s_->open && !s_->finished) {
        std::string ignored;
        finish(s_->last_time, ignored);
    }
}

bool Recorder::is_open() const {
    return s_ && s_->open && !s_->finished;
}

bool Recorder::open(const std::string& path, RecordSize size, int sample_rate, std::string& error,
                    RecordProgress progress) {
    // A fresh State replaces any earlier recording's.
    s_ = std::make_unique<State>();
    s_->path = path;
    s_->prefix = "--record " + path + ": ";
    if (!record_size_allowed(size)) {
        error = s_->prefix + "the picture size must be even numbers from 16 to 8192";
        s_.reset();
        return false;
    }
    s_->size = size;
    s_->rate = sample_rate;
    if (progress == RecordProgress::automatic)
        progress = ::isatty(2) ? RecordProgress::terminal : RecordProgress::summary;
    s_->progress = progress;
    // Every failure comes back as one line of our own; FFmpeg's own log
    // would only add lines of its own around it.
    av_log_set_level(AV_LOG_QUIET);
    if (!s_->setup(error)) {
        // oc->pb is set only once avio_open succeeded; this is read before release frees oc, so
        // the partial file can then be deleted.
        const bool created = s_->oc != nullptr && s_->oc->pb != nullptr;
        s_->release();
        if (created) std::remove(path.c_str());
        s_.reset();
        return false;
    }
    s_->open = true;
    s_->started = std::chrono::steady_clock::now();
    s_->last_progress = s_->started;
    return true;
}

void Recorder::frame(const Frame& f) {
    if (!is_open()) return;
    State& s = *s_;
    if (f.pixels == nullptr || f.dac == nullptr || f.width <= 0 || f.height <= 0 ||
        f.width > 4096 || f.height > 4096 || f.time < s.picture_time)
        return;
    ++s.frames_seen;
    s.last_time = f.time;
    // Checking every sixteenth frame keeps the clock reads of show_progress rare.
    if (s.progress == RecordProgress::terminal && (s.frames_seen & 15) == 0) s.show_progress();
    // After a failure frames are still counted, but nothing is encoded.
    if (s.failed) return;

    const std::size_t n = std::size_t(f.width) * std::size_t(f.height);
    // Before the first frame last_w is 0, so the first frame always counts as different.
    const bool same = f.width == s.last_w && f.height == s.last_h &&
                      std::memcmp(f.pixels, s.last_pixels.data(), n) == 0 &&
                      std::memcmp(f.dac, s.last_dac.data(), 768) == 0;
    if (same) return;

    // The waiting picture is shown until this frame; at first that is the black picture from time
    // 0. When the two times are equal, the waiting picture is replaced without being sent.
    if (f.time > s.picture_time) s.submit_picture(f.time - s.picture_time);
    if (s.failed || !s.writable_picture()) return;
    s.scaler->convert(f.pixels, f.width, f.height, f.dac,
                      record::Planes{s.picture->data[0], s.picture->linesize[0], s.picture->data[1],
                                     s.picture->linesize[1], s.picture->data[2],
                                     s.picture->linesize[2]});
    // This frame's time becomes the start of the new waiting picture, and its mode sets the
    // one-frame length that finish may use.
    s.picture_time = f.time;
    s.picture_mode = f.mode;
    s.last_pixels.assign(f.pixels, f.pixels + n);
    s.last_dac.assign(f.dac, f.dac + 768);
    s.last_w = f.width;
    s.last_h = f.height;
}

void Recorder::samples(const std::int16_t* interleaved_stereo, std::size_t frames) {
    if (!is_open() || s_->failed || interleaved_stereo == nullptr) return;
    State& s = *s_;
    s.pending.insert(s.pending.end(), interleaved_stereo, interleaved_stereo + 2 * frames);
    s.send_whole_sound_frames();
}

// user must point at the Recorder, which turns this plain function into a call of its samples
// method.
void Recorder::sample_sink(const std::int16_t* interleaved_stereo, std::size_t frames, void* user) {
    static_cast<Recorder*>(user)->samples(interleaved_stereo, frames);
}

bool Recorder::finish(Ticks end, std::string& error) {
    if (!s_) {
        error = "--record: no recording was started";
        return false;
    }
    State& s = *s_;
    if (!s.finished && s.open) {
        s.finished = true;
        // The last picture lasts until the end, or one frame when the end
        // comes with it.
        const Ticks video_end =
            end > s.picture_time ? end : s.picture_time + retrace_timing(s.picture_mode).frame;
        s.submit_picture(video_end - s.picture_time);
        if (!s.failed) {
            // A null frame tells the encoder to flush everything it still holds.
            const int r = avcodec_send_frame(s.venc, nullptr);
            if (r < 0)
                s.fail("encoding failed: " + av_error_text(r));
            else
                s.drain(s.venc, s.vst);
        }

        // The sound as long as the picture: silence added, or cut.
        const std::int64_t wanted = av_rescale(video_end, s.rate, dot_clock_hz);
        const std::int64_t have = s.samples_sent + std::int64_t(s.pending.size() / 2);
        if (have < wanted)
            s.pending.resize(s.pending.size() + std::size_t(2 * (wanted - have)), 0);
        else if (have > wanted)
            s.pending.resize(std::size_t(2 * std::max<std::int64_t>(0, wanted - s.samples_sent)));
        s.send_whole_sound_frames();
        // Any remainder shorter than a whole encoder frame is sent as one shorter final frame.
        if (!s.pending.empty()) s.send_sound(s.pending.size() / 2);
        if (!s.failed) {
            const int r = avcodec_send_frame(s.aenc, nullptr);
            if (r < 0)
                s.fail("encoding failed: " + av_error_text(r));
            else
                s.drain(s.aenc, s.ast);
        }

        const int r = av_write_trailer(s.oc);
        if (r < 0) s.fail("writing failed: " + av_error_text(r));
        // A buffered write error may surface only in the I/O context, so it is checked here as
        // well.
        if (!s.failed && s.oc->pb->error < 0)
            s.fail("writing failed: " + av_error_text(s.oc->pb->error));
        // The summary comes before the file is closed, so avio_size can still report the file's
        // size.
        s.summary(video_end);
        const int c = avio_closep(&s.oc->pb);
        if (c < 0) s.fail("writing failed: " + av_error_text(c));
        // The State stays behind with finished set, so a later call only returns the result kept
        // here.
        s.release();
    }
    // The result is read from State, so a second call returns the same outcome as the first.
    if (s.failed) error = s.error;
    return !s.failed;
}

} // namespace platform
