#include "platform/media/midi_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace diascope::media {
namespace {

// Songs end at the longest time a sound can report (2^31 - 1 ms); events
// after that are left out.
constexpr double kLongestMilliseconds = std::numeric_limits<int32_t>::max();
constexpr uint32_t kDefaultTempo = 500000;  // microseconds a quarter note: 120 beats a minute

uint32_t Big32(std::span<const uint8_t> b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}
uint16_t Big16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

// The bytes of one chunk, read from the front.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return pos_ >= bytes_.size(); }
  std::optional<uint8_t> byte() {
    if (done()) return std::nullopt;
    return bytes_[pos_++];
  }
  std::optional<uint8_t> peek() const {
    if (done()) return std::nullopt;
    return bytes_[pos_];
  }
  // A variable-length quantity: at most four bytes of seven bits.
  std::optional<uint32_t> vlq() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::optional<uint8_t> b = byte();
      if (!b) return std::nullopt;
      v = (v << 7) | (*b & 0x7F);
      if (!(*b & 0x80)) return v;
    }
    return std::nullopt;
  }
  // The next `n` bytes, or none when fewer are left.
  std::optional<std::span<const uint8_t>> take(size_t n) {
    if (n > bytes_.size() - pos_) return std::nullopt;
    const std::span<const uint8_t> out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

struct TickEvent {
  uint64_t tick;
  MidiEvent event;
};

struct Tempo {
  uint64_t tick;
  uint32_t microseconds;  // a quarter note
};

// Ticks beyond this end a track: no song is that long at any tempo.
constexpr uint64_t kMostTicks = uint64_t{1} << 40;

// One track chunk's events. A track that breaks off (a bad byte, the
// chunk's end) keeps what came before; its end is then its last event.
// Returns the track's end tick.
uint64_t ReadTrack(std::span<const uint8_t> chunk, std::vector<TickEvent>& events, std::vector<Tempo>& tempos,
                   std::vector<uint8_t>& sysex) {
  Reader in(chunk);
  uint64_t tick = 0;
  uint8_t running = 0;
  while (!in.done()) {
    const std::optional<uint32_t> delta = in.vlq();
    if (!delta || tick + *delta > kMostTicks) break;
    tick += *delta;
    const std::optional<uint8_t> first = in.peek();
    if (!first) break;
    uint8_t status;
    if (*first & 0x80) {
      status = *first;
      in.byte();
    } else if (running) {
      status = running;
    } else {
      break;  // data without a status
    }
    if (status < 0xF0) {
      running = status;
      const bool one_byte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
      const std::optional<std::span<const uint8_t>> d = in.take(one_byte ? 1 : 2);
      if (!d) break;
      MidiEvent e;
      e.status = status;
      e.data1 = (*d)[0] & 0x7F;
      if (!one_byte) e.data2 = (*d)[1] & 0x7F;
      events.push_back({tick, e});
      continue;
    }
    // System-exclusive and meta events cancel the running status.
    running = 0;
    if (status == 0xFF) {
      const std::optional<uint8_t> type = in.byte();
      const std::optional<uint32_t> length = type ? in.vlq() : std::nullopt;
      const std::optional<std::span<const uint8_t>> d = length ? in.take(*length) : std::nullopt;
      if (!d) break;
      if (*type == 0x2F) return tick;  // end of track
      if (*type == 0x51 && d->size() >= 3) {
        const uint32_t us = (uint32_t{(*d)[0]} << 16) | (uint32_t{(*d)[1]} << 8) | (*d)[2];
        if (us > 0) tempos.push_back({tick, us});
      }
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      const std::optional<uint32_t> length = in.vlq();
      const std::optional<std::span<const uint8_t>> d = length ? in.take(*length) : std::nullopt;
      if (!d) break;
      // F7 packets are escapes (continued messages, real-time bytes) and
      // are left out.
      if (status == 0xF0) {
        std::span<const uint8_t> body = *d;
        if (!body.empty() && body.back() == 0xF7) body = body.first(body.size() - 1);
        MidiEvent e;
        e.status = 0xF0;
        e.sysex_offset = static_cast<uint32_t>(sysex.size());
        e.sysex_length = static_cast<uint32_t>(body.size());
        sysex.insert(sysex.end(), body.begin(), body.end());
        events.push_back({tick, e});
      }
      continue;
    }
    break;  // 0xF1..0xFE have no place in a file
  }
  return tick;
}

// Ticks to microseconds: per quarter note by the tempo map, or a fixed
// time a tick for SMPTE time.
class TimeMap {
 public:
  TimeMap(uint16_t division, std::vector<Tempo> tempos) {
    if (division & 0x8000) {
      // SMPTE: frames a second (24, 25, 29 for 29.97, 30) and ticks a frame.
      const int fps = -static_cast<int8_t>(division >> 8);
      const int per_frame = division & 0xFF;
      const double rate = fps == 29 ? 29.97 : fps;
      smpte_tick_ = rate > 0 && per_frame > 0 ? 1e6 / (rate * per_frame) : 0;
      smpte_ = true;
      return;
    }
    ticks_per_quarter_ = division;
    std::stable_sort(tempos.begin(), tempos.end(), [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    double us = 0;
    uint64_t tick = 0;
    uint32_t tempo = kDefaultTempo;
    for (const Tempo& t : tempos) {
      us += static_cast<double>(t.tick - tick) * tempo / ticks_per_quarter_;
      tick = t.tick;
      tempo = t.microseconds;
      segments_.push_back({tick, us, tempo});
    }
  }
  bool valid() const { return !smpte_ || smpte_tick_ > 0; }
  double Microseconds(uint64_t tick) const {
    if (smpte_) return tick * smpte_tick_;
    // The last tempo change at or before the tick.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](uint64_t t, const Segment& s) { return t < s.tick; });
    if (it == segments_.begin()) return static_cast<double>(tick) * kDefaultTempo / ticks_per_quarter_;
    --it;
    return it->us + static_cast<double>(tick - it->tick) * it->tempo / ticks_per_quarter_;
  }

 private:
  struct Segment {
    uint64_t tick;
    double us;
    uint32_t tempo;
  };
  bool smpte_ = false;
  double smpte_tick_ = 0;
  uint16_t ticks_per_quarter_ = 1;
  std::vector<Segment> segments_;
};

}  // namespace

Result<MidiSong> ParseMidiFile(std::span<const uint8_t> bytes, int sample_rate) {
  if (bytes.size() > kMaxMidiFileBytes) return Error{1, "MIDI file too large"};
  if (bytes.size() < 14 || Big32(bytes, 0) != 0x4D546864 /* MThd */) return Error{1, "not a MIDI file"};
  const uint32_t header_length = Big32(bytes, 4);
  if (header_length < 6 || header_length > bytes.size() - 8) return Error{1, "damaged MIDI header"};
  const uint16_t declared_tracks = Big16(bytes, 10);
  const uint16_t division = Big16(bytes, 12);
  if (declared_tracks == 0 || division == 0) return Error{1, "MIDI file without tracks or time division"};

  std::vector<TickEvent> events;
  std::vector<Tempo> tempos;
  MidiSong song;
  uint64_t end_tick = 0;
  int tracks = 0;
  size_t at = 8 + size_t{header_length};
  // A header may claim any number of tracks: only the chunks really there
  // are read. A chunk cut short by the end of the file is read as far as it
  // goes.
  while (tracks < declared_tracks && bytes.size() - at >= 8) {
    const uint32_t type = Big32(bytes, at);
    const size_t length = std::min<size_t>(Big32(bytes, at + 4), bytes.size() - at - 8);
    const std::span<const uint8_t> chunk = bytes.subspan(at + 8, length);
    at += 8 + length;
    if (type != 0x4D54726B /* MTrk */) continue;  // chunks of other kinds are skipped
    end_tick = std::max(end_tick, ReadTrack(chunk, events, tempos, song.sysex));
    ++tracks;
  }
  if (tracks == 0) return Error{1, "MIDI file without a track"};

  const TimeMap time(division, std::move(tempos));
  if (!time.valid()) return Error{1, "MIDI file with a damaged time division"};
  const double frames_per_us = sample_rate / 1e6;
  const double last_frame = kLongestMilliseconds * sample_rate / 1000.0;
  std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
  song.events.reserve(events.size());
  for (const TickEvent& e : events) {
    const double frame = std::floor(time.Microseconds(e.tick) * frames_per_us);
    if (frame > last_frame) break;
    song.events.push_back(e.event);
    song.events.back().frame = static_cast<int64_t>(frame);
  }
  song.length_frames = static_cast<int64_t>(std::min(std::floor(time.Microseconds(end_tick) * frames_per_us), last_frame));
  if (!song.events.empty()) song.length_frames = std::max(song.length_frames, song.events.back().frame);
  return song;
}

}  // namespace diascope::media
