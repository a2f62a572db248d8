// A 16-bit stereo PCM WAV file written as the samples come; the sizes in its
// header are filled in when it is finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform::sound {

class WavFile {
  public:
    WavFile() = default;
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;
    ~WavFile();

    bool open(const std::string& path, int sample_rate);
    bool is_open() const { return file_ != nullptr; }
    // False once any write has failed.
    bool write(const std::int16_t* stereo, std::size_t frames);
    // Fills in the header and closes; false if anything failed.
    bool finish();

  private:
    std::FILE* file_ = nullptr;
    std::uint64_t data_bytes_ = 0;
    bool ok_ = true;
    int rate_ = 0;
};

} // namespace platform::sound
