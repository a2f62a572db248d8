#include "content/music/synth.h"

#include <algorithm>
#include <cmath>

namespace music {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double middle_c = 261.6255653;

// A tuned sample of `period` samples a cycle plays middle C at this rate.
std::uint32_t c2_for_period(int period) {
    return std::uint32_t(std::lround(middle_c * period));
}

// The same noise on every run, so the module's bytes never change.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) / 2147483647.5 - 1.0;
    }

  private:
    std::uint32_t state_;
};

std::size_t samples_for(double seconds, double rate) {
    return std::size_t(seconds * rate);
}

// Noise with its lows taken off: the first difference leans to the treble,
// where cymbals live.
std::vector<float> bright_noise(std::size_t n, std::uint32_t seed) {
    Noise noise(seed);
    std::vector<float> out(n);
    double prev = 0;
    for (auto& s : out) {
        double x = noise.next();
        s = float(x - 0.85 * prev);
        prev = x;
    }
    return out;
}

// Band-limited sawtooth of one cycle at `phase` (0..1), harmonics up to
// `harmonics`, the k-th weighted 1/k and darkened by `dark` per harmonic.
double saw(double phase, int harmonics, double dark) {
    double v = 0;
    for (int k = 1; k <= harmonics; ++k)
        v += std::sin(2 * pi * k * phase) / k * std::exp(-dark * k);
    return v;
}

} // namespace

s3m::Instrument make_instrument(const char* name, const std::vector<float>& wave,
                                std::uint32_t c2_rate, std::uint8_t volume,
                                std::uint32_t loop_start, std::uint32_t loop_end) {
    float peak = 0;
    for (float s : wave)
        peak = std::max(peak, std::fabs(s));
    const float scale = peak > 0 ? 126.0f / peak : 0.0f;
    s3m::Instrument ins;
    ins.name = name;
    ins.samples.reserve(wave.size());
    for (float s : wave)
        ins.samples.push_back(std::int8_t(std::lround(s * scale)));
    ins.c2_rate = c2_rate;
    ins.volume = volume;
    ins.loop = loop_end > loop_start;
    ins.loop_start = ins.loop ? loop_start : 0;
    ins.loop_end = ins.loop ? loop_end : 0;
    return ins;
}

s3m::Instrument kick() {
    const double rate = drum_rate;
    std::vector<float> w(samples_for(0.34, rate));
    double phase = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = double(i) / rate;
        const double f = 46 + 120 * std::exp(-t / 0.032);
        phase += 2 * pi * f / rate;
        const double amp = std::exp(-t / 0.14);
        // Driven into a soft clip: a rounder, louder thump than a bare sine.
        w[i] = float(std::tanh(2.2 * std::sin(phase)) * amp);
    }
    return make_instrument("kick", w, drum_rate, 64);
}

s3m::Instrument snare() {
    const double rate = drum_rate;
    std::vector<float> w = bright_noise(samples_for(0.24, rate), 0x5EED1);
    double phase = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = double(i) / rate;
        phase += 2 * pi * (180 + 70 * std::exp(-t / 0.012)) / rate;
        const double body = std::sin(phase) * std::exp(-t / 0.04);
        w[i] = float(0.75 * body + 0.55 * w[i] * std::exp(-t / 0.065));
    }
    return make_instrument("snare", w, drum_rate, 64);
}

s3m::Instrument hihat(bool open) {
    const double rate = drum_rate;
    const double decay = open ? 0.11 : 0.016;
    std::vector<float> w = bright_noise(samples_for(open ? 0.36 : 0.07, rate), open ? 77 : 78);
    // A little metal: a chord of inharmonic squares under the noise.
    const double metal[] = {3240, 4310, 5120, 6940};
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = double(i) / rate;
        double ring = 0;
        for (double f : metal)
            ring += std::fmod(t * f, 1.0) < 0.5 ? 0.08 : -0.08;
        w[i] = float((w[i] + ring) * std::exp(-t / decay));
    }
    return make_instrument(open ? "open hat" : "closed hat", w, drum_rate, 64);
}

s3m::Instrument crash() {
    const double rate = drum_rate;
    std::vector<float> w = bright_noise(samples_for(1.7, rate), 0xC0A5);
    const double metal[] = {2210, 2870, 3530, 4700, 5260};
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = double(i) / rate;
        double ring = 0;
        for (double f : metal)
            ring += std::fmod(t * f, 1.0) < 0.5 ? 0.07 : -0.07;
        const double amp = 0.35 * std::exp(-t / 0.03) + 0.65 * std::exp(-t / 0.45);
        w[i] = float((w[i] + ring) * amp);
    }
    return make_instrument("crash", w, drum_rate, 64);
}

