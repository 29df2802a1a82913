/*
 * Makes sound files with sox and ffmpeg, measures a tone in decoded samples, and builds MIDI files
 * in memory. ToneFile keeps what MakeTone wrote in one folder, so each name is made once per
 * program run. ToneAmplitude expects interleaved stereo at 44100 Hz, the format MakeTone asks for.
 * Quote and Number prepare the values that go into the shell commands.
 */
#include "sound_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace diascope::fixtures {

namespace {

std::string Quote(const std::string& s) {
  std::string out = "'";
  // A quote inside the text closes the quoted part, adds an escaped quote and opens it again: it's
  // becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", v);
  return b;
}

// Seven bits a byte, collected lowest first and written in reverse, with the top bit set on all
// but the last. 480 is 3 * 128 + 96 and becomes 83 60. Five bytes are enough for 32 bits.
void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[5];
  int n = 0;
  bytes[n++] = v & 0x7F;
  while (v >>= 7) bytes[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n) out.push_back(bytes[--n]);
}

// Highest byte first, as MIDI files need.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

bool MakeTone(const std::string& path, const Tone& tone) {
  // The extension picks the tool and the codec: sox for wav, ffmpeg for the rest, with Vorbis for
  // anything but mp3.
  const std::string ext = path.substr(path.rfind('.') + 1);
  if (ext == "wav") {
    // sox's sine phase is a percentage of a period.
    std::string cmd = "sox -n -r 44100 -c 2 -b 16 " + Quote(path) + " synth " + Number(tone.seconds) + " sine " +
                      Number(tone.frequency) + " 0 " + Number(tone.phase * 100) + " vol " + Number(tone.amplitude);
    if (tone.silence_before > 0) cmd += " pad " + Number(tone.silence_before) + "@0";
    return Shell(cmd);
  }
  // ffmpeg's sine source, cut to the length and scaled.
  std::string filter = "sine=frequency=" + Number(tone.frequency) + ":sample_rate=44100:duration=" +
                       Number(tone.seconds);
  // The factor 8 makes up for the quiet source: an amplitude of 0.5 needs a volume of 4.
  std::string af = "volume=" + Number(tone.amplitude * 8);  // the source's sine is at 1/8 of full scale
  // The delay is in milliseconds. The sound is still mono here, so one value is enough; the pan
  // step then copies it to both channels.
  if (tone.silence_before > 0) af += ",adelay=" + Number(tone.silence_before * 1000);
  // Both channels the same, at the source's level (no pan law).
  af += ",pan=stereo|c0=c0|c1=c0";
  const std::string codec = ext == "mp3" ? "-c:a libmp3lame -b:a 128k" : "-c:a libvorbis -q:a 5";
  return Shell("ffmpeg -nostdin -y -f lavfi -i " + Quote(filter) + " -af " + Quote(af) + " -ar 44100 " + codec +
               " " + Quote(path));
}

std::string ToneFile(const std::string& name, const Tone& tone) {
  static ScratchFolder folder("diascope-tones");
  static std::map<std::string, std::string> made;
  if (auto it = made.find(name); it != made.end()) return it->second;
  const std::string path = folder.file(name);
  // The name alone is the key, so a later call with the same name and another tone gets the first
  // file. A failure is kept as an empty string and not tried again.
  return made[name] = MakeTone(path, tone) ? path : std::string();
}

double ToneAmplitude(const std::vector<float>& samples, size_t first, size_t count, double frequency) {
  // Goertzel's filter at the one frequency.
  const size_t frames = samples.size() / 2;
  // The range is cut to the frames there are; one that starts past the end gives 0.
  const size_t end = std::min(frames, first + count);
  if (end <= first) return 0;
  const double w = 2 * M_PI * frequency / 44100.0, k = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = first; i < end; ++i) {
    // Reads the left channel only.
    const double s0 = samples[2 * i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  // Over N frames a sine of amplitude A gives a magnitude of about A * N / 2, hence the factor 2 /
  // N: 11025 over 44100 frames is 0.5. Rounding can push the power just below zero, which the
  // square root must not see.
  return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(end - first);
}

bool MakeHeaderlessVbrMp3(const std::string& path, double seconds) {
  // Noise at a varying level, so that the frames' bit rates vary.
  const std::string filter = "anoisesrc=sample_rate=44100:amplitude=0.3:duration=" + Number(seconds);
  // eval=frame makes ffmpeg work out the volume anew as time passes; -write_xing 0 leaves out the
  // leading information frame.
  return Shell("ffmpeg -nostdin -y -f lavfi -i " + Quote(filter) +
               " -af 'volume=0.5+0.5*sin(t):eval=frame' -ac 2 -c:a libmp3lame -q:a 4 -write_xing 0 " + Quote(path));
}

std::vector<uint8_t> MakeMidi(const MidiSpec& spec) {
  // Note on and off events at their ticks, then in time order.
  std::multimap<uint32_t, std::vector<uint8_t>> timed;
  uint32_t last = 0;
  for (const MidiNote& n : spec.notes) {
    // Events at the same tick keep the order they were added in. When a note ends at 480 and a
    // later one in the list starts there on the same key, the off comes first and does not cut the
    // new note.
    timed.emplace(n.start + n.length, std::vector<uint8_t>{static_cast<uint8_t>(0x80 | n.channel), n.key, 0});
    timed.emplace(n.start, std::vector<uint8_t>{static_cast<uint8_t>(0x90 | n.channel), n.key, n.velocity});
    last = std::max(last, n.start + n.length);
  }
  std::vector<uint8_t> track;
  PutVlq(track, 0);
  // The tempo is three bytes, highest first: 500000 microseconds a quarter note is 07 A1 20.
  track.insert(track.end(), {0xFF, 0x51, 0x03, static_cast<uint8_t>(spec.tempo >> 16),
                             static_cast<uint8_t>(spec.tempo >> 8), static_cast<uint8_t>(spec.tempo)});
  PutVlq(track, 0);
  track.insert(track.end(), {0xC0, spec.program});
  uint32_t tick = 0;
  for (const auto& [at, bytes] : timed) {
    // A track stores the ticks since the event before, not absolute times.
    PutVlq(track, at - tick);
    tick = at;
    track.insert(track.end(), bytes.begin(), bytes.end());
  }
  // The end is never before the last note's end, so the unsigned difference cannot wrap.
  PutVlq(track, std::max(spec.end_tick, last) - tick);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
  Put32(out, 6);
  // Format 0. The track count is written as given, though exactly one track follows.
  out.insert(out.end(), {0, 0, static_cast<uint8_t>(spec.declared_tracks >> 8),
                         static_cast<uint8_t>(spec.declared_tracks), static_cast<uint8_t>(spec.division >> 8),
                         static_cast<uint8_t>(spec.division)});
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  // The chunk's length comes before its data, so the track is built in a vector of its own first.
  Put32(out, static_cast<uint32_t>(track.size()));
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

}  // namespace diascope::fixtures
