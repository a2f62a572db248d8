/*
 * Loads S3M modules into libopenmpt and plays them. load_file reads a whole file into memory and
 * hands it to load_bytes, which validates the data and wraps the parsed module. Rendering, seeking
 * and position reads all hold mutex_.
 */
#include "platform/sound/sound_module.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <libopenmpt/libopenmpt.h>

#include "platform/sound/sound_kit.h"

namespace platform {

namespace {

constexpr std::size_t s3m_magic_offset = 0x2C;
constexpr char s3m_magic[4] = {'S', 'C', 'R', 'M'};

// The signature sits at byte 0x2C, so anything under 48 bytes fails before memcmp can read past
// the data.
bool is_s3m(const std::uint8_t* data, std::size_t size) {
    return size >= s3m_magic_offset + sizeof s3m_magic &&
           std::memcmp(data + s3m_magic_offset, s3m_magic, sizeof s3m_magic) == 0;
}

} // namespace

SoundModule::SoundModule(openmpt_module* mod) : mod_(mod) {
    // A repeat count of -1 makes libopenmpt loop the song forever, so rendering never runs out of
    // frames.
    openmpt_module_set_repeat_count(mod_, -1);
    double seconds = openmpt_module_get_duration_seconds(mod_);
    // Rounded to whole milliseconds: 95.4321 s gives 95432. A NaN, infinite or non-positive
    // duration gives 0.
    length_ms_ =
        std::isfinite(seconds) && seconds > 0 ? std::int64_t(std::llround(seconds * 1000)) : 0;
}

SoundModule::~SoundModule() {
    openmpt_module_destroy(mod_);
}

int SoundModule::load_file(const char* path, std::unique_ptr<SoundModule>& out) {
    if (!path) return sound_err_bad_argument;
    // Cleared so that errno after a failed fopen can tell a missing path (ENOENT, ENOTDIR) from
    // any other failure.
    errno = 0;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return errno == ENOENT || errno == ENOTDIR ? sound_err_module_missing
                                                   : sound_err_module_unreadable;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    bool failed = false;
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, f);
        if (bytes.size() + got > max_file_size) {
            std::fclose(f);
            return sound_err_module_too_large;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short read ends the loop, and ferror tells a read error from the end of the file. A
        // file of exactly one chunk takes a second read that gets 0.
        if (got < sizeof chunk) {
            failed = std::ferror(f) != 0;
            break;
        }
    }
    std::fclose(f);
    if (failed) return sound_err_module_unreadable;
    return load_bytes(bytes.data(), bytes.size(), out);
}

int SoundModule::load_bytes(const std::uint8_t* data, std::size_t size,
                            std::unique_ptr<SoundModule>& out) {
    if (size == 0) return sound_err_module_empty;
    if (size > max_file_size) return sound_err_module_too_large;
    if (!is_s3m(data, size)) return sound_err_not_s3m;
    int error = 0;
    const char* message = nullptr;
    openmpt_module* mod = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent,
                                                             nullptr, openmpt_error_func_store,
                                                             nullptr, &error, &message, nullptr);
    if (message) openmpt_free_string(message);
    if (!mod)
        return error == OPENMPT_ERROR_OUT_OF_MEMORY ? sound_err_out_of_memory
                                                    : sound_err_module_damaged;
    const char* type = openmpt_module_get_metadata(mod, "type");
    bool s3m = type && std::strcmp(type, "s3m") == 0;
    if (type) openmpt_free_string(type);
    // Passing the signature check is not enough: libopenmpt must also report the s3m type and at
    // least one order.
    if (!s3m || openmpt_module_get_num_orders(mod) <= 0) {
        openmpt_module_destroy(mod);
        return s3m ? sound_err_module_damaged : sound_err_not_s3m;
    }
    out.reset(new SoundModule(mod));
    return sound_ok;
}

void SoundModule::restart(std::int32_t order, std::int32_t row) {
    std::lock_guard lock(mutex_);
    openmpt_module_set_position_order_row(mod_, 0, 0);
    if (order == 0 && row == 0) return;
    // Set only when seeking away from the start. Once set, it stays set for later seeks on this
    // module.
    openmpt_module_ctl_set_boolean(mod_, "seek.sync_samples", 1);
    openmpt_module_set_position_order_row(mod_, order, row);
}

std::size_t SoundModule::render(float* stereo, std::size_t frames, int rate,
                                sound::SongPoint* last) {
    std::lock_guard lock(mutex_);
    std::size_t done = openmpt_module_read_interleaved_float_stereo(mod_, rate, frames, stereo);
    // Taken under the same lock as the read, so no restart can move the song between the last
    // rendered frame and its reported point.
    if (last) *last = point_locked();
    return done;
}

sound::SongPoint SoundModule::point() {
    std::lock_guard lock(mutex_);
    return point_locked();
}

sound::SongPoint SoundModule::point_locked() {
    return {openmpt_module_get_current_order(mod_), openmpt_module_get_current_pattern(mod_),
            openmpt_module_get_current_row(mod_)};
}

} // namespace platform