s3m::Instrument riser(double seconds) {
    const double rate = drum_rate;
    std::vector<float> w = bright_noise(samples_for(seconds, rate), 0xA15E);
    // The noise opens up as it swells: a one-pole low-pass whose corner
    // climbs from dull to bright.
    double low = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double x = double(i) / double(w.size());
        const double k = 0.05 + 0.9 * x * x;
        low += k * (w[i] - low);
        w[i] = float(low * x * x * x);
    }
    return make_instrument("riser", w, drum_rate, 64);
}

s3m::Instrument tom() {
    const double rate = drum_rate;
    std::vector<float> w(samples_for(0.42, rate));
    Noise noise(0x7011);
    double phase = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = double(i) / rate;
        phase += 2 * pi * (100 + 80 * std::exp(-t / 0.05)) / rate;
        const double hit = 0.25 * noise.next() * std::exp(-t / 0.008);
        w[i] = float((std::sin(phase) + hit) * std::exp(-t / 0.17));
    }
    return make_instrument("tom", w, drum_rate, 64);
}

s3m::Instrument bass() {
    // A plucked saw: bright at the start, closing to a round tone that loops.
    const int period = 128;
    const int attack_cycles = 24, loop_cycles = 2;
    std::vector<float> w(std::size_t(period * (attack_cycles + loop_cycles)));
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double cycle = double(i) / period;
        const double x = std::min(cycle / attack_cycles, 1.0);
        const double dark = 0.03 + 0.22 * std::sqrt(x);
        const double amp = 1.0 - 0.3 * x;
        const double phase = std::fmod(cycle, 1.0);
        w[i] = float(amp * (saw(phase, 40, dark) + 0.5 * std::sin(2 * pi * phase)));
    }
    const auto loop_start = std::uint32_t(period * attack_cycles);
    return make_instrument("bass", w, c2_for_period(period), 64, loop_start,
                           std::uint32_t(w.size()));
}

s3m::Instrument lead() {
    // A pulse wave whose width sweeps slowly (64 cycles a sweep), each cycle
    // built from its harmonics so that it stays clean when played high.
    const int period = 64, cycles = 64;
    std::vector<float> w(std::size_t(period * cycles));
    for (int c = 0; c < cycles; ++c) {
        const double duty = 0.5 - 0.32 * (0.5 - 0.5 * std::cos(2 * pi * c / cycles));
        for (int i = 0; i < period; ++i) {
            const double phase = double(i) / period;
            double v = 0;
            for (int k = 1; k <= 24; ++k)
                v += std::sin(pi * k * duty) / k * std::cos(2 * pi * k * (phase - duty / 2)) *
                     std::exp(-0.04 * k);
            w[std::size_t(c * period + i)] = float(v);
        }
    }
    return make_instrument("lead", w, c2_for_period(period), 64, 0, std::uint32_t(w.size()));
}

s3m::Instrument pad() {
    // Three saws a hair apart (63, 64 and 65 cycles in 4096 samples) beat
    // against each other; the loop holds a whole number of cycles of each.
    const int period = 64, loop = 4096, attack = 2 * loop;
    std::vector<float> w(std::size_t(attack + loop));
    const int cycles[] = {63, 64, 65};
    for (std::size_t i = 0; i < w.size(); ++i) {
        double v = 0;
        for (int c : cycles)
            v += saw(std::fmod(double(i) * c / loop, 1.0), 16, 0.12);
        const double x = std::min(double(i) / attack, 1.0);
        w[i] = float(v * std::sin(0.5 * pi * x));
    }
    return make_instrument("pad", w, c2_for_period(period), 64, attack, std::uint32_t(w.size()));
}

s3m::Instrument chip() {
    // A plain square that falls quickly to a softer level and holds there:
    // made for fast arpeggios.
    const int period = 32, attack_cycles = 128, loop_cycles = 4;
    std::vector<float> w(std::size_t(period * (attack_cycles + loop_cycles)));
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double x = std::min(double(i) / (period * attack_cycles), 1.0);
        const double amp = 0.35 + 0.65 * std::pow(1.0 - x, 3.0);
        w[i] = float((i % period < period / 2 ? 1.0 : -1.0) * amp);
    }
    return make_instrument("chip", w, c2_for_period(period), 64,
                           std::uint32_t(period * attack_cycles), std::uint32_t(w.size()));
}

} // namespace music
